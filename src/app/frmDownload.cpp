#include "frmDownload.h"

#include "app/TahomaFace.h"
#include "app/TitleDragHandle.h"
#include "app/WindowAccessible.h"
#include "app/WindowPlacement.h"
#include "convert/AVCCTL.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"
#include "download/ProposedName.h"
#include "download/StatusText.h"
#include "download/StringOperation.h"
#include "platform/AppPaths.h"
#include "platform/FreeDiskSpace.h"
#include "ui/controls/ComboXP.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/TextEX.h"
#include "ui/controls/WindowLabel.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTime>

using namespace StringOperation;

namespace {

const QString ClearEntry = QStringLiteral("Clear");
const QString OverwriteQuestion = QStringLiteral("This file already exists, do you want to download again?");
const QString Separator = QStringLiteral("----");
const QString Headline = QStringLiteral("New video or music file has been detected!");

QString NoConversion(const QString& extension)
{
    return QStringLiteral("Original Format(No Conversion)(*.") + extension + QLatin1Char(')');
}

bool IsAudioUrl(const QString& url)
{
    const QString end = url.right(4).toLower();
    return end == QLatin1String(".mp3") || end == QLatin1String(".wma");
}

// A stream's manifest becomes one MP4 file.
const QString StreamExtension = QStringLiteral("mp4");

// The browser's headers, and its word that the URL is a stream, go only with
// the URL they were sent for.
BrowserMedia MediaFor(const BrowserMedia& reported, const QString& url)
{
    return reported.URL == url ? reported : BrowserMedia {url, {}, BrowserMedia::Kind::File};
}

ComboXP* JobCombo(QWidget* parent, const QRect& place)
{
    ComboXP::Settings settings;
    settings.Enabled = true;
    settings.Locked = true;
    settings.Font = Tahoma();
    settings.ForeColor = SkinPalette::TextGrey;
    auto* combo = new ComboXP(settings, parent);
    combo->setGeometry(place);
    return combo;
}

} // namespace

void frmDownload::UseStandardDialogs(Environment& environment)
{
    environment.confirmOverwrite = [](const QString& text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Strandle"), text, QMessageBox::Yes | QMessageBox::No);
        box.setWindowModality(Qt::ApplicationModal);
        // The job window stays on top of everything: its question must too.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Yes;
    };
    environment.browseForFolder = [] { return QFileDialog::getExistingDirectory(); };
    environment.showWarning = [](const QString& title, const QString& text) {
        QMessageBox::warning(nullptr, title, text);
    };
}

