#pragma once

#include "app/frmDownload.h"
#include "app/frmMain.h"
#include "capture/PacketDecoder.h"
#include "support/Frames.h"
#include "ui/controls/PictureButton.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

// The main window in a temporary program folder, with capture that is
// refused (no capability), every message box and every document opened
// recorded, and the answer to the exit question chosen by the test.
class MainWindowFixture : public testing::Test {
protected:
    frmMain::Environment Environment(bool captureAvailable = true)
    {
        frmMain::Environment environment;
        environment.appPath = folder.path() + QLatin1Char('/');
        environment.opener = [](const CaptureRequest&) {
            return CaptureHelper::Opened {nullptr, EPERM, CaptureChannel::Step::Open};
        };
        environment.captureAvailable = [captureAvailable] { return captureAvailable; };
        environment.showError = [this](const QString& text) { errors.append(text); };
        environment.confirmExit = [this](const QString& text) {
            questions.append(text);
            return answerYes;
        };
        environment.confirmOverwrite = [this](const QString& text) {
            questions.append(text);
            return answerYes;
        };
        environment.browseForFolder = [] { return QString(); };
        environment.showWarning = [this](const QString& title, const QString& text) {
            warnings.append(title + QLatin1String(": ") + text);
        };
        environment.openDocument = [this](const QString& target) { opened.append(target); };
        return environment;
    }

    std::unique_ptr<frmMain> Loaded()
    {
        auto window = std::make_unique<frmMain>(Environment());
        EXPECT_TRUE(window->Form_Load());
        return window;
    }

    template <typename Widget = QWidget>
    static Widget* Child(const QObject& window, const char* name)
    {
        auto* child = window.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static PictureButton* Button(const frmMain& window, const char* name) { return Child<PictureButton>(window, name); }
    static QAction* MenuItem(const frmMain& window, const char* name) { return Child<QAction>(*window.mnuMain(), name); }

    // A click on a row of the list, where the user would click it.
    static void ClickRow(frmMain& window, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTreeView* list = window.listviewDownload();
        const QRect place = list->visualRect(window.Downloads().index(row, 0));
        ASSERT_TRUE(place.isValid()) << "row " << row;
        QTest::mouseClick(list->viewport(), button, {}, place.center());
    }

    // A captured GET of a path on a host, as the raw-socket sniffer delivers it.
    static cPacket MediaRequest(const std::string& path, const std::string& host = "192.0.2.7")
    {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n";
        const Frames::Bytes bytes = Frames::Ipv4Tcp("192.0.2.1", "192.0.2.7", 40000, 80, request);
        return *PacketDecoder().Decode(bytes.data(), int32_t(bytes.size()));
    }

    // The offer windows that exist now, shown or not.
    static QList<QPointer<frmDownload>> OfferWindows()
    {
        QList<QPointer<frmDownload>> offers;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* offer = qobject_cast<frmDownload*>(window))
                offers.append(offer);
        return offers;
    }

    QTemporaryDir folder;
    QStringList errors;
    QStringList questions;
    QStringList warnings;
    QStringList opened;
    bool answerYes = false;
};
