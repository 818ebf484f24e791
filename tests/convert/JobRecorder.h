#pragma once

#include "convert/AVC.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <utility>
#include <vector>

// Records what one transcoder job raises, and how often its timer ticked.
class JobRecorder {
public:
    JobRecorder(AVC& Job, QTimer& Listener);

    // Waits until the job has completed or failed; false when it did not in time.
    bool WaitForEnd(int TimeoutMs = 20000);

    std::vector<std::pair<int, int>> converting;
    int complete = 0;
    QStringList errors;
    int ticks = 0;

private:
    QObject context_;
};