frmDownload::frmDownload(Environment environment, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
    , environment_(std::move(environment))
{
    InstallWindowAccessible();
    UseTahoma();
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing a job window never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    picture_ = Skin::JobBackground(devicePixelRatioF());
    setFixedSize(SkinMetrics::JobWindow);

    BuildLabels();
    BuildFields();
    BuildButtons();
    BuildKeyboardFace();

    connect(&Downloader1_, &SizeProbe::Answered, this, &frmDownload::Downloader1_Answered);
    // A file whose size cannot be learnt is never offered.
    connect(&Downloader1_, &SizeProbe::Failed, this, &QWidget::close);
    StreamProbe1_.setApplicationDirectory(environment_.appPath);
    connect(&StreamProbe1_, &StreamProbe::Answered, this, &frmDownload::StreamProbe1_Answered);
    connect(&StreamProbe1_, &StreamProbe::Failed, this, &QWidget::close);
}

frmDownload::~frmDownload() = default;

void frmDownload::BuildLabels()
{
    lblTitle_ = new TitleDragHandle(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(0, 0, width(), SkinMetrics::JobTitleHeight);

    const auto label = [this](const char* name, const QString& text, const QRect& place, const QColor& colour,
                              bool bold) {
        QLabel* created = WindowLabel(this, text, place, colour, Tahoma(bold));
        created->setObjectName(QLatin1String(name));
        return created;
    };
    label("newvideo", Headline, {21, 32, 417, 25}, SkinPalette::Azure, true);
    lblFormat_ = label("Format", QStringLiteral("Format:"), {21, 70, 57, 17}, SkinPalette::Ink, false);
    lblSaveto_ = label("Saveto", QStringLiteral("Save  to:"), {21, 110, 57, 17}, SkinPalette::Ink, false);
    lblFilename_ = label("Filename", QStringLiteral("File name:"), {21, 150, 73, 25}, SkinPalette::Ink, false);
    lblFileSize_ = label("lblFileSize", QString(), {21, 185, 201, 17}, SkinPalette::Ink, false);
    lblDiskSpace_ = label("lblDiskSpace", QString(), {200, 184, 201, 17}, SkinPalette::Ink, false);
}

void frmDownload::BuildFields()
{
    ComboConvertType_ = JobCombo(this, {80, 66, 329, 21});
    ComboConvertType_->setObjectName(QStringLiteral("ComboConvertType"));
    connect(ComboConvertType_, &ComboXP::Change, this, &frmDownload::ComboConvertType_Change);

    ComboTargetPath_ = JobCombo(this, {80, 107, 233, 21});
    ComboTargetPath_->setObjectName(QStringLiteral("ComboTargetPath"));
    connect(ComboTargetPath_, &ComboXP::Change, this, &frmDownload::ComboTargetPath_Change);

    TextEX::Settings name;
    name.Text = QString();
    name.Font = Tahoma();
    name.LineColor = SkinPalette::BorderBlue;
    name.BackColor = Qt::white;
    name.ForeColor = SkinPalette::QuietGrey;
    txtSaveName_ = new TextEX(name, this);
    txtSaveName_->setObjectName(QStringLiteral("txtSaveName"));
    txtSaveName_->setGeometry(80, 146, 329, 23);

    lblURL_ = new QLineEdit(this);
    lblURL_->setObjectName(QStringLiteral("lblURL"));
    lblURL_->setReadOnly(true);
    lblURL_->hide();
    connect(lblURL_, &QLineEdit::textChanged, this, &frmDownload::lblURL_Change);
}

void frmDownload::BuildButtons()
{
    const qreal ratio = devicePixelRatioF();
    const auto button = [this, ratio](Skin::Button which, const char* name, QPoint place) {
        auto* created = new PictureButton(Skin::ButtonSet(which, ratio), this);
        created->setObjectName(QLatin1String(name));
        created->move(place);
        return created;
    };
    BtnBrowse_ = button(Skin::Button::Browse, "BtnBrowse", {319, 103});
    CmdStartDownload_ = button(Skin::Button::JobStart, "CmdStartDownload", {216, 208});
    CmdCancelDownload_ = button(Skin::Button::JobCancel, "CmdCancelDownload", {336, 208});
    connect(BtnBrowse_, &PictureButton::Click, this, &frmDownload::BtnBrowse_Click);
    connect(CmdStartDownload_, &PictureButton::Click, this, &frmDownload::CmdStartDownload_Click);
    connect(CmdCancelDownload_, &PictureButton::Click, this, &frmDownload::CmdCancelDownload_Click);
}

// The window is announced by its headline when it appears. Each field is
// read under its label's name and the labels point at their fields; Tab goes
// through the fields in the order they are filled in, then to the buttons.
void frmDownload::BuildKeyboardFace()
{
    setAccessibleName(Headline);
    ComboConvertType_->setAccessibleLabel(QStringLiteral("Format"));
    ComboTargetPath_->setAccessibleLabel(QStringLiteral("Save to"));
    txtSaveName_->setAccessibleLabel(QStringLiteral("File name"));
    lblFormat_->setBuddy(ComboConvertType_);
    lblSaveto_->setBuddy(ComboTargetPath_);
    lblFilename_->setBuddy(txtSaveName_);
    BtnBrowse_->setAccessibleName(QStringLiteral("Browse..."));
    BtnBrowse_->setAccessibleDescription(QStringLiteral("Chooses the folder to save to"));
    CmdStartDownload_->setAccessibleName(QStringLiteral("Start"));
    CmdStartDownload_->setAccessibleDescription(QStringLiteral("Downloads the file"));
    CmdCancelDownload_->setAccessibleName(QStringLiteral("Cancel"));
    CmdCancelDownload_->setAccessibleDescription(QStringLiteral("Does not download the file"));
    lblURL_->setAccessibleName(QStringLiteral("Address"));
    QWidget* const order[] = {ComboConvertType_, ComboTargetPath_, BtnBrowse_, txtSaveName_, CmdStartDownload_,
                              CmdCancelDownload_};
    // The chain links the widgets that take the focus: the fields' text areas.
    const auto focusTaker = [](QWidget* control) { return control->focusProxy() ? control->focusProxy() : control; };
    for (std::size_t next = 1; next < std::size(order); ++next)
        setTabOrder(focusTaker(order[next - 1]), focusTaker(order[next]));
}

void frmDownload::Form_Load()
{
    CenterOnScreen(this);
    setWindowTitle(QStringLiteral("Strandle"));
    ComboTargetPath_->setText(DefaultFolder());
    if (environment_.mainFolderList) {
        for (int index = 0; index < environment_.mainFolderList->count(); ++index)
            ComboTargetPath_->AddItem(environment_.mainFolderList->itemText(index));
    }
    AVCCTL().InitialParam(*ComboConvertType_, false);
}

QString frmDownload::DefaultFolder() const
{
    return SafeFolderPath(AppPaths::DefaultSaveFolder(environment_.appPath));
}

void frmDownload::lblURL_Change()
{
    if (probeStarted_)
        return;
    probeStarted_ = true;
    const QString url = lblURL_->text();
    const BrowserMedia media = MediaFor(environment_.media, url);
    const bool stream = media.kind == BrowserMedia::Kind::Stream;
    if (IsAudioUrl(url) && !stream)
        AVCCTL().InitialParam(*ComboConvertType_, true);

    const ProposedName proposed = ProposedName::ForUrl(url, QTime::currentTime());
    txtSaveName_->setText(proposed.stem);
    Tag_ = stream ? StreamExtension : proposed.extension;
    const QString original = NoConversion(Tag_);
    ComboConvertType_->setText(original);
    ComboConvertType_->AddItem(original, 0);

    if (stream)
        StreamProbe1_.Begin(url, media.headers);
    else
        Downloader1_.Begin(url, media.headers);
}

void frmDownload::Downloader1_Answered(qint64 MaxBytes)
{
    if (!environment_.offerRule || environment_.offerRule->Consider(MaxBytes) != OfferRule::Verdict::Offer) {
        close();
        return;
    }
    announced_ = MaxBytes;
    lblFileSize_->setText(QStringLiteral("File Size:") + StatusText::Cut(StatusText::Megabytes(MaxBytes))
                          + QStringLiteral("MB"));
    ShowOffer();
}

// A stream has a length instead of a size, and the size rules do not apply
// to it. One without a length (a live stream) would be recorded without end:
// it is let go, as a file whose server announces no size is.
void frmDownload::StreamProbe1_Answered(double seconds)
{
    if (seconds <= 0) {
        close();
        return;
    }
    lblFileSize_->setText(StreamAdapter::DurationText(seconds));
    ShowOffer();
}

void frmDownload::ShowOffer()
{
    SetTopMost(this, 1);
    show();
    // The offer comes up while the user is busy elsewhere: it takes the
    // keyboard at once, so that Enter or Escape answers it.
    activateWindow();
    emit Offered();
}

void frmDownload::ComboTargetPath_Change()
{
    if (ComboTargetPath_->Text() != ClearEntry) {
        ShowDiskSpace(ComboTargetPath_->Text());
        return;
    }
    ClearFolders();
}

// "Clear" empties the folder lists, of this window and of the program, down
// to the default folder.
void frmDownload::ClearFolders()
{
    const QString folder = DefaultFolder();
    ShowDiskSpace(folder);
    ComboTargetPath_->Clear();
    ComboTargetPath_->AddItem(folder);
    ComboTargetPath_->AddItem(ClearEntry);
    ComboTargetPath_->setListIndex(0);
    CopyFoldersToMain();
    ComboTargetPath_->setText(folder);
}

void frmDownload::ShowDiskSpace(const QString& folder)
{
    lblDiskSpace_->setText(QStringLiteral("Disk Space:") + StatusText::Cut(GetFreeDiskSpaceGB(folder))
                           + QStringLiteral("GB"));
}

void frmDownload::CopyFoldersToMain()
{
    QComboBox* main = environment_.mainFolderList;
    if (!main)
        return;
    main->clear();
    for (int index = 0; index < ComboTargetPath_->ListCount(); ++index)
        main->addItem(ComboTargetPath_->List(index));
}

// The separator lines of the preset list are no format.
void frmDownload::ComboConvertType_Change()
{
    if (ComboConvertType_->Text().contains(Separator))
        ComboConvertType_->setListIndex(0);
}

void frmDownload::BtnBrowse_Click()
{
    const QPointer<frmDownload> alive(this);
    const QString chosen = environment_.browseForFolder ? environment_.browseForFolder().trimmed() : QString();
    if (!alive)
        return;
    if (chosen.isEmpty()) {
        ComboTargetPath_->setText(DefaultFolder());
        return;
    }
    const QString folder = SafeFolderPath(chosen);
    ComboTargetPath_->setText(folder);
    ComboTargetPath_->AddItem(folder, 0);
    CopyFoldersToMain();
}

void frmDownload::CmdStartDownload_Click()
{
    QString name = ProposedName::SafeName(txtSaveName_->Text());
    if (name.isEmpty())
        name = ProposedName::ForUrl(QString(), QTime::currentTime()).stem;
    const QString fileName = name + QLatin1Char('.') + Tag_;
    const QString folder = SafeFolderPath(ComboTargetPath_->Text());

    // A Yes lets the job write over the file that is there; otherwise the
    // job only writes a file it makes itself.
    bool replace = false;
    if (QFileInfo::exists(folder + fileName) && environment_.confirmOverwrite) {
        const QPointer<frmDownload> alive(this);
        replace = environment_.confirmOverwrite(OverwriteQuestion);
        if (!alive)
            return;
        if (!replace) {
            close();
            return;
        }
    }
    const BrowserMedia media = MediaFor(environment_.media, lblURL_->text());
    if (environment_.scheduler)
        environment_.scheduler->StartNew(
            {folder, fileName, media.URL, ComboConvertType_->Text(), announced_, replace, media.headers, media.kind},
            QTime::currentTime());
    close();
}

void frmDownload::CmdCancelDownload_Click()
{
    close();
}

// Enter starts and Escape cancels from anywhere in the window; a focused
// button takes Enter itself, as buttons do in any dialog.
void frmDownload::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CmdStartDownload_->Activate();
        return;
    case Qt::Key_Escape:
        CmdCancelDownload_->Activate();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void frmDownload::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

// A closed window has nothing more to hear from its probe: an answer already
// on its way must neither offer the file nor count as the last offer.
void frmDownload::closeEvent(QCloseEvent* event)
{
    disconnect(&Downloader1_, nullptr, this, nullptr);
    Downloader1_.Cancel();
    disconnect(&StreamProbe1_, nullptr, this, nullptr);
    StreamProbe1_.Cancel();
    QWidget::closeEvent(event);
}
