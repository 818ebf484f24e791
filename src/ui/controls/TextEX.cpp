/*
 * Builds the flat text box from a frameless QLineEdit child placed inside a painted rectangle. The
 * constructor feeds each Settings value through the public setters, and LayOut places the edit,
 * again after each resize and border style change. The font is set on the frame and the edit
 * inherits it, and an event filter on the edit turns its focus changes into repaints and its
 * releases and double clicks into Click and DblClick.
 */
#include "ui/controls/TextEX.h"

#include "ui/controls/Twips.h"
#include "ui/skin/SkinPalette.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int LowestHeight = TwipsToPixels(180);
constexpr int RaisedHeight = TwipsToPixels(290);
constexpr int TextInset = TwipsToPixels(40);
constexpr int TextNarrower = TwipsToPixels(90);
constexpr int WidestLine = 5;
constexpr int FocusLineWidth = 2;

} // namespace

TextEX::TextEX(QWidget* parent)
    : TextEX(Settings {}, parent)
{
}

TextEX::TextEX(const Settings& settings, QWidget* parent)
    : QFrame(parent)
    , text_(new QLineEdit(this))
{
    text_->setObjectName(QStringLiteral("text"));
    text_->setFrame(false);
    // Focus given to the frame, by Tab or setFocus, goes on to the edit, which is the widget
    // paintEvent checks for the highlight.
    setFocusProxy(text_);
    text_->installEventFilter(this);
    connect(text_, &QLineEdit::textChanged, this, &TextEX::Change);

    setLineColor(settings.LineColor);
    text_->setText(settings.Text);
    setBackColor(settings.BackColor);
    setForeColor(settings.ForeColor);
    // Its placement of the edit lasts only until setBorderStyle below lays it out again.
    setBorderWidth(settings.BorderWidth);
    setLocked(settings.Locked);
    setMaxLength(settings.MaxLength);
    // Text is set first so these act on it: SelText is inserted at SelStart with nothing selected,
    // and SelLength then selects from the cursor, which now sits after the inserted text.
    setSelStart(settings.SelStart);
    setSelText(settings.SelText);
    setSelLength(settings.SelLength);
    setPasswordChar(settings.PasswordChar);
    QFont font;
    font.setBold(settings.FontBold);
    font.setItalic(settings.FontItalic);
    font.setFamily(settings.FontName);
    font.setPointSizeF(settings.FontSize);
    font.setStrikeOut(settings.FontStrikethru);
    font.setUnderline(settings.FontUnderline);
    setFont(settings.Font.value_or(font));
    setAlignment(settings.Alignment);
    setBorderStyle(settings.BorderStyle);
    LayOut();
}

void TextEX::setLineColor(const QColor& New_LineColor)
{
    lineColor_ = New_LineColor;
    update();
}

QString TextEX::Text() const
{
    return text_->text();
}

void TextEX::setText(const QString& New_Text)
{
    text_->setText(New_Text);
}

void TextEX::setBackColor(const QColor& New_BackColor)
{
    backColor_ = New_BackColor;
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, backColor_);
    text_->setPalette(palette);
    update();
}

QColor TextEX::ForeColor() const
{
    return text_->palette().color(QPalette::Text);
}

void TextEX::setForeColor(const QColor& New_ForeColor)
{
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Text, New_ForeColor);
    text_->setPalette(palette);
}

void TextEX::setBorderWidth(int32_t New_BorderWidth)
{
    borderWidth_ = std::clamp(New_BorderWidth, 0, WidestLine);
    // The edit's left edge moves 10w + 60 twips in and its width shrinks by three times that, so
    // width 2 gives 80 twips in and 240 narrower; its top and height stay as they are.
    const int leftTwips = 10 * borderWidth_ + 60;
    const QRect inner = contentsRect();
    text_->setGeometry(inner.x() + TwipsToPixels(leftTwips), text_->y(),
                       inner.width() - TwipsToPixels(3 * leftTwips), text_->height());
    update();
}

bool TextEX::Locked() const
{
    return text_->isReadOnly();
}

void TextEX::setLocked(bool New_Locked)
{
    text_->setReadOnly(New_Locked);
}

