/*
 * Refuses sizes below SmallestOffer or equal to the last offered size; only an offer records its
 * size.
 */
#include "download/OfferRule.h"

OfferRule::Verdict OfferRule::Consider(qint64 MaxBytes)
{
    if (MaxBytes < SmallestOffer)
        return Verdict::TooSmall;
    if (MaxBytes == LastFileSize_)
        return Verdict::SameAsLast;
    LastFileSize_ = MaxBytes;
    return Verdict::Offer;
}
