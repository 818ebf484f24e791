#pragma once

#include "detect/ListCls.h"

#include <QString>

#include <functional>

// Turns a candidate media URL into a detected-file job, unless it is one of
// the three most recently remembered URLs.
class DetectionHandOff {
public:
    using JobStarter = std::function<void(const QString& URL)>;

    // lastURL is the detector's last candidate, set here to every URL handed on.
    DetectionHandOff(QString& lastURL, JobStarter startJob);

    // The caller's text loses its CR and LF characters when it is handed on.
    void PopDownloadWindow(QString& URL);

    // Recent URLs; the download list adds the URL of every job it restarts.
    ListCls OldURLS;

private:
    QString& lastURL_;
    JobStarter startJob_;
};
