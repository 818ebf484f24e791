/*
 * Holds the real drop-down list under a flat combo. A style sheet keeps its list dropping below
 * the control. showPopup lets the base class open the list, then widens the list's window to the
 * drop width and cuts it to the drop height. Popup finds that window as the one that is not the
 * control's own.
 */
#include "ui/controls/ComboList.h"

#include <QAbstractItemView>
#include <QMouseEvent>

ComboList::ComboList(QWidget* parent)
    : QComboBox(parent)
{
    // Some styles open the list over the control with the current entry on
    // top of it; the flat combo's list always drops below the strip.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                 "QComboBox QAbstractItemView { background: white; color: rgb(116, 116, 120);"
                                 " border: 1px solid rgb(127, 157, 185); selection-color: white;"
                                 " selection-background-color: rgb(0, 144, 212); outline: 0; }"));
}

bool ComboList::IsOpen() const
{
    return view()->isVisible();
}

QWidget* ComboList::Popup() const
{
    return view()->window() == window() ? nullptr : view()->window();
}

void ComboList::showPopup()
{
    const int ownVisibleItems = maxVisibleItems();
    // With a drop height set, the base class sizes the list for every entry (at least one), and
    // the height cap below trims it. The control's own limit is restored at once.
    if (dropHeight_ > 0)
        setMaxVisibleItems(qMax(count(), 1));
    QComboBox::showPopup();
    setMaxVisibleItems(ownVisibleItems);

    QWidget* popup = Popup();
    if (!popup)
        return;
    QSize size = popup->size();
    if (dropWidth_ > size.width())
        size.setWidth(dropWidth_);
    if (dropHeight_ > 0 && size.height() > dropHeight_)
        size.setHeight(dropHeight_);
    if (size != popup->size())
        popup->resize(size);
}

void ComboList::OpenFromPress()
{
    const QPointF inside = QRectF(rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&press);
}
