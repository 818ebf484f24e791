/*
 * Checks the main window apart from its list commands: what Form_Load builds, and what it refuses
 * to build when capture is unavailable; the page switching and the exit question; the offer
 * windows opened on detected media requests; capture errors and the interface rotation timer; the
 * fixed size and the drag handles; and accessibility, keyboard focus and the progress bars drawn
 * in the Status cell. Most tests take a window from the fixture's Loaded(). Desktop catches http
 * and https URLs so that links and buttons open nothing. AddRow adds bare rows whose keys follow
 * the row count.
 */
#include "AccessibleTree.h"
#include "MainWindowFixture.h"

#include "app/StatusCellDelegate.h"
#include "download/StringOperation.h"
#include "support/ScriptedHttpServer.h"
#include "ui/header/SkinnedHeader.h"
#include "ui/skin/SkinPalette.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>

namespace {

// Stands in for the desktop: a link or page button pressed by a test opens
// nothing.
class Desktop : public QObject {
    Q_OBJECT

public:
    // While this object lives, QDesktopServices::openUrl for http and https calls its open slot
    // instead of a browser; the slot is found by name, which is why the class needs Q_OBJECT and
    // the moc include at the end of the file.
    Desktop()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Removes the handlers again, so later tests do not call into a destroyed object.
    ~Desktop() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

public slots:
    // Drops the URL.
    void open(const QUrl&) {}
};

class frmMainTest : public MainWindowFixture {
protected:
    // The key follows the current count, so the first row is Key0, then Key1 and so on; only the
    // key, the name and the status are filled in.
    static void AddRow(frmMain& window, const QString& status)
    {
        DownloadRow row;
        row.Key = QStringLiteral("Key%1").arg(window.Downloads().Count());
        row.Name = QStringLiteral("clip.flv");
        row.Status = status;
        window.Downloads().AddRow(row);
    }
};

// A successful load creates the Download folder, fills the target combo, builds the list, menu,
// header and pages, and starts tmrStart; closing the window takes the header skin off again.
TEST_F(frmMainTest, LoadMakesTheFolderTheColumnsAndShowsTheDownloadPage)
{
    const auto window = Loaded();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Download"))).exists());
    // appPath is the fixture folder with a trailing slash.
    EXPECT_EQ(window->appPath(), folder.path() + QLatin1Char('/'));
    QComboBox* folders = window->ComboTargetPath();
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->itemText(0), folder.path() + QStringLiteral("/Download/"));
    // The combo holds the save folder first and "Clear" second.
    EXPECT_EQ(folders->itemText(1), QStringLiteral("Clear"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Strandle"));
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    QTreeView* list = window->listviewDownload();
    EXPECT_EQ(list->model(), &window->Downloads());
    // The header texts carry their trailing spaces exactly: "Status" is followed by 40 spaces.
    const QStringList headers = {QStringLiteral("Name               "), QStringLiteral("Status") + QString(40, QLatin1Char(' ')),
                                 QStringLiteral("Path"), QStringLiteral("URL"), QStringLiteral("OrignalName"),
                                 QStringLiteral("ConvertType")};
    // Six columns are shown, without the key.
    ASSERT_EQ(list->model()->columnCount(), 6) << "the key is not shown";
    // Widths are ratios of the header's default section size, truncated to int; for example, a
    // default of 100 gives 170, 220, 400, 400, 400, 400.
    const int w = list->header()->defaultSectionSize();
    const double ratios[] = {1.7, 2.2, 4, 4, 4, 4};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(list->columnWidth(column), int(ratios[column] * w)) << column;
    }
    EXPECT_FALSE(list->rootIsDecorated());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

    EXPECT_TRUE(Child<PictureButton>(*window, "BtnDownload")->Checked());
    EXPECT_TRUE(Child(*window, "frameDownload")->isVisible());
    for (const char* command : {"SpeedBtnStart", "SpeedBtnStop", "SpeedBtnDelete", "SpeedBtnLocation"}) {
        EXPECT_TRUE(Child(*window, command)->isVisible()) << command;
        // No row is chosen yet, so every list command starts disabled.
        EXPECT_FALSE(Button(*window, command)->Enabled()) << command << " starts disabled: no row is chosen";
    }
    QMenu* menu = window->mnuMain();
    QStringList items;
    for (const QAction* item : menu->actions())
        items.append(item->objectName() + QLatin1Char(' ') + item->text() + QLatin1Char(' ') + item->property("Tag").toString());
    EXPECT_EQ(items, (QStringList {QStringLiteral("mnuResume &Resume mnu"), QStringLiteral("mnuStop &Stop mnu"),
                                   QStringLiteral("mnuPlay &Play "), QStringLiteral("mnuDelete &Delete mnu"),
                                   QStringLiteral("mnuLocation &Location mnu")}));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(Child(*window, "FrameAbout")->isVisible());
    EXPECT_FALSE(Child(*window, "ImgGUIDE")->isVisible());
    // The start timer runs after the load, at 2000 ms.
    EXPECT_TRUE(window->tmrStart().isActive());
    EXPECT_EQ(window->tmrStart().interval(), 2000);

    // The header wears the skin: 20 pixels high, the program's colours.
    auto* header = qobject_cast<SkinnedHeader*>(list->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 20);
    EXPECT_EQ(header->TextNormalColor(), QColor(0, 144, 212));
    EXPECT_EQ(header->TextResalteColor(), QColor(255, 0, 0));
    window->close();
    // After close, the list's header is no longer a SkinnedHeader.
    EXPECT_EQ(qobject_cast<SkinnedHeader*>(list->header()), nullptr) << "the exit takes the skin off";
}

// With an environment created with false, Form_Load returns false after one error message; it
// creates nothing in the folder, shows no window and starts no timer.
TEST_F(frmMainTest, WithoutCaptureTheMessageIsShownAndNothingIsMade)
{
    frmMain window(Environment(false));
    EXPECT_FALSE(window.Form_Load());
    EXPECT_EQ(errors, QStringList {QStringLiteral(
                          "Sorry, This Computer Is Not Capable Of Supporting, Or Is Not Compatible With This Program!")});
    // Not even the Download folder is created.
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.tmrStart().isActive());
}

