/*
 * Builds the flat combo from a drop-down list control with a strip laid over it, the strip holding
 * a line edit for the text and a picture for the arrow. A press on the arrow flips the list
 * between open and closed. Activating an entry copies its text and raises Click, and each text
 * change raises Change. The text area's events pass through an event filter that raises the host's
 * events, opens the list from the keyboard and moves the focus mark. LayOut places the parts on
 * each resize and font change.
 */
#include "ui/controls/ComboXP.h"

#include "ui/controls/ComboList.h"
#include "ui/controls/ComboStrip.h"
#include "ui/controls/MouseArgs.h"
#include "ui/controls/PictureBox.h"
#include "ui/controls/Twips.h"
#include "ui/controls/VirtualKey.h"
#include "ui/skin/Skin.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace {

constexpr int MinimumWidth = TwipsToPixels(400);
constexpr int Height = TwipsToPixels(315);
constexpr int ArrowFromRight = TwipsToPixels(285);
constexpr int ListTop = TwipsToPixels(30);
// Kept in twips because LayOut raises the text 15 twips per point above PlainFontPoints before
// converting.
constexpr int TextTopTwips = 60;
constexpr int TextLeft = TwipsToPixels(60);
constexpr int TextNarrower = TwipsToPixels(375);
// The largest font whose text sits at the plain top; larger ones move it up.
constexpr double PlainFontPoints = 8.0;

const QColor LineEnabled(127, 157, 185);  // B99D7F as the system writes it, red lowest
const QColor LineDisabled(192, 192, 192); // C0C0C0

} // namespace

ComboXP::ComboXP(QWidget* parent)
    : ComboXP(Settings {}, parent)
{
}

// list_ is created before strip_, so the strip, a later sibling, is stacked above the list. text_
// and arrow_ are children of the strip.
ComboXP::ComboXP(const Settings& settings, QWidget* parent)
    : QWidget(parent)
    , list_(new ComboList(this))
    , strip_(new ComboStrip(this))
    , text_(new QLineEdit(strip_))
    , arrow_(new PictureBox(strip_))
    , arrows_(Skin::ComboArrow(qApp->devicePixelRatio()))
{
    list_->setObjectName(QStringLiteral("list"));
    strip_->setObjectName(QStringLiteral("strip"));
    text_->setObjectName(QStringLiteral("text"));
    arrow_->setObjectName(QStringLiteral("arrow"));

    setMinimumWidth(MinimumWidth);
    setFixedHeight(Height);
    text_->setFrame(false);
    setFocusProxy(text_);
    list_->setFocusPolicy(Qt::NoFocus);
    strip_->setLine(LineEnabled);
    arrow_->setPicture(arrows_.Normal);
    text_->installEventFilter(this);

    // Any text change, typed or set through setText or Choose, raises Change.
    connect(text_, &QLineEdit::textChanged, this, &ComboXP::Change);
    connect(list_, &QComboBox::activated, this, &ComboXP::Choose);
    connect(arrow_, &PictureBox::MouseDown, this, &ComboXP::ArrowDown);
    connect(arrow_, &PictureBox::MouseMove, this, &ComboXP::ArrowMove);

    if (settings.Font)
        setFont(*settings.Font);
    setBackColor(settings.BackColor);
    if (settings.ForeColor)
        setForeColor(*settings.ForeColor);
    text_->setText(settings.Text);
    // The list is still empty here, so only a negative ListIndex takes effect; setListIndex
    // ignores 0 or more.
    setListIndex(settings.ListIndex);
    setLocked(settings.Locked);
    setMaxLength(settings.MaxLength);
    setToolTipText(settings.ToolTipText);
    fieldName_ = settings.FieldName;
    enabled_ = settings.Enabled;
    comboHeight_ = settings.ComboHeight;
    filename_ = settings.Filename;
    LayOut();
}

QString ComboXP::Text() const
{
    return text_->text();
}

void ComboXP::setText(const QString& New_Text)
{
    text_->setText(New_Text);
}

void ComboXP::setBackColor(const QColor& New_BackColor)
{
    // The same colour fills the strip and the text area's base, so the text area shows no box of
    // its own.
    backColor_ = New_BackColor;
    strip_->setFill(backColor_);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, backColor_);
    text_->setPalette(palette);
}

