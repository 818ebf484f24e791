#pragma once

#include "detect/BrowserMedia.h"
#include "detect/ListCls.h"

#include <QString>

#include <functional>

// Turns a candidate media URL into a detected-file job, unless it is one of
// the three most recently remembered URLs. URLs come from two sides, the
// capture and the browser companion, and share one memory: a file seen on
// the wire and reported by the browser is offered once, whichever comes first.
class DetectionHandOff {
public:
    // A sniffed URL reaches the starter as a file without headers.
    using JobStarter = std::function<void(const BrowserMedia& media)>;

    // lastURL is the detector's last candidate, set here to every URL handed on.
    DetectionHandOff(QString& lastURL, JobStarter startJob);

    // A URL from the capture. The caller's text loses its CR and LF
    // characters when it is handed on.
    void PopDownloadWindow(QString& URL);
    // A fetch the browser reported; its headers and kind go on with it.
    void PopDownloadWindow(const BrowserMedia& media);

    // Recent URLs; the download list adds the URL of every job it restarts.
    ListCls OldURLS;

private:
    // The memory's rule: false for a recent URL; otherwise the URL, without
    // CR and LF, is remembered and becomes the last one.
    bool Admit(QString& URL);

    QString& lastURL_;
    JobStarter startJob_;
};
