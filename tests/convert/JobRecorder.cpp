/*
 * Connects a job's progress, completion and error signals, and a timer's timeout, to lambdas that
 * add to the recorder's public fields; WaitForEnd runs events until either an end or an error is
 * recorded.
 */
#include "JobRecorder.h"

#include <QTest>

JobRecorder::JobRecorder(AVC& Job, QTimer& Listener)
{
    // Using context_ as the receiver ties every connection to the recorder, so they drop when it
    // is destroyed.
    QObject::connect(&Job, &AVC::Converting, &context_,
                     [this](int lDuration, int lProgress) { converting.emplace_back(lDuration, lProgress); });
    QObject::connect(&Job, &AVC::Complete, &context_, [this] { ++complete; });
    QObject::connect(&Job, &AVC::ErrorEvent, &context_, [this](const QString& message) { errors += message; });
    QObject::connect(&Listener, &QTimer::timeout, &context_, [this] { ++ticks; });
}

bool JobRecorder::WaitForEnd(int TimeoutMs)
{
    return QTest::qWaitFor([this] { return complete > 0 || !errors.isEmpty(); }, TimeoutMs);
}