void TextEX::setMaxLength(int32_t New_MaxLength)
{
    maxLength_ = New_MaxLength;
    // 0 or less means no limit of the host's own and is handed to the edit as 32767; MaxLength
    // still reports the stored value.
    text_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

int32_t TextEX::SelStart() const
{
    return text_->hasSelectedText() ? text_->selectionStart() : text_->cursorPosition();
}

void TextEX::setSelStart(int32_t New_SelStart)
{
    text_->setCursorPosition(New_SelStart);
}

QString TextEX::SelText() const
{
    return text_->selectedText();
}

void TextEX::setSelText(const QString& New_SelText)
{
    text_->insert(New_SelText);
}

int32_t TextEX::SelLength() const
{
    return text_->hasSelectedText() ? text_->selectionLength() : 0;
}

void TextEX::setSelLength(int32_t New_SelLength)
{
    // Selects forward from SelStart, which is the start of any selection already present, so a new
    // length re-measures from there; 0 or less collapses to a caret.
    const int start = SelStart();
    if (New_SelLength > 0)
        text_->setSelection(start, New_SelLength);
    else
        text_->setCursorPosition(start);
}

void TextEX::setPasswordChar(const QString& New_PasswordChar)
{
    // Only the first character counts; an empty string returns to plain echo.
    passwordChar_ = New_PasswordChar.left(1);
    if (passwordChar_.isEmpty()) {
        text_->setEchoMode(QLineEdit::Normal);
        text_->setStyleSheet(QString());
        return;
    }
    text_->setEchoMode(QLineEdit::Password);
    // The style sheet takes the character's UTF-16 code as a number, so '*' gives 42.
    text_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                             .arg(passwordChar_.at(0).unicode()));
}

void TextEX::SetFontPart(const std::function<void(QFont&)>& change)
{
    // Each font setter copies the whole current font, changes one part and sets it back, so the
    // other parts are kept.
    QFont font = this->font();
    change(font);
    setFont(font);
}

void TextEX::setFontBold(bool New_FontBold)
{
    SetFontPart([&](QFont& font) { font.setBold(New_FontBold); });
}

void TextEX::setFontItalic(bool New_FontItalic)
{
    SetFontPart([&](QFont& font) { font.setItalic(New_FontItalic); });
}

void TextEX::setFontName(const QString& New_FontName)
{
    SetFontPart([&](QFont& font) { font.setFamily(New_FontName); });
}

void TextEX::setFontSize(double New_FontSize)
{
    SetFontPart([&](QFont& font) { font.setPointSizeF(New_FontSize); });
}

void TextEX::setFontStrikethru(bool New_FontStrikethru)
{
    SetFontPart([&](QFont& font) { font.setStrikeOut(New_FontStrikethru); });
}

void TextEX::setFontUnderline(bool New_FontUnderline)
{
    SetFontPart([&](QFont& font) { font.setUnderline(New_FontUnderline); });
}

void TextEX::setAlignment(int32_t New_Alignment)
{
    alignment_ = New_Alignment;
    switch (alignment_) {
    case 1:
        text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 2:
        text_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
}

void TextEX::setBorderStyle(int32_t New_BorderStyle)
{
    borderStyle_ = New_BorderStyle;
    if (borderStyle_ == 1)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        setFrameStyle(QFrame::NoFrame);
    LayOut();
}

void TextEX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inner = contentsRect();
    const bool focused = text_->hasFocus();
    // Focus widens a line of 0 or 1 to 2; wider lines keep their width but take the highlight
    // colour.
    const int line = focused ? std::max(borderWidth_, FocusLineWidth) : borderWidth_;
    // The line is the contents rect filled in its colour and then covered by the fill inset by the
    // line width; a 1-pixel line on a 100 by 19 box leaves a 98 by 17 fill.
    painter.fillRect(inner, focused ? SkinPalette::Azure : lineColor_);
    painter.fillRect(inner.adjusted(line, line, -line, -line), backColor_);
    drawFrame(&painter);
}

// The text area is laid out here even after raising the height: on a hidden
// window that resize sends no event of its own (the one pending for the show
// is the one being handled).
void TextEX::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Anything below the lowest height jumps to the raised height, not to the lowest.
    if (height() < LowestHeight)
        resize(width(), RaisedHeight);
    LayOut();
}

void TextEX::LayOut()
{
    const QRect inner = contentsRect();
    text_->setGeometry(inner.x() + TextInset, inner.y() + TextInset, inner.width() - TextNarrower,
                       inner.height() - TextNarrower);
}

void TextEX::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DblClick();
}

void TextEX::setAccessibleLabel(const QString& name)
{
    setAccessibleName(name);
    // Both the frame and the edit carry the name, since focus, and with it assistive technology,
    // lands on the edit.
    text_->setAccessibleName(name);
}

// A double click gives Click for its first press and DblClick for its
// second; the release that ends it gives no second Click.
bool TextEX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        else if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release ending a left double click raises no Click; the flag is cleared
            // afterwards so the next release clicks again.
            if (!endingDoubleClick_)
                emit Click();
            endingDoubleClick_ = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A right or middle double click still raises DblClick but leaves the flag clear.
            endingDoubleClick_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            emit DblClick();
        }
    }
    return QFrame::eventFilter(watched, event);
}
