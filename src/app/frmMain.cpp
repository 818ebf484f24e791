#include "frmMain.h"

#include "app/ShellOpen.h"
#include "app/WindowAccessible.h"
#include "app/WindowPlacement.h"
#include "app/frmDownload.h"
#include "download/StringOperation.h"
#include "platform/AppPaths.h"
#include "platform/CaptureHelper.h"
#include "platform/InterfaceList.h"
#include "platform/TerminalText.h"
#include "platform/WindowsVersion.h"
#include "ui/controls/PictureButton.h"
#include "ui/header/ModifyListView.h"
#include "ui/skin/Logo.h"
#include "ui/skin/Skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QWindow>

#include <arpa/inet.h>

#include <cstdio>

namespace {

const QString IncompatibleText = QStringLiteral(
    "Sorry, This Computer Is Not Capable Of Supporting, Or Is Not Compatible With This Program!");
const QString ExitQuestion = QStringLiteral("Some jobs are running?\r\nAre you sure you want to exit?");

// The list commands' rule: the pointer over this corner of the bare window
// (the page buttons' area) disables them.
constexpr int PointerRuleWidth = 360;
constexpr int PointerRuleHeight = 145;

struct NamedAddress {
    QString name;
    QString address;
};

// The machine's IPv4 addresses with the names of their interfaces (none
// when they cannot be listed).
std::vector<NamedAddress> LocalAddresses()
{
    std::vector<InterfaceAddress> entries;
    std::vector<NamedAddress> named;
    if (ListInterfaces(entries) != 0)
        return named;
    for (const InterfaceAddress& entry : entries) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &entry.address, text, sizeof text);
        named.push_back({QString::fromStdString(entry.name), QString::fromLatin1(text)});
    }
    return named;
}

// The name of the interface that holds an IPv4 address, or the empty text.
QString InterfaceNameOf(const QString& address)
{
    for (const NamedAddress& entry : LocalAddresses())
        if (entry.address == address)
            return entry.name;
    return {};
}

// The first IPv4 address of the interface of that name, or the text itself
// (an address already, or a name the machine does not have).
QString AddressOf(const QString& nameOrAddress)
{
    for (const NamedAddress& entry : LocalAddresses())
        if (entry.name == nameOrAddress)
            return entry.address;
    return nameOrAddress;
}

// The program's icon: its mark, drawn for the sizes window managers ask for.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintLogo(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace

