#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// An X display of its own (Xvfb, 1024 x 768), for as long as the object lives.
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Starts the server on the first free display from a number of this
    // process's own; false when Xvfb cannot run.
    bool Start();
    const QString& Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a program (xdotool, import...) against the display, with its standard
// output without the final line break; exit code -1 when it did not end
// normally within ten seconds.
ToolRun RunOnDisplay(const QString& display, const QString& program, const QStringList& arguments);