// Each page button shows its own page, hides the others, and is the only page button checked;
// pressing About twice keeps About showing.
TEST_F(frmMainTest, PageButtonsSwitchPages)
{
    const auto window = Loaded();
    auto shown = [&window](const char* name) { return Child(*window, name)->isVisible(); };
    window->BtnGUIDE_Click();
    EXPECT_TRUE(shown("ImgGUIDE"));
    EXPECT_TRUE(shown("lblTutorial"));
    EXPECT_FALSE(shown("frameDownload"));
    EXPECT_FALSE(shown("SpeedBtnStart"));
    EXPECT_FALSE(shown("FrameAbout"));
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnGUIDE")->Checked());
    EXPECT_FALSE(Child<PictureButton>(*window, "BtnDownload")->Checked());

    window->BtnAbout_Click();
    EXPECT_TRUE(shown("FrameAbout"));
    EXPECT_FALSE(shown("ImgGUIDE"));
    EXPECT_FALSE(shown("SpeedBtnStop"));
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnAbout")->Checked());
    window->BtnAbout_Click();
    EXPECT_TRUE(shown("FrameAbout"));

    // A real mouse click this time, not the slot.
    QTest::mouseClick(Child(*window, "BtnDownload"), Qt::LeftButton);
    EXPECT_TRUE(shown("frameDownload"));
    EXPECT_TRUE(shown("SpeedBtnLocation"));
    EXPECT_FALSE(shown("FrameAbout"));
    // The tutorial label stays visible after the Guide page once it has been shown.
    EXPECT_TRUE(shown("lblTutorial")) << "once shown, the tutorial link stays, under the page's frame";
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnDownload")->Checked());
    EXPECT_FALSE(Child<PictureButton>(*window, "BtnAbout")->Checked());
}

