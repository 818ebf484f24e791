// The main window's pages and window commands: the top strip with the page
// and window buttons, the Download page with the list and its command
// buttons, the About page and the Guide page, and switching among them.
#include "frmMain.h"

#include "app/MakerLinks.h"
#include "app/ShellOpen.h"
#include "ui/controls/FrameEX.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/Twips.h"
#include "ui/controls/WindowLabel.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinPalette.h"
#include "version/Version.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>

namespace {

QRect TwipsRect(int left, int top, int width, int height)
{
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// A link label: the system's highlight colour, underlined, the link pointer.
QLabel* LinkLabel(QWidget* parent, const QString& text, const QRect& place, const char* address)
{
    QLabel* label = WindowLabel(parent, text, place, QApplication::palette().color(QPalette::Highlight), Tahoma(false, true));
    label->setCursor(Qt::PointingHandCursor);
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">%3</a>")
                       .arg(QLatin1String(address), label->palette().color(QPalette::WindowText).name(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { ShellOpen(link); });
    return label;
}

// A drag handle: a transparent label without text. It passes mouse presses
// on to the window, which starts moving. Like every label it lies under the
// buttons it overlaps, so that a press on a button is the button's.
QLabel* DragHandle(QWidget* parent, const QRect& place)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->lower();
    return label;
}

// What assistive technology reads for a button: the action it performs and
// what that does.
struct Spoken {
    const char* name;
    const char* description;
};

void Speak(QWidget& control, const Spoken& spoken)
{
    control.setAccessibleName(QLatin1String(spoken.name));
    control.setAccessibleDescription(QLatin1String(spoken.description));
}

} // namespace

void frmMain::BuildTopStrip()
{
    const qreal ratio = devicePixelRatioF();
    const auto button = [this, ratio](Skin::Button which, const char* name, const Spoken& spoken, int left, int top,
                                      bool link) {
        auto* created = new PictureButton(Skin::ButtonSet(which, ratio), this);
        created->setObjectName(QLatin1String(name));
        Speak(*created, spoken);
        created->move(TwipsToPixels(left), TwipsToPixels(top));
        if (link)
            created->setCursor(Qt::PointingHandCursor);
        return created;
    };
    BtnGUIDE_ = button(Skin::Button::Guide, "BtnGUIDE", {"Guide", "Shows how to use the program"}, 15, 315, true);
    BtnDownload_ = button(Skin::Button::Download, "BtnDownload", {"Download", "Shows the download list"}, 1185, 315,
                          true);
    BtnAbout_ = button(Skin::Button::About, "BtnAbout", {"About", "Shows the version and where to get help"}, 2385,
                       315, true);
    BtnHome_ = button(Skin::Button::Home, "BtnHome", {"Home", "Opens the maker's home page in the browser"}, 3585, 315,
                      true);
    PictureButton8_ = button(Skin::Button::Minimise, "PictureButton8", {"Minimise", "Minimises the window"}, 8340, 0,
                             false);
    PictureButton9_ = button(Skin::Button::Close, "PictureButton9", {"Close", "Closes the program"}, 8670, 0, false);
    connect(BtnGUIDE_, &PictureButton::Click, this, &frmMain::BtnGUIDE_Click);
    connect(BtnDownload_, &PictureButton::Click, this, &frmMain::BtnDownload_Click);
    connect(BtnAbout_, &PictureButton::Click, this, &frmMain::BtnAbout_Click);
    connect(BtnHome_, &PictureButton::Click, this, &frmMain::BtnHome_Click);
    connect(PictureButton8_, &PictureButton::Click, this, &QWidget::showMinimized);
    connect(PictureButton9_, &PictureButton::Click, this, &QWidget::close);
    lblTitle2_ = DragHandle(this, TwipsRect(240, 0, 1815, 255));
    lblTitle2_->setObjectName(QStringLiteral("lblTitle2"));
    lblTitle_ = DragHandle(this, TwipsRect(2280, 60, 5610, 330));
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    // The program-wide folder list that job windows read and rewrite.
    ComboTargetPath_ = new QComboBox(this);
    ComboTargetPath_->hide();
}