frmMain::Environment frmMain::Standard()
{
    Environment environment;
    environment.appPath = AppPaths::AppPath();
    environment.opener = &CaptureHelper::Open;
    environment.showError = [](const QString& text) {
        QMessageBox::critical(nullptr, QStringLiteral("Strandle"), text);
    };
    environment.confirmExit = [](const QString& text) {
        return QMessageBox::question(nullptr, QStringLiteral("Strandle"), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    frmDownload::Environment dialogs;
    frmDownload::UseStandardDialogs(dialogs);
    environment.confirmOverwrite = dialogs.confirmOverwrite;
    environment.browseForFolder = dialogs.browseForFolder;
    environment.showWarning = dialogs.showWarning;
    environment.openDocument = &ShellOpen;
    environment.listenForCompanion = true;
    return environment;
}

frmMain::frmMain(Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(std::move(environment))
    , scheduler_(Downloads_)
    , Sniffer1_(environment_.opener)
    , detector_({[this](QString& url) { handOff_.PopDownloadWindow(url); },
                 [this](bool on) { SetRotationTimer(on); }})
    , handOff_(detector_.LastURL(), [this](const BrowserMedia& media) { PopDownloadWindow(media); })
    , rotation_({[this](int position) { SwitchInterface(position); },
                 [this](bool armed) { SetRotationTimer(armed); }})
{
    InstallWindowAccessible();
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    picture_ = Skin::MainBackground(devicePixelRatioF());
    resize(picture_.deviceIndependentSize().toSize());

    tmrStart_.setInterval(2000);
    tmrTimeOut_.setInterval(1000);
    connect(&tmrStart_, &QTimer::timeout, this, &frmMain::tmrStart_Timer);
    connect(&tmrTimeOut_, &QTimer::timeout, this, &frmMain::tmrTimeOut_Timer);
    connect(&Sniffer1_, &Sniffer::OnPacket, this, [this](const cPacket& packet) { detector_.Sniffer1_OnPacket(packet); });
    connect(&Sniffer1_, &Sniffer::OnError, this, [this](int32_t number, const QString& description, QObject* source) {
        detector_.Sniffer1_OnError(number, description);
        // Decoding failures come from the sniffer itself and stop nothing.
        if (source != &Sniffer1_)
            Sniffer1_OnError(number, description);
    });
    connect(&SnifferV1_, &SnifferV::OnPacket, this, [this](const std::string& frame) { detector_.SnifferV1_OnPacket(frame); });
    connect(&companion_, &CompanionServer::MediaSeen, this,
            [this](const BrowserMedia& media) { handOff_.PopDownloadWindow(media); });

    BuildTopStrip();
    BuildGuidePage();
    BuildDownloadPage();
    BuildCommands();
    BuildAboutPage();
    ConnectScheduler();
}

// The offer windows and the jobs use the list, the scheduler and the folder
// list, which go with this window: the windows go first, then the jobs end
// while all they report to is still there, with nobody here listening.
frmMain::~frmMain()
{
    for (const QPointer<frmDownload>& offer : std::as_const(offers_))
        delete offer.data();
    scheduler_.disconnect(this);
    scheduler_.Shutdown();
    listviewDownload_->setModel(nullptr);
}

bool frmMain::Form_Load()
{
    appPath_ = environment_.appPath;
    scheduler_.setApplicationDirectory(appPath_);
    // The executable holds no icons here: the window wears the program's mark.
    setWindowIcon(ProgramIcon());
    SnifferV1_.setTimeOut(0);
    ClipToClientArea(this);
    CenterOnScreen(this);
    IsVista_ = GetWindowsVersionName().compare(QLatin1String("vista"), Qt::CaseInsensitive) == 0;
    FormWidth_ = width() * 15;
    FormHeight_ = height() * 15;

    const bool available = environment_.captureAvailable
        ? environment_.captureAvailable()
        : Sniffer1_.isCompatible() && Sniffer1_.Interfaces().Count() > 0;
    if (!available) {
        environment_.showError(IncompatibleText);
        return false;
    }
    show();
    QCoreApplication::processEvents();
    const int first = FirstInterfacePosition();
    rotation_.Start(Sniffer1_.Interfaces().Count(), first);
    if (const std::optional<cInterface> chosen = Sniffer1_.Interfaces().Item(first))
        Sniffer1_.setInterface(*chosen);

    const QString saveFolder = AppPaths::DefaultSaveFolder(appPath_);
    QDir().mkpath(saveFolder);
    ComboTargetPath_->clear();
    ComboTargetPath_->addItem(StringOperation::SafeFolderPath(saveFolder));
    ComboTargetPath_->addItem(QStringLiteral("Clear"));
    setWindowTitle(QStringLiteral("Strandle"));
    CreateColumns();
    update();
    BtnDownload_Click();
    tmrStart_.start();
    show();
    SkinListHeader(*listviewDownload_, 16116707, 16116707, 16116707, 20);
    SetHeaderTextColor(*listviewDownload_, 13930496);
    SetHeaderHotTextColor(*listviewDownload_, 255);
    HookListHeader(*listviewDownload_);
    ListenForCompanion();
    loaded_ = true;
    return true;
}

// Media may come from the browser once the window is ready for offers. A
// socket that cannot be had costs the companion only: capture goes on.
void frmMain::ListenForCompanion()
{
    if (!environment_.listenForCompanion)
        return;
    QString error;
    if (companion_.Listen(&error))
        return;
    const QString line = QStringLiteral("strandle: the browser companion is off, no socket at %1: %2")
                             .arg(CompanionServer::SocketPath(), error);
    std::fprintf(stderr, "%s\n", TerminalText::Escaped(line).toUtf8().constData());
    std::fflush(stderr);
}

// The position of the interface asked for, or 1.
int frmMain::FirstInterfacePosition()
{
    if (environment_.firstInterface.isEmpty())
        return 1;
    const QString wanted = AddressOf(environment_.firstInterface);
    const InterfaceCollection& interfaces = Sniffer1_.Interfaces();
    for (int position = 1; position <= interfaces.Count(); ++position)
        if (interfaces.Item(position)->Address() == wanted)
            return position;
    return 1;
}

// w, the width the list gives a new column, is the unit of the widths. The
// captions come with the rows.
void frmMain::CreateColumns()
{
    const int w = listviewDownload_->header()->defaultSectionSize();
    const double ratios[DownloadList::ColumnCount] = {1.7, 2.2, 4, 4, 4, 4};
    for (int column = 0; column < DownloadList::ColumnCount; ++column)
        listviewDownload_->setColumnWidth(column, int(ratios[column] * w));
}

void frmMain::tmrStart_Timer()
{
    tmrStart_.stop();
    cmdStart_Click();
}

void frmMain::cmdStart_Click()
{
    if (IsVista_) {
        SnifferV1_.setAdapter(1);
        SnifferV1_.setSniffering(true);
        return;
    }
    if (!Sniffer1_.Sniffing())
        StartSniffing();
}

// Arming a running timer leaves its countdown alone: errors that keep coming
// less than a second apart must not keep the rotation from ever ticking.
void frmMain::SetRotationTimer(bool armed)
{
    if (!armed)
        tmrTimeOut_.stop();
    else if (!tmrTimeOut_.isActive())
        tmrTimeOut_.start();
}

// Capture on; its state in words unless an error has already said why not.
void frmMain::StartSniffing()
{
    captureFailed_ = false;
    Sniffer1_.setSniffing(true);
    if (!captureFailed_)
        ShowCapturing();
}

void frmMain::tmrTimeOut_Timer()
{
    rotation_.tmrTimeOut_Timer();
}

void frmMain::SwitchInterface(int position)
{
    Sniffer1_.setSniffing(false);
    if (const std::optional<cInterface> next = Sniffer1_.Interfaces().Item(position))
        Sniffer1_.setInterface(*next);
    StartSniffing();
}

void frmMain::Sniffer1_OnError(int32_t ErrNum, const QString& ErrDesc)
{
    QString text = QStringLiteral("Capture is not running on %1: %2").arg(Sniffer1_.Interface().Address(), ErrDesc);
    if (ErrNum == 10013)
        text += QStringLiteral(" Capturing needs root, or membership of group %1 (sudo adduser USER %1, then log "
                               "in again) while the capture helper holds the capability: setcap cap_net_raw+ep %2")
                    .arg(QLatin1String(CaptureHelper::GroupName), QString::fromStdString(CaptureHelper::HelperPath()));
    captureFailed_ = true;
    SetCaptureStatus(text);
}

void frmMain::SetCaptureStatus(const QString& text)
{
    lblCapture_->setText(text);
    emit CaptureStatusChanged(text);
}

void frmMain::ShowCapturing()
{
    const QString address = Sniffer1_.Interface().Address();
    const QString name = InterfaceNameOf(address);
    SetCaptureStatus(name.isEmpty() ? QStringLiteral("Capturing on %1").arg(address)
                                    : QStringLiteral("Capturing on %1 (%2)").arg(name, address));
}

// A detected URL that survived the hand-off's memory: a fresh, hidden offer
// window probes it and shows itself when the file is worth offering. The
// window takes the browser's headers and the kind with the URL; setting the
// URL starts the probe, so it comes last. Once the exit has begun no window
// opens any more.
void frmMain::PopDownloadWindow(const BrowserMedia& media)
{
    if (exiting_)
        return;
    detectedUrls_.append(media.URL);
    frmDownload::Environment environment;
    environment.media = media;
    environment.appPath = appPath_;
    environment.mainFolderList = ComboTargetPath_;
    environment.offerRule = &offerRule_;
    environment.scheduler = &scheduler_;
    environment.confirmOverwrite = environment_.confirmOverwrite;
    environment.browseForFolder = environment_.browseForFolder;
    environment.showWarning = environment_.showWarning;
    offers_.removeIf([](const QPointer<frmDownload>& closed) { return closed.isNull(); });
    auto* offer = new frmDownload(std::move(environment));
    offers_.append(offer);
    offer->Form_Load();
    offer->Waitting = false;
    offer->lblURL()->setText(media.URL);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

// The exit sequence. False when the user chose to stay.
bool frmMain::Form_Unload()
{
    if (BusyRows() > 0 && !environment_.confirmExit(ExitQuestion))
        return false;
    exiting_ = true;
    tmrStart_.stop();
    tmrTimeOut_.stop();
    if (IsVista_)
        SnifferV1_.setSniffering(false);
    else
        Sniffer1_.setSniffing(false);
    // No job starts from here on, not even from the queue as slots free.
    scheduler_.Shutdown();
    UnhookListHeader(*listviewDownload_);
    CloseOtherWindows();
    LaunchCompanion();
    return true;
}

// Every other window of the program, the hidden ones too: an offer window
// stays hidden while it probes.
void frmMain::CloseOtherWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this)
            windows.append(window);
    for (const QPointer<QWidget>& window : std::as_const(windows))
        if (window)
            window->close();
}

// Rows whose job is queued or transferring.
int frmMain::BusyRows() const
{
    return Downloads_.QueuedOrTransferring();
}

// A companion program that ends what this one leaves behind is started only
// when one lies beside the program; none is shipped.
void frmMain::LaunchCompanion() const
{
    const QString companion = appPath_ + QStringLiteral("closeme");
    if (!QFileInfo(companion).isExecutable())
        return;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QProcess::startDetached(companion, {self + QStringLiteral(",avformat.dll")});
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (loaded_ && (width() * 15 != FormWidth_ || height() * 15 != FormHeight_))
        resize(FormWidth_ / 15, FormHeight_ / 15);
}

void frmMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

// A press on the bare window or on the title labels (which pass their
// presses on) moves the window while the button is held; presses that other
// controls pass on do not.
void frmMain::mousePressEvent(QMouseEvent* event)
{
    if (IsDragHandle(event->position().toPoint()))
        StartMove(event->globalPosition().toPoint());
}

bool frmMain::IsDragHandle(const QPoint& at) const
{
    const QWidget* under = childAt(at);
    return under == nullptr || under == lblTitle_ || under == lblTitle2_;
}

void frmMain::StartMove(const QPoint& globalPosition)
{
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragOffset_ = globalPosition - pos();
}

void frmMain::mouseMoveEvent(QMouseEvent* event)
{
    if (dragOffset_ && event->buttons() != Qt::NoButton) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        return;
    }
    // Over the page buttons' area the list commands go off until the next
    // row click or job start; Play is no list command and keeps its state.
    const QPoint at = event->position().toPoint();
    if (at.x() < PointerRuleWidth && at.y() < PointerRuleHeight && childAt(at) == nullptr) {
        SetTaggedEnabled(QStringLiteral("speed"), false);
        SetTaggedEnabled(QStringLiteral("mnu"), false);
    }
}

void frmMain::mouseReleaseEvent(QMouseEvent*)
{
    dragOffset_.reset();
}