// The window asks before exiting only while some row reads "Waitting...", "Downloading…" or
// "Convertting…"; "Connectting..." does not count. Answering No keeps the window open and not
// exiting.
TEST_F(frmMainTest, ExitAsksOnlyWhileAJobIsQueuedOrTransferring)
{
    struct ExitCase {
        QStringList statuses;
        bool asks;
    };
    const ExitCase cases[] = {
        {{}, false},
        {{QStringLiteral("Finished!  12.34MB"), QStringLiteral("Cancelled!"), QStringLiteral("Connectting...")}, false},
        {{QStringLiteral("Finished! 8.02MB"), QStringLiteral("Waitting...")}, true},
        {{QStringLiteral("Downloading 12.34MB(45%)")}, true},
        {{QStringLiteral("Convertting (37%)")}, true},
    };
    for (const ExitCase& exit : cases) {
        SCOPED_TRACE(exit.statuses.join(QLatin1String(", ")).toStdString());
        // A fresh window for each case.
        const auto window = Loaded();
        for (const QString& status : exit.statuses)
            AddRow(*window, status);
        questions.clear();
        // The first close is answered No.
        answerYes = false;
        window->close();
        EXPECT_EQ(questions.size(), exit.asks ? 1 : 0);
        EXPECT_EQ(window->isVisible(), exit.asks) << "No keeps the window open";
        EXPECT_EQ(window->Exiting(), !exit.asks);
        if (exit.asks) {
            EXPECT_EQ(questions.front(), QStringLiteral("Some jobs are running?\r\nAre you sure you want to exit?"));
            // The second close is answered Yes.
            answerYes = true;
            window->close();
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(window->Exiting());
        }
    }
}

// A detected media request opens a hidden offer window that probes the URL, and that window is
// closed when the exit begins; packets arriving after that are ignored.
TEST_F(frmMainTest, DetectionsOpenAHiddenOfferWindowUntilTheExitBegins)
{
    // The probe gets no answer: its window stays hidden while it waits.
    ScriptedHttpServer server;
    // An empty answer that stalls keeps the probe waiting, so its window stays hidden.
    server.Route(QStringLiteral("/media/clip.flv"), QByteArray(), ScriptedHttpServer::Then::Stall);
    const std::string host = server.Url(QString()).mid(7).toStdString();
    const QString url = server.Url(QStringLiteral("/media/clip.flv"));
    const auto window = Loaded();

    emit window->Sniffer1().OnPacket(MediaRequest("/media/clip.flv", host));
    EXPECT_EQ(window->DetectedUrls(), QStringList {url});
    const QList<QPointer<frmDownload>> offers = OfferWindows();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_FALSE(offers.front()->isVisible());
    EXPECT_EQ(offers.front()->lblURL()->text(), url);
    // Waitting stays false on a window that is still probing.
    EXPECT_FALSE(offers.front()->Waitting);
    // Waits for the probe's single request to reach the server.
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Requests().size() == 1; }, 5000));
    EXPECT_TRUE(server.Requests().front().startsWith("GET /media/clip.flv ")) << "the window probes the URL it was given";

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&offers] { return offers.front().isNull(); }, 5000)) << "the hidden window is closed";
    // After the exit has begun, a new detection adds no URL and opens no window.
    emit window->Sniffer1().OnPacket(MediaRequest("/media/other.flv", host));
    EXPECT_EQ(window->DetectedUrls(), QStringList {url});
    EXPECT_TRUE(OfferWindows().isEmpty());
}

// Calling the start timer's slot by hand stops that timer, and a refused capture leaves an
// explaining status and arms the one-second timeout timer; the first packet disarms it.
TEST_F(frmMainTest, RefusedCaptureIsExplainedAndArmsTheRotationWhichAPacketDisarms)
{
    const auto window = Loaded();
    window->tmrStart_Timer();
    EXPECT_FALSE(window->tmrStart().isActive());
    // The status text names the interface and ends with the permission advice and the helper's
    // full path in the application directory.
    EXPECT_TRUE(window->CaptureStatus().startsWith(QStringLiteral("Capture is not running on "))) << window->CaptureStatus().toStdString();
    EXPECT_TRUE(window->CaptureStatus().endsWith(
        QStringLiteral(": Permission denied. Capturing needs root, or membership of group strandle-capture (sudo adduser "
                       "USER strandle-capture, then log in again) while the capture helper holds the capability: "
                       "setcap cap_net_raw+ep ")
        + QCoreApplication::applicationDirPath() + QStringLiteral("/strandle-capture-helper")))
        << window->CaptureStatus().toStdString();
    EXPECT_TRUE(window->tmrTimeOut().isActive());
    EXPECT_EQ(window->tmrTimeOut().interval(), 1000);
    emit window->Sniffer1().OnPacket(MediaRequest("/index.html"));
    EXPECT_FALSE(window->tmrTimeOut().isActive());
    // After the packet, the rotation reports interface 1.
    EXPECT_EQ(window->Rotation().CurrentInterface(), 1);
}