void frmMain::BuildDownloadPage()
{
    frameDownload_ = new QWidget(this);
    frameDownload_->setObjectName(QStringLiteral("frameDownload"));
    frameDownload_->setGeometry(TwipsRect(315, 2250, 8400, 3450));
    frameDownload_->setAutoFillBackground(true);
    QPalette white = frameDownload_->palette();
    white.setColor(QPalette::Window, Qt::white);
    frameDownload_->setPalette(white);
    listviewDownload_ = new DownloadListView(frameDownload_);
    listviewDownload_->setObjectName(QStringLiteral("listviewDownload"));
    listviewDownload_->setAccessibleName(QStringLiteral("Downloads"));
    listviewDownload_->setAccessibleDescription(
        QStringLiteral("The downloads and their state; the menu key opens the commands for the selected one"));
    listviewDownload_->setGeometry(TwipsRect(0, 0, 8380, 3450));
    listviewDownload_->setFrameShape(QFrame::NoFrame);
    listviewDownload_->setModel(&Downloads_);
    // A report: its columns keep their places.
    listviewDownload_->header()->setSectionsMovable(false);
    const QRect bars[] = {TwipsRect(0, 3, 8415, 20), TwipsRect(0, 3420, 8500, 20), TwipsRect(0, -5, 15, 3435),
                          TwipsRect(8380, 0, 90, 3440)};
    for (const QRect& place : bars) {
        auto* bar = new QWidget(frameDownload_);
        bar->setGeometry(place);
        bar->setAutoFillBackground(true);
        QPalette blue = bar->palette();
        blue.setColor(QPalette::Window, SkinPalette::BorderBlue);
        bar->setPalette(blue);
    }
    frameDownload_->hide();

    // The list's command buttons start disabled: a row click enables them.
    const qreal ratio = devicePixelRatioF();
    const auto command = [this, ratio](Skin::Button which, const char* name, const Spoken& spoken, int left, int top) {
        auto* created = new PictureButton(Skin::ButtonSet(which, ratio), this);
        created->setObjectName(QLatin1String(name));
        Speak(*created, spoken);
        created->setProperty("Tag", QStringLiteral("speed"));
        created->move(TwipsToPixels(left), TwipsToPixels(top));
        created->setEnabled(false);
        created->hide();
        return created;
    };
    SpeedBtnStart_ = command(Skin::Button::ListStart, "SpeedBtnStart",
                             {"Start", "Downloads the selected file again from the beginning"}, 5805, 1380);
    SpeedBtnStop_ = command(Skin::Button::ListStop, "SpeedBtnStop", {"Stop", "Stops the selected download"}, 6570,
                            1380);
    SpeedBtnDelete_ = command(Skin::Button::ListDelete, "SpeedBtnDelete",
                              {"Delete", "Removes the selected download from the list; its file stays"}, 7350, 1380);
    SpeedBtnLocation_ = command(Skin::Button::ListLocation, "SpeedBtnLocation",
                                {"Open folder", "Opens the folder of the selected download"}, 8055, 1380);

    // How capture is doing, in a line under the list.
    lblCapture_ = WindowLabel(this, QString(), {21, 382, 560, 16}, SkinPalette::TextGrey, QFont(QStringLiteral("Tahoma"), 8));
    lblCapture_->setText(QStringLiteral("Capture starts in a moment."));
    lblCapture_->hide();
}

void frmMain::BuildAboutPage()
{
    FrameEX::Settings settings;
    settings.BorderLess = true;
    settings.TransParent = true;
    FrameAbout_ = new FrameEX(settings, this);
    FrameAbout_->setObjectName(QStringLiteral("FrameAbout"));
    FrameAbout_->setGeometry(TwipsRect(240, 1800, 8655, 3975));
    WindowLabel(FrameAbout_, QStringLiteral("Strandle"), TwipsRect(2880, 120, 1935, 375), SkinPalette::Cornflower, Tahoma(true));
    WindowLabel(FrameAbout_, QStringLiteral("Version ") + QLatin1String(Strandle::Version), TwipsRect(1800, 720, 3735, 375),
              SkinPalette::Cornflower, Tahoma());
    WindowLabel(FrameAbout_, QStringLiteral("Do you have any questions?"), TwipsRect(1800, 1800, 2535, 375),
              SkinPalette::Cornflower, Tahoma());
    LinkLabel(FrameAbout_, QStringLiteral("Please read the FAQ >>"), TwipsRect(4560, 1800, 2535, 375), MakerLinks::Faq);
    WindowLabel(FrameAbout_, QStringLiteral("Support and Feedback?"), TwipsRect(1800, 2400, 2535, 375), SkinPalette::Cornflower,
              Tahoma());
    LinkLabel(FrameAbout_, QStringLiteral("Please Contact Us >>"), TwipsRect(4560, 2400, 1935, 375), MakerLinks::Contact);
    FrameAbout_->hide();
}

