/*
 * Paints three rows, each a grey note beside a new rowless download list. Each list's header is
 * skinned and hooked, then sent mouse events that leave it normal, hot or pressed. A list is
 * built, driven, grabbed into the painter and destroyed within one loop pass, so no header state
 * carries over from one sample to the next.
 */
#include "ListHeaderStates.h"

#include "SheetPainting.h"

#include "ui/header/ModifyListView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include <memory>

namespace {

// The list gets what is left of the section: 600 - 110 = 490 pixels.
constexpr int LabelWidth = 110;
constexpr int ListHeight = 28;

enum class HeaderState { Normal, Hot, Pressed };

struct Sample {
    const char* name;
    HeaderState state;
};

std::unique_ptr<QTreeWidget> DownloadList()
{
    auto list = std::make_unique<QTreeWidget>();
    list->setRootIsDecorated(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Columns stay in place, so a press shows the pressed look and no column being dragged.
    list->header()->setSectionsMovable(false);
    list->setHeaderLabels({QStringLiteral("Name") + QString(15, QLatin1Char(' ')),
                           QStringLiteral("Status") + QString(40, QLatin1Char(' ')), QStringLiteral("Path"),
                           QStringLiteral("URL"), QStringLiteral("OrignalName"), QStringLiteral("ConvertType")});
    // The widths the main window gives them with Qt's default column width.
    const int widths[] {170, 220, 400, 400, 400, 400};
    // Six widths, one for each of the six header labels set above.
    for (int column = 0; column < 6; ++column)
        list->setColumnWidth(column, widths[column]);
    // At 490 pixels only Name (170) and Status (220) fit whole, with 100 pixels of Path after
    // them.
    list->resize(ListHeaderStatesWidth - LabelWidth, ListHeight);
    SkinListHeader(*list, 16116707, 16116707, 16116707, 20);
    SetHeaderTextColor(*list, 13930496);
    SetHeaderHotTextColor(*list, 255);
    HookListHeader(*list);
    return list;
}

// Drives the header as the pointer would: onto Status, then the left button.
void DriveInto(QHeaderView& header, HeaderState state)
{
    if (state == HeaderState::Normal)
        return;
    QWidget* viewport = header.viewport();
    // Forty pixels into column 1 (Status), 10 pixels down. With no horizontal scroll Status starts
    // at 170, so the point is (210, 10).
    const QPointF onStatus(header.sectionViewportPosition(1) + 40, 10);
    // The move is sent in both the hot and the pressed case, so the press lands on a section the
    // pointer is already over, as with a real pointer.
    QMouseEvent move(QEvent::MouseMove, onStatus, viewport->mapToGlobal(onStatus), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event at once, so the header has its state before the caller grabs
    // it.
    QCoreApplication::sendEvent(viewport, &move);
    if (state == HeaderState::Pressed) {
        QMouseEvent press(QEvent::MouseButtonPress, onStatus, viewport->mapToGlobal(onStatus), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // No release follows, so the section is still held down when the list is painted.
        QCoreApplication::sendEvent(viewport, &press);
    }
}

} // namespace

void PaintListHeaderStates(QPainter& painter, QPoint origin)
{
    const Sample samples[] {
        {"No column hot", HeaderState::Normal},
        {"Pointer on Status", HeaderState::Hot},
        {"Status pressed", HeaderState::Pressed},
    };
    // Each sample advances top by 28 + 8 = 36, so the three rows take 108 pixels.
    int top = origin.y();
    for (const Sample& sample : samples) {
        // The note sits 2 pixels lower than the list and is 8 pixels narrower than its column
        // (102), which leaves a gap before the list.
        PaintNote(painter, QPoint(origin.x(), top + 2), LabelWidth - 8, QLatin1String(sample.name));
        const std::unique_ptr<QTreeWidget> list = DownloadList();
        DriveInto(*list->header(), sample.state);
        PaintWidget(painter, QPoint(origin.x() + LabelWidth, top), *list);
        top += ListHeight + 8;
    }
}