// An error arms the rotation timer; one that comes while it runs leaves its
// countdown alone, so errors that never stop still move capture on.
TEST_F(frmMainTest, ErrorsLessThanASecondApartStillLetTheRotationTick)
{
    const auto window = Loaded();
    window->tmrStart().stop();
    // Its interval is a quarter of the timeout timer's.
    QTimer errors;
    errors.setInterval(250);
    QObject::connect(&errors, &QTimer::timeout, window.get(), [&window] {
        emit window->Sniffer1().OnError(10050, QStringLiteral("Network is down."), nullptr);
    });
    // The first error arms the rotation timer before the repeating errors begin.
    emit window->Sniffer1().OnError(10050, QStringLiteral("Network is down."), nullptr);
    errors.start();
    ASSERT_TRUE(window->tmrTimeOut().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window->Rotation().TimeOutTicks() >= 2; }, 10000))
        << "ticks: " << window->Rotation().TimeOutTicks();
}

// Moving into the page buttons' area turns off Start, Delete and Location, both as buttons and as
// menu items, but not Play; the next click on a row turns them on again.
TEST_F(frmMainTest, PointerOverThePageButtonsAreaDisablesTheListCommands)
{
    const auto window = Loaded();
    AddRow(*window, QStringLiteral("Finished!  1.00MB"));
    ClickRow(*window, 0);
    const char* const commands[] = {"SpeedBtnStart", "SpeedBtnDelete", "SpeedBtnLocation"};
    const char* const items[] = {"mnuResume", "mnuDelete", "mnuLocation"};
    for (const char* command : commands)
        ASSERT_TRUE(Button(*window, command)->Enabled()) << command;
    for (const char* item : items)
        ASSERT_TRUE(MenuItem(*window, item)->isEnabled()) << item;
    ASSERT_TRUE(MenuItem(*window, "mnuPlay")->isEnabled());

    // Outside the area nothing changes.
    QTest::mouseMove(window.get(), QPoint(500, 380));
    EXPECT_TRUE(Button(*window, "SpeedBtnStart")->Enabled()) << "outside the page buttons' area";
    // This point lies inside the page buttons' area.
    QTest::mouseMove(window.get(), QPoint(355, 140));
    for (const char* command : commands)
        EXPECT_FALSE(Button(*window, command)->Enabled()) << command;
    for (const char* item : items)
        EXPECT_FALSE(MenuItem(*window, item)->isEnabled()) << item;
    EXPECT_TRUE(MenuItem(*window, "mnuPlay")->isEnabled()) << "Play is no list command";

    // A click on the row restores its commands.
    ClickRow(*window, 0);
    EXPECT_TRUE(Button(*window, "SpeedBtnStart")->Enabled()) << "the next row click enables them again";
}

// Resizing is refused, and the window stays 600 × 400.
TEST_F(frmMainTest, KeepsItsSizeWhenResized)
{
    const auto window = Loaded();
    window->resize(800, 500);
    EXPECT_EQ(window->size(), QSize(600, 400));
}

