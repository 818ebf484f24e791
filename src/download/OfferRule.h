#pragma once

#include <QtGlobal>

// Whether a detected file is offered, from the size its server announced:
// never below 204800 bytes, and never when it has exactly the size of the
// file offered last (the same file seen again under another address).
class OfferRule {
public:
    static constexpr qint64 SmallestOffer = 204800;
    enum class Verdict { Offer, TooSmall, SameAsLast };

    // The verdict for a file of that size; an offer remembers the size.
    Verdict Consider(qint64 MaxBytes);

    qint64 LastFileSize() const { return LastFileSize_; }

private:
    qint64 LastFileSize_ = 0;
};
