#pragma once

// The real program under a real X server (Xvfb), in a network of the test's
// own whose loopback nobody else uses, driven as a user drives it: xdotool
// finds its windows and clicks them, and the program's stderr tells how the
// rows of its download list change ("strandle: NAME: STATUS"). Each step can
// leave a screenshot in the folder the log names (STRANDLE_SCREENSHOTS, or
// screenshots in the build tree); with STRANDLE_README_SCREENSHOTS set, the
// windows the README shows are written there too, one PNG a window.

#include "support/NginxServer.h"
#include "support/Xvfb.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

class ProgramOnDisplay : public testing::Test {
protected:
    // The windows as the program lays them out: the main window, and the
    // offer window (frmDownload) with its Start button CmdStartDownload of
    // 96 x 35 pixels placed at (216, 208).
    static constexpr QSize MainWindowSize {600, 400};
    static constexpr QSize OfferWindowSize {445, 250};
    static constexpr QPoint StartButton {216 + 96 / 2, 208 + 35 / 2};

    static constexpr int WindowTimeout = 20000;
    static constexpr int StatusTimeout = 20000;

    // tools: what the test runs beside Xvfb, xdotool and import (a missing
    // one skips it); screenshotPrefix starts the names of its screenshots.
    ProgramOnDisplay(QStringList tools, QString screenshotPrefix);

    // Skips without root or a tool; otherwise moves onto a network of its
    // own and starts the X server. The test starts nginx_ itself, once it is
    // configured.
    void SetUp() override;
    void TearDown() override;

    // Where the program saves by default: Download beside it.
    static QString SavedFile(const QString& name);
    // A file the program is to save under that name: no earlier run may have
    // left one (Start would ask), and the test leaves none.
    void ExpectSavedFile(const QString& name);

    // The program, on the test's display, capturing on loopback.
    bool StartProgram();
    // The program's runtime folder (XDG_RUNTIME_DIR), where its lock and
    // its sockets lie.
    QString RuntimeFolder() const { return runtime_.path(); }

    // Polls the condition while collecting what the program writes on stderr.
    bool WaitFor(const std::function<bool()>& condition, int milliseconds);
    bool WaitForMessage(const QString& text, int milliseconds = StatusTimeout);
    // "strandle: NAME: STATUS", one line of the program's stderr.
    bool WaitForStatus(const QString& name, const QString& status, int milliseconds = StatusTimeout);
    static QString StatusLine(const QString& name, const QString& status);

    ToolRun XDoTool(const QStringList& arguments);

    // The program's windows that are mapped, the open list of a combo box
    // among them (all are of the program's window class, strandle).
    QStringList VisibleWindows();
    // A window's place on the screen; empty when it cannot be read.
    QRect Geometry(const QString& window);
    // The mapped window of that size, or the empty text.
    QString VisibleWindowOfSize(QSize size);
    // The mapped window that is neither the main window nor an offer.
    QString OtherVisibleWindow();
    QString WaitForWindowOfSize(QSize size, int milliseconds = WindowTimeout);
    QString WaitForOtherWindow();
    bool WaitUntilUnmapped(const QString& window);
    // True when the window lies above every other mapped window of the
    // program (the X server's stacking order).
    bool IsTopmost(const QString& window);

    // Moves the pointer to a point of a window as a hand does, arriving from
    // a little to its left: a press where the last one was, moments later,
    // would make the second half of a double click, and the offers come up
    // one after another at the same place.
    bool PointAt(const QString& window, QPoint at);
    bool Click(const QString& window, QPoint at);

    // The whole screen as a PNG named after the step.
    bool Screenshot(const QString& step);
    // The window alone as a PNG.
    bool WindowPicture(const QString& window, const QString& file);
    // What the window shows now; a null image when it cannot be read.
    QImage Picture(const QString& window);
    // The window alone under a fixed name in the README's folder, when
    // STRANDLE_README_SCREENSHOTS names one.
    void ReadmePicture(const QString& window, const QString& name);

    // Closes the program from its close button, answering Yes when it asks
    // (the question's screenshot is named after questionStep).
    void CloseProgram(bool expectQuestion, const QString& questionStep = {});

    Xvfb x_;
    NginxServer nginx_;
    QProcess program_;
    QString log_;

private:
    QStringList tools_;
    QString screenshotPrefix_;
    QTemporaryDir runtime_;
    QTemporaryDir pictures_;
    QStringList savedNames_;
};