// Presses as the window system delivers them, to the widget under the
// pointer, on each page: only the bare window and the two title labels are
// drag handles; a control that passes its press on is none.
TEST_F(frmMainTest, OnlyTheBareWindowAndTheTitleLabelsMoveTheWindow)
{
    // Pages like About contain links, which the Desktop object keeps from opening anything.
    const Desktop desktop;
    const auto window = Loaded();
    // Presses go to the window handle, so they reach whichever widget is under the pointer, just
    // as the window system delivers them.
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const auto centreOf = [&window](const QWidget* widget) { return widget->mapTo(window.get(), widget->rect().center()); };
    const auto labelWithText = [&window](const QString& text) -> const QWidget* {
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->text().contains(text))
                return label;
        return nullptr;
    };
    // Press, move 30 right and 20 down, then release at the point shifted back by how far the
    // window moved, so the pointer stays where it was on the screen; returns the window's
    // movement, (30, 20) for a drag and (0, 0) otherwise.
    const auto dragFrom = [&window, handle](QPoint from) {
        const QPoint before = window->pos();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(30, 20));
        // The pointer stays where it is while the window moves under it.
        const QPoint moved = window->pos() - before;
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(30, 20) - moved);
        return moved;
    };
    // The first direct child of frameDownload other than the list stands for the list's border
    // bars.
    const auto borderBar = [&window]() -> const QWidget* {
        const QWidget* frame = Child(*window, "frameDownload");
        for (const QWidget* child : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != window->listviewDownload())
                return child;
        return nullptr;
    };
    const QRect pageButton = Child(*window, "BtnAbout")->geometry();
    const QRect title = Child(*window, "lblTitle")->geometry();
    // The title label overlaps the page buttons' tops; a press there, two pixels below a button's
    // top and inside the title, must go to the button and not drag.
    ASSERT_TRUE(title.intersects(pageButton)) << "the title label overlaps the page buttons' tops";
    const QPoint pageButtonTop(pageButton.center().x(), pageButton.top() + 2);
    ASSERT_TRUE(title.contains(pageButtonTop));

    struct Press {
        const char* where;
        std::function<void()> page;
        std::function<QPoint()> at;
        bool moves;
    };
    const std::function<void()> download = [&window] { window->BtnDownload_Click(); };
    const std::function<void()> about = [&window] { window->BtnAbout_Click(); };
    const std::function<void()> guide = [&window] { window->BtnGUIDE_Click(); };
    // Each entry names a place, the page it is on, the point to press, and whether the window must
    // move.
    const Press presses[] = {
        {"bare window", download, [] { return QPoint(300, 120); }, true},
        {"lblTitle", download, [&] { return centreOf(Child(*window, "lblTitle")); }, true},
        {"lblTitle2", download, [&] { return centreOf(Child(*window, "lblTitle2")); }, true},
        {"top of a page button", download, [&] { return pageButtonTop; }, false},
        {"a page button", download, [&] { return centreOf(Child(*window, "BtnHome")); }, false},
        {"a border bar of the list", download, [&] { return centreOf(borderBar()); }, false},
        {"About page", about, [&] { return Child(*window, "FrameAbout")->mapTo(window.get(), QPoint(20, 200)); }, false},
        {"About text", about, [&] { return centreOf(labelWithText(QStringLiteral("Version 1.0"))); }, false},
        {"About link", about, [&] { return centreOf(labelWithText(QStringLiteral("Please read the FAQ"))); }, false},
        {"Guide picture", guide, [&] { return centreOf(Child(*window, "ImgGUIDE")); }, false},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.where);
        // Switches to the press's page before its point is computed, since positions depend on
        // what is shown.
        press.page();
        const QPoint at = press.at();
        const QPoint moved = dragFrom(at);
        // Reports the pressed point when the movement is wrong.
        EXPECT_EQ(moved, press.moves ? QPoint(30, 20) : QPoint(0, 0)) << "pressed at " << at.x() << "," << at.y();
    }
}