QColor ComboXP::ForeColor() const
{
    return text_->palette().color(QPalette::Text);
}

void ComboXP::setForeColor(const QColor& New_ForeColor)
{
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Text, New_ForeColor);
    text_->setPalette(palette);
}

int32_t ComboXP::ListIndex() const
{
    return list_->currentIndex();
}

void ComboXP::setListIndex(int32_t New_ListIndex)
{
    if (New_ListIndex >= list_->count())
        return;
    if (New_ListIndex < 0) {
        list_->setCurrentIndex(-1);
        return;
    }
    list_->setCurrentIndex(New_ListIndex);
    Choose(New_ListIndex);
}

void ComboXP::setLocked(bool New_Locked)
{
    locked_ = New_Locked;
    text_->setReadOnly(locked_);
}

void ComboXP::setMaxLength(int32_t New_MaxLength)
{
    maxLength_ = New_MaxLength;
    // 0 or a negative value gives 32767, QLineEdit's default maximum.
    text_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

QString ComboXP::ToolTipText() const
{
    return text_->toolTip();
}

void ComboXP::setToolTipText(const QString& New_ToolTipText)
{
    text_->setToolTip(New_ToolTipText);
}

void ComboXP::setEnabled(bool New_Enabled)
{
    // Only the text area is disabled; the widget and its list control stay enabled. That is why
    // ArrowDown, ArrowMove and OpenListFromKey test the text area's state.
    enabled_ = New_Enabled;
    text_->setEnabled(enabled_);
    arrow_->setPicture(enabled_ ? arrows_.Normal : arrows_.Disabled);
    strip_->setLine(enabled_ ? LineEnabled : LineDisabled);
}

QString ComboXP::List(int32_t Index) const
{
    return list_->itemText(Index);
}

void ComboXP::setList(int32_t Index, const QString& New_List)
{
    list_->setItemText(Index, New_List);
}

int32_t ComboXP::ListCount() const
{
    return list_->count();
}

int32_t ComboXP::SelStart() const
{
    // With no selection, the start is the cursor position and SelLength gives 0.
    return text_->hasSelectedText() ? text_->selectionStart() : text_->cursorPosition();
}

int32_t ComboXP::SelLength() const
{
    return text_->hasSelectedText() ? text_->selectionLength() : 0;
}

void ComboXP::AddItem(const QString& Item)
{
    list_->addItem(Item);
}

void ComboXP::AddItem(const QString& Item, int32_t Index)
{
    if (Index < 0)
        list_->addItem(Item);
    else
        list_->insertItem(Index, Item);
}

void ComboXP::RemoveItem(int32_t Index)
{
    list_->removeItem(Index);
}

void ComboXP::Clear()
{
    list_->clear();
}

void ComboXP::ResetPic()
{
    arrow_->setPicture(arrows_.Normal);
}

void ComboXP::SetComboWH(ComboList& ComBox, int32_t NewWidthPixel, int32_t NewHeightPixel)
{
    ComBox.setDropWidth(NewWidthPixel);
    ComBox.setDropHeight(NewHeightPixel);
}

void ComboXP::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void ComboXP::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        LayOut();
    QWidget::changeEvent(event);
}

void ComboXP::LayOut()
{
    const int width = this->width();
    strip_->setGeometry(0, 0, width, Height);
    // The list lies exactly under the strip: its list then opens right below
    // the strip, and a press on the arrow while the list is open only closes
    // it (the open list does not pass on a press that falls on its control).
    list_->setGeometry(0, ListTop, width, Height - ListTop);
    const QSize arrowSize = arrows_.Normal.deviceIndependentSize().toSize();
    // The arrow sits ArrowFromRight from the right edge and one pixel down, inside the strip's
    // border, at its picture's device-independent size.
    arrow_->setGeometry(width - ArrowFromRight, 1, arrowSize.width(), arrowSize.height());

    const double points = QFontInfo(font()).pointSizeF();
    // Example: a 10-point font is 2 points above PlainFontPoints, so top is TwipsToPixels(60 -
    // 30); 9.4 points rounds to 1 and gives TwipsToPixels(45); 8 points or less keeps
    // TwipsToPixels(60).
    const int pointsAbove = points > PlainFontPoints ? static_cast<int>(std::lround(points - PlainFontPoints)) : 0;
    const int top = TwipsToPixels(TextTopTwips - 15 * pointsAbove);
    // TextNarrower leaves room for the arrow at the right; the height is one line of the font plus
    // 2 pixels.
    text_->setGeometry(TextLeft, top, width - TextNarrower, QFontMetrics(font()).height() + 2);
}

