/*
 * Passes candidate URLs from both detection sides through one small memory of recent URLs before
 * starting a job.
 */
#include "detect/DetectionHandOff.h"

namespace {
// Only the first positions are compared; a memory of more than this many URLs starts again.
constexpr qsizetype comparedPositions = 3;
} // namespace

DetectionHandOff::DetectionHandOff(QString& lastURL, JobStarter startJob)
    : lastURL_(lastURL)
    , startJob_(std::move(startJob))
{
}

void DetectionHandOff::PopDownloadWindow(QString& URL)
{
    if (Admit(URL))
        startJob_({URL, {}, BrowserMedia::Kind::File});
}

void DetectionHandOff::PopDownloadWindow(const BrowserMedia& media)
{
    BrowserMedia admitted = media;
    if (Admit(admitted.URL))
        startJob_(admitted);
}

bool DetectionHandOff::Admit(QString& URL)
{
    for (qsizetype i = 0; i < comparedPositions; ++i) {
        if (URL == OldURLS.List(i))
            return false;
    }
    URL.remove(QLatin1Char('\r'));
    URL.remove(QLatin1Char('\n'));
    // Only positions 0 to 2 are compared: after A, B, C and D are admitted, E clears the list and
    // starts it again with E alone, and D may then pass once more.
    if (OldURLS.ListCount() > comparedPositions)
        OldURLS.Clear();
    OldURLS.AddItem(URL);
    lastURL_ = URL;
    return true;
}