// Read through the accessibility interface, every control of every page has
// a name: the page and window buttons and the list commands by the action
// they perform, the list and the links by what they are.
TEST_F(frmMainTest, EveryControlOfEachPageHasAnAccessibleName)
{
    const Desktop desktop;
    const auto window = Loaded();
    struct Named {
        const char* object;
        const char* name;
    };
    // The two window buttons are known only by their object names PictureButton8 and
    // PictureButton9; their accessible names are Minimise and Close.
    const Named buttons[] {
        {"BtnGUIDE", "Guide"},        {"BtnDownload", "Download"},     {"BtnAbout", "About"},
        {"BtnHome", "Home"},          {"PictureButton8", "Minimise"},  {"PictureButton9", "Close"},
        {"SpeedBtnStart", "Start"},   {"SpeedBtnStop", "Stop"},        {"SpeedBtnDelete", "Delete"},
        {"SpeedBtnLocation", "Open folder"},
    };
    for (const Named& named : buttons) {
        SCOPED_TRACE(named.object);
        QAccessibleInterface* face = AccessibleTree::Of(Button(*window, named.object));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), QLatin1String(named.name));
        EXPECT_FALSE(face->text(QAccessible::Description).isEmpty());
        EXPECT_EQ(face->role(), QAccessible::Button);
    }
    EXPECT_EQ(AccessibleTree::Of(window.get())->text(QAccessible::Name), QStringLiteral("Strandle"));
    EXPECT_EQ(AccessibleTree::Of(window.get())->role(), QAccessible::Window);

    // Download comes last, so the check after the loop reads the Download page.
    const std::function<void()> pages[] = {[&] { window->BtnGUIDE_Click(); }, [&] { window->BtnAbout_Click(); },
                                           [&] { window->BtnDownload_Click(); }};
    const char* const pageNames[] = {"Guide", "About", "Download"};
    for (std::size_t page = 0; page < std::size(pages); ++page) {
        SCOPED_TRACE(pageNames[page]);
        pages[page]();
        EXPECT_EQ(AccessibleTree::Nameless(window.get()), QStringList());
    }
    // On the Download page all ten buttons and the list are there to be read.
    const QStringList names = AccessibleTree::InteractiveNames(window.get());
    for (const Named& named : buttons)
        EXPECT_TRUE(names.contains(QLatin1String(named.name))) << named.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Downloads")));
}

// The buttons' state as the user meets it: a list command that is off reads
// as unavailable, the current page's button as checked.
TEST_F(frmMainTest, AccessibleStateFollowsTheButtonsOwnEnabledAndChecked)
{
    const auto window = Loaded();
    AddRow(*window, QStringLiteral("Finished!  1.00MB"));
    const auto state = [&](const char* name) { return AccessibleTree::Of(Button(*window, name))->state(); };
    // The finished row is not chosen yet, so Delete reads as disabled.
    EXPECT_TRUE(state("SpeedBtnDelete").disabled) << "no row chosen yet";
    EXPECT_TRUE(state("BtnDownload").checked);
    EXPECT_FALSE(state("BtnAbout").checked);
    ClickRow(*window, 0);
    EXPECT_FALSE(state("SpeedBtnDelete").disabled);
    // Once the finished row is chosen, Delete comes on while Stop stays off.
    EXPECT_TRUE(state("SpeedBtnStop").disabled) << "a finished row cannot be stopped";

    // Pressed through assistive technology, a page button does what its click does.
    QAccessibleActionInterface* press = AccessibleTree::Of(Button(*window, "BtnAbout"))->actionInterface();
    ASSERT_NE(press, nullptr);
    // The press action of a page button shows its page and checks the button.
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(Child(*window, "FrameAbout")->isVisible());
    EXPECT_TRUE(state("BtnAbout").checked);
}

// Tab reaches the page and window buttons, the list and its commands, each
// showing a focus frame; Space or Enter on a page button switches the page.
TEST_F(frmMainTest, TabReachesThePageButtonsTheListAndItsCommandsAndKeysPressThem)
{
    const auto window = Loaded();
    AddRow(*window, QStringLiteral("Finished!  1.00MB"));
    window->activateWindow();
    // Keyboard focus needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Button(*window, "BtnGUIDE")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Records each widget reached by tabbing, and stops when the focus comes back to one already
    // seen or after 16 steps.
    for (int step = 0; step < 16 && !reached.contains(QApplication::focusWidget()->objectName()); ++step) {
        reached.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* name : {"BtnGUIDE", "BtnDownload", "BtnAbout", "BtnHome", "PictureButton8", "PictureButton9",
                             "listviewDownload", "SpeedBtnStart", "SpeedBtnStop", "SpeedBtnDelete", "SpeedBtnLocation"})
        EXPECT_TRUE(reached.contains(QLatin1String(name)))
            << name << " in " << reached.join(QLatin1Char(' ')).toStdString();

    PictureButton* about = Button(*window, "BtnAbout");
    // The picture of the button before it gets focus, compared with one taken after.
    const QImage unfocused = about->grab().toImage();
    about->setFocus(Qt::TabFocusReason);
    EXPECT_NE(about->grab().toImage(), unfocused) << "the focused button shows it";
    // Space switches to the About page and leaves the focus on the button.
    QTest::keyClick(about, Qt::Key_Space);
    EXPECT_TRUE(Child(*window, "FrameAbout")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), about) << "the keyboard stays where it was";
    PictureButton* download = Button(*window, "BtnDownload");
    download->setFocus(Qt::TabFocusReason);
    // Return opens the Download page, which moves the focus to the list.
    QTest::keyClick(download, Qt::Key_Return);
    EXPECT_TRUE(Child(*window, "frameDownload")->isVisible());
    EXPECT_FALSE(Child(*window, "FrameAbout")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->listviewDownload()) << "the Download page puts it on the list";

    // A page that goes with the focus in it leaves it to the window, not to
    // some control that would then show a focus nobody gave it.
    window->BtnGUIDE_Click();
    EXPECT_EQ(QApplication::focusWidget(), window.get());
    window->BtnDownload_Click();
    EXPECT_EQ(QApplication::focusWidget(), window->listviewDownload());
}