void ComboXP::ArrowDown()
{
    // A disabled control shows a disabled arrow; it does not open its list either.
    if (!text_->isEnabled())
        return;
    arrow_->setPicture(arrows_.Down);
    FitList();
    if (list_->IsOpen())
        list_->hidePopup();
    else
        list_->OpenFromPress();

    // processEvents runs pending events, such as the repaint with the pressed picture, before the
    // picture goes back to normal. A handler run meanwhile may delete this control, and the
    // QPointer detects that.
    const QPointer<ComboXP> alive(this);
    QCoreApplication::processEvents();
    if (!alive)
        return;
    ResetPic();
    list_->setFocus();
}

// The keyboard's arrow press: Alt+Down or F4 opens the list, as in any drop-down.
bool ComboXP::OpensList(const QKeyEvent& key)
{
    // The keypad flag is masked so that a Down key reported with it still counts.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Down && modifiers == Qt::AltModifier)
        || (key.key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
}

// The list opens as from the arrow, but the focus stays in the text area,
// which the list gives back to when it closes.
void ComboXP::OpenListFromKey()
{
    if (!text_->isEnabled() || list_->IsOpen())
        return;
    FitList();
    list_->OpenFromPress();
}

// ComboHeight, when set, is the most the open list takes.
void ComboXP::FitList()
{
    // The width given only widens an open list narrower than the control. A ComboHeight of 0 or
    // less leaves the last sizes in place.
    if (comboHeight_ > 0)
        SetComboWH(*list_, width(), comboHeight_);
}

void ComboXP::ArrowMove(QMouseEvent* event)
{
    if (!text_->isEnabled())
        return;
    // The cache key shows whether the hover picture is already up, so it is set once and not on
    // every move.
    if (arrow_->Picture().cacheKey() != arrows_.Hover.cacheKey())
        arrow_->setPicture(arrows_.Hover);
    const QPointF at = event->position();
    emit MouseMove(MouseButtonArg(event->buttons()), ShiftArg(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void ComboXP::Choose(int index)
{
    // Setting a new text raises Change through textChanged, so Change comes before Click.
    text_->setText(list_->itemText(index));
    emit Click();
}

void ComboXP::setAccessibleLabel(const QString& name)
{
    setAccessibleName(name);
    text_->setAccessibleName(name);
    list_->setAccessibleName(name);
}

bool ComboXP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_)
        return TextAreaEvent(event);
    return QWidget::eventFilter(watched, event);
}

bool ComboXP::TextAreaEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        strip_->setFocusMark(event->type() == QEvent::FocusIn);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // KeyDown is raised for every press, the list-opening keys included.
        emit KeyDown(VirtualKeyCode(*key), ShiftArg(key->modifiers()));
        if (OpensList(*key)) {
            OpenListFromKey();
            // Returning true keeps the text area from also acting on Alt+Down or F4.
            return true;
        }
        // A key with a character code also raises KeyPress and, unless Locked, Change. This Change
        // comes in addition to the one textChanged raises.
        if (const int16_t ascii = KeyAsciiCode(*key)) {
            emit KeyPress(ascii);
            if (!locked_)
                emit Change();
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        emit KeyUp(VirtualKeyCode(*key), ShiftArg(key->modifiers()));
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position();
        emit MouseDown(MouseButtonArg(mouse->button()), ShiftArg(mouse->modifiers()), static_cast<float>(at.x()),
                       static_cast<float>(at.y()));
        break;
    }
    case QEvent::MouseButtonRelease:
        // Left clicks in non-empty text alternate: the first selects all, the next clears the
        // selection, the third selects all again. Clicks in empty text leave the alternation as it
        // is.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !text_->text().isEmpty()) {
            if (selectOnClick_)
                text_->selectAll();
            else
                text_->deselect();
            selectOnClick_ = !selectOnClick_;
        }
        break;
    default:
        break;
    }
    return false;
}
