#pragma once

#include <QProcess>

// Asks a process the test started to end (SIGTERM, which lets it end its own
// helpers and save what it holds), and kills it when it has not ended within
// the grace time.
inline void EndProcess(QProcess& process, int graceMilliseconds)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMilliseconds))
        process.kill();
    process.waitForFinished(5000);
}