// The list shows how far each running job has come as a bar beneath its
// Status text, in the skin's colours; rows that run nothing have none. With
// STRANDLE_README_SCREENSHOTS set the window is kept as the README's
// picture of the bars (progress-bars.png).
TEST_F(frmMainTest, TheListDrawsABarFilledByTheShareOfEachRunningRow)
{
    const auto window = Loaded();
    struct Row {
        QString status;
        // Eight rows cover finished, failed, downloading, converting and waiting statuses.
        int percent; // -1: no bar
    };
    const Row rows[] {
        {QStringLiteral("Finished!  0.31MB"), -1},
        {QStringLiteral("Failed! The server answered 404 Not Found"), -1},
        {QStringLiteral("Downloading 1.14MB(87%)"), 87},
        {QStringLiteral("Downloading 1.15MB(61%)"), 61},
        {QStringLiteral("Convertting (45%)"), 45},
        {QStringLiteral("Downloading 1.16MB(33%)"), 33},
        {QStringLiteral("Downloading 1.17MB(8%)"), 8},
        {QStringLiteral("Waitting..."), -1},
    };
    for (const Row& row : rows) {
        AddRow(*window, row.status);
        const QString key = window->Downloads().KeyAt(window->Downloads().Count() - 1);
        // The name follows the row count after the add, so the rows read clip1.flv to clip8.flv.
        window->Downloads().SetName(key, QStringLiteral("clip%1.flv").arg(window->Downloads().Count()));
    }
    QTreeView* list = window->listviewDownload();
    // A single picture taken after every row has been added.
    const QImage picture = window->grab().toImage();
    for (int index = 0; index < int(std::size(rows)); ++index) {
        SCOPED_TRACE(rows[index].status.toStdString());
        const QRect cell = list->visualRect(window->Downloads().index(index, DownloadList::Status));
        // BarRect gives the bar in viewport coordinates; translating it by the viewport's offset
        // puts it in the picture's window coordinates.
        const QRect bar = StatusCellDelegate::BarRect(cell).translated(list->viewport()->mapTo(window.get(), QPoint()));
        ASSERT_TRUE(window->rect().contains(bar));
        int filled = 0;
        // Counts the filled pixels, from the left, until the colour changes or the bar ends.
        while (filled < bar.width() && picture.pixelColor(bar.left() + filled, bar.top()) == SkinPalette::Azure)
            ++filled;
        if (rows[index].percent < 0) {
            // A row without a percentage has no fill and no Mist track at its right end.
            EXPECT_EQ(filled, 0);
            EXPECT_NE(picture.pixelColor(bar.right(), bar.top()), SkinPalette::Mist) << "no track either";
        } else {
            // Integer division: for example, a bar 200 pixels wide at 87% fills 174 pixels.
            EXPECT_EQ(filled, bar.width() * rows[index].percent / 100);
            // The right end shows the Mist track, the unfilled part of the bar.
            EXPECT_EQ(picture.pixelColor(bar.right(), bar.top()), SkinPalette::Mist) << "the rest is the track";
        }
    }
    // With the variable set, the grabbed picture is saved as progress-bars.png in that folder,
    // which is created first if needed.
    const QString folder = qEnvironmentVariable("STRANDLE_README_SCREENSHOTS");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/progress-bars.png")));
    }
}

} // namespace

#include "frmMainTest.moc"
