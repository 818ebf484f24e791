#pragma once

#include "app/DownloadListView.h"
#include "app/InterfaceRotation.h"
#include "capture/Sniffer.h"
#include "capture/SnifferV.h"
#include "capture/cRawSocket.h"
#include "companion/CompanionServer.h"
#include "detect/DetectionHandOff.h"
#include "detect/VideoDetector.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class FrameEX;
class PictureButton;
class QAction;
class QComboBox;
class QMenu;
class frmDownload;

// The main window: a fixed 600 x 400 frameless window dressed in its skin,
// with the Guide, Download and About pages, the download list with its
// commands and queue, and the capture that feeds the detector. Each media
// file detected opens an offer window. It starts capture two seconds after
// it has loaded, moves capture to the next interface while errors keep
// coming, and on close asks first while jobs run, then stops capture and
// every job and closes every other window.
class frmMain : public QWidget {
    Q_OBJECT
    // The background transparent frames show through.
    Q_PROPERTY(QPixmap Picture READ Picture)

public:
    // What the window takes from its surroundings; tests give their own.
    struct Environment {
        // The program's folder, ending in "/". The transcoder lies in it.
        QString appPath;
        // Opens the raw-socket capture's socket.
        cRawSocket::SocketOpener opener;
        // Whether capture can run here (the system is compatible and has an
        // interface); empty: asks the raw-socket sniffer.
        std::function<bool()> captureAvailable;
        // Shows an error message box.
        std::function<void(const QString& text)> showError;
        // Asks whether to exit while jobs run; true for Yes.
        std::function<bool(const QString& text)> confirmExit;
        // The offer windows' questions: download over an existing file?
        // (true for Yes), and the folder chooser (empty when cancelled).
        std::function<bool(const QString& text)> confirmOverwrite;
        std::function<QString()> browseForFolder;
        // A warning box (title, text), for the offer windows and the jobs.
        std::function<void(const QString& title, const QString& text)> showWarning;
        // Opens a document or a folder with the desktop's program for it.
        std::function<void(const QString& target)> openDocument;
        // The interface capture starts on, by name or IPv4 address; empty:
        // the first one (the interface of the default route).
        QString firstInterface;
        // Whether to take the browser companion's media on the user's own
        // socket (the program does; a window made for a test leaves the
        // user's socket alone unless it asks for it).
        bool listenForCompanion = false;
    };
    // The program's own surroundings.
    static Environment Standard();

    explicit frmMain(Environment environment, QWidget* parent = nullptr);
    ~frmMain() override;

    // The load sequence. False when capture cannot run here: the message has
    // been shown and the program is to end at once.
    bool Form_Load();

    const QString& appPath() const { return appPath_; }
    bool IsVista() const { return IsVista_; }
    const QPixmap& Picture() const { return picture_; }
    DownloadListView* listviewDownload() const { return listviewDownload_; }
    QComboBox* ComboTargetPath() const { return ComboTargetPath_; }
    QMenu* mnuMain() const { return mnuMain_; }
    DownloadList& Downloads() { return Downloads_; }
    DownloadScheduler& Scheduler() { return scheduler_; }
    OfferRule& offerRule() { return offerRule_; }
    Sniffer& Sniffer1() { return Sniffer1_; }
    QTimer& tmrStart() { return tmrStart_; }
    QTimer& tmrTimeOut() { return tmrTimeOut_; }
    InterfaceRotation& Rotation() { return rotation_; }
    CompanionServer& Companion() { return companion_; }
    const DetectionHandOff& HandOff() const { return handOff_; }
    // The URLs handed off so far, in order.
    const QStringList& DetectedUrls() const { return detectedUrls_; }
    // The capture state in words, as the Download page shows it.
    QString CaptureStatus() const { return lblCapture_->text(); }
    // Whether the exit sequence has begun: no job starts any more.
    bool Exiting() const { return exiting_; }
    // The last mouse button pressed on the list was the right one.
    bool RightClickPending() const { return RightClickPending_; }

signals:
    // The capture state in words changed.
    void CaptureStatusChanged(const QString& text);

public:
    // Page buttons, window buttons and links.
    void BtnDownload_Click();
    void BtnAbout_Click();
    void BtnGUIDE_Click();
    void BtnHome_Click();

    // The list's commands: the four buttons and the popup menu's items.
    void SpeedBtnStart_Click();
    void SpeedBtnStop_Click();
    void SpeedBtnDelete_Click();
    void SpeedBtnLocation_Click();
    void mnuResume_Click();
    void mnuStop_Click();
    void mnuPlay_Click();
    void mnuDelete_Click();
    void mnuLocation_Click();