void frmMain::BuildGuidePage()
{
    ImgGUIDE_ = new QLabel(this);
    ImgGUIDE_->setObjectName(QStringLiteral("ImgGUIDE"));
    ImgGUIDE_->setPixmap(Skin::Guide(devicePixelRatioF()));
    ImgGUIDE_->setGeometry(QRect(QPoint(TwipsToPixels(15), TwipsToPixels(1350)), ImgGUIDE_->pixmap().deviceIndependentSize().toSize()));
    ImgGUIDE_->hide();
    lblTutorial_ = LinkLabel(this, QStringLiteral("View full tutorial>>  "), TwipsRect(6750, 5280, 1695, 255), MakerLinks::Tutorial);
    lblTutorial_->setObjectName(QStringLiteral("lblTutorial"));
    lblTutorial_->hide();
}

void frmMain::BtnDownload_Click()
{
    if (BtnDownload_->Checked())
        return;
    BtnDownload_->setChecked(true);
    BtnGUIDE_->setChecked(false);
    BtnAbout_->setChecked(false);
    ImgGUIDE_->hide();
    ReleaseFocusFrom(FrameAbout_);
    FrameAbout_->hide();
    frameDownload_->show();
    frameDownload_->raise();
    SetTaggedVisible(QStringLiteral("speed"), true);
    lblCapture_->show();
    // The keyboard goes where the user works on this page: the list.
    listviewDownload_->setFocus();
}

void frmMain::BtnAbout_Click()
{
    FrameAbout_->show();
    FrameAbout_->raise();
    BtnAbout_->setChecked(true);
    BtnDownload_->setChecked(false);
    BtnGUIDE_->setChecked(false);
    ImgGUIDE_->hide();
    ReleaseFocusFrom(frameDownload_);
    frameDownload_->hide();
    SetTaggedVisible(QStringLiteral("speed"), false);
    lblCapture_->hide();
}

void frmMain::BtnGUIDE_Click()
{
    if (BtnGUIDE_->Checked())
        return;
    BtnGUIDE_->setChecked(true);
    ImgGUIDE_->show();
    BtnDownload_->setChecked(false);
    BtnAbout_->setChecked(false);
    // Once shown it stays: the other pages' frames cover its place.
    lblTutorial_->show();
    lblTutorial_->raise();
    ReleaseFocusFrom(frameDownload_);
    frameDownload_->hide();
    SetTaggedVisible(QStringLiteral("speed"), false);
    lblCapture_->hide();
    ReleaseFocusFrom(FrameAbout_);
    FrameAbout_->hide();
}

// A page that goes leaves the keyboard focus to the window itself rather
// than to whatever control would come next: no control shows a focus the
// user did not give it.
void frmMain::ReleaseFocusFrom(QWidget* page)
{
    if (page->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void frmMain::BtnHome_Click()
{
    ShellOpen(QString::fromLatin1(MakerLinks::Home));
}

// The window's controls are grouped by their tag: "speed" for the four list
// command buttons, "mnu" for the popup menu's items but Play.
void frmMain::SetTaggedVisible(const QString& Tag, bool visible)
{
    for (PictureButton* control : findChildren<PictureButton*>())
        if (control->property("Tag").toString() == Tag)
            control->setVisible(visible);
}

void frmMain::SetTaggedEnabled(const QString& Tag, bool enabled)
{
    for (PictureButton* control : findChildren<PictureButton*>())
        if (control->property("Tag").toString() == Tag)
            control->setEnabled(enabled);
    for (QAction* item : mnuMain_->actions())
        if (item->property("Tag").toString() == Tag)
            item->setEnabled(enabled);
}