    // The commands' states from the selected row; nothing without one.
    void ReSetBtnState();
    // The list's mouse events.
    void listviewDownload_MouseDown(Qt::MouseButton Button);
    void listviewDownload_ItemClick();
    // The list's keys: another row chosen, the context-menu key.
    void listviewDownload_KeyMoved();
    void listviewDownload_MenuKey();

    // Each tick of the rotation timer.
    void tmrTimeOut_Timer();
    // The delayed start: the first tick of tmrStart.
    void tmrStart_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildTopStrip();
    void BuildDownloadPage();
    void BuildCommands();
    void BuildAboutPage();
    void BuildGuidePage();
    void CreateColumns();
    void ConnectScheduler();
    void cmdStart_Click();
    void SwitchInterface(int position);
    void SetRotationTimer(bool armed);
    void StartSniffing();
    void ListenForCompanion();
    void Sniffer1_OnError(int32_t ErrNum, const QString& ErrDesc);
    void ShowCapturing();
    void SetCaptureStatus(const QString& text);
    int FirstInterfacePosition();
    void PopDownloadWindow(const BrowserMedia& media);
    bool Form_Unload();
    void CloseOtherWindows();
    int BusyRows() const;
    void LaunchCompanion() const;
    bool IsDragHandle(const QPoint& at) const;
    void StartMove(const QPoint& globalPosition);
    void SetTaggedVisible(const QString& Tag, bool visible);
    void SetTaggedEnabled(const QString& Tag, bool enabled);
    void ReleaseFocusFrom(QWidget* page);

    // The list's commands (frmMainList.cpp).
    QString SelectedKey() const;
    std::optional<DownloadRow> SelectedRow() const;
    void SetCommandsFor(const QString& status);
    void DisableRowCommands();
    // The commands follow the selected row; false when there is none.
    bool FollowSelectedRow();
    void Scheduler_JobStarted(const QString& key, bool isNew);
    void SpeedBtn_MouseEnter();

    Environment environment_;
    QString appPath_;
    bool IsVista_ = false;
    int FormWidth_ = 0;
    int FormHeight_ = 0;
    QPixmap picture_;

    // The list's rows outlive every job; the scheduler works on them.
    DownloadList Downloads_;
    DownloadScheduler scheduler_;
    OfferRule offerRule_;
    ::Sniffer Sniffer1_;
    SnifferV SnifferV1_;
    VideoDetector detector_;
    DetectionHandOff handOff_;
    // Media the browser reported enters the same hand-off as captured URLs.
    CompanionServer companion_;
    InterfaceRotation rotation_;
    QTimer tmrStart_;
    QTimer tmrTimeOut_;
    QStringList detectedUrls_;
    // The offer windows opened so far that still exist: they use this
    // window's list, scheduler and folder list, so they go before it.
    QList<QPointer<frmDownload>> offers_;
    bool loaded_ = false;
    // Set by a capture error while capture is being switched on.
    bool captureFailed_ = false;
    bool exiting_ = false;
    bool RightClickPending_ = false;

    PictureButton* BtnGUIDE_ = nullptr;
    PictureButton* BtnDownload_ = nullptr;
    PictureButton* BtnAbout_ = nullptr;
    PictureButton* BtnHome_ = nullptr;
    PictureButton* PictureButton8_ = nullptr;
    PictureButton* PictureButton9_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblTitle2_ = nullptr;
    QWidget* frameDownload_ = nullptr;
    DownloadListView* listviewDownload_ = nullptr;
    PictureButton* SpeedBtnStart_ = nullptr;
    PictureButton* SpeedBtnStop_ = nullptr;
    PictureButton* SpeedBtnDelete_ = nullptr;
    PictureButton* SpeedBtnLocation_ = nullptr;
    QMenu* mnuMain_ = nullptr;
    QAction* mnuResume_ = nullptr;
    QAction* mnuStop_ = nullptr;
    QAction* mnuPlay_ = nullptr;
    QAction* mnuDelete_ = nullptr;
    QAction* mnuLocation_ = nullptr;
    FrameEX* FrameAbout_ = nullptr;
    QLabel* ImgGUIDE_ = nullptr;
    QLabel* lblTutorial_ = nullptr;
    QLabel* lblCapture_ = nullptr;
    QComboBox* ComboTargetPath_ = nullptr;
    // Where the pointer grabbed the window when the platform cannot move it.
    std::optional<QPoint> dragOffset_;
};
