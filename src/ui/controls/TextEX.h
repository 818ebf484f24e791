#pragma once

#include <QColor>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;

// The flat one-line text box of the job window: a borderless text area drawn
// inside a rectangle whose line colour, line width and fill the host chooses.
// A control lower than 12 pixels is made 19 high; the text area keeps 3
// pixels of the rectangle's fill on every side. While the text area has the
// keyboard focus the rectangle's line is drawn in the skin's highlight blue,
// at least two pixels wide.
class TextEX : public QFrame {
    Q_OBJECT

public:
    // The values a host window creates the control with; the colours default
    // to the system's window colour (line), button face (fill) and button
    // text (text).
    struct Settings {
        QColor LineColor = QGuiApplication::palette().color(QPalette::Base);
        QString Text = QStringLiteral("Text1");
        QColor BackColor = QGuiApplication::palette().color(QPalette::Button);
        QColor ForeColor = QGuiApplication::palette().color(QPalette::ButtonText);
        int32_t BorderWidth = 1;
        bool Locked = false;
        int32_t MaxLength = 0;
        int32_t SelStart = 0;
        QString SelText;
        int32_t SelLength = 0;
        QString PasswordChar;
        bool FontBold = false;
        bool FontItalic = false;
        QString FontName = QStringLiteral("arial");
        double FontSize = 8;
        bool FontStrikethru = false;
        bool FontUnderline = false;
        // When present it replaces the six font values above.
        std::optional<QFont> Font;
        // 0 left, 1 right, 2 centred.
        int32_t Alignment = 0;
        // 0 none, 1 a single line round the control.
        int32_t BorderStyle = 0;
    };

    explicit TextEX(QWidget* parent = nullptr);
    explicit TextEX(const Settings& settings, QWidget* parent = nullptr);

    const QColor& LineColor() const { return lineColor_; }
    void setLineColor(const QColor& New_LineColor);
    QString Text() const;
    void setText(const QString& New_Text);
    const QColor& BackColor() const { return backColor_; }
    void setBackColor(const QColor& New_BackColor);
    QColor ForeColor() const;
    void setForeColor(const QColor& New_ForeColor);
    int32_t BorderWidth() const { return borderWidth_; }
    // Widths above 5 become 5. Also moves the text area clear of the line,
    // until the next resize lays it out again.
    void setBorderWidth(int32_t New_BorderWidth);
    bool Locked() const;
    void setLocked(bool New_Locked);
    int32_t MaxLength() const { return maxLength_; }
    void setMaxLength(int32_t New_MaxLength);
    int32_t SelStart() const;
    void setSelStart(int32_t New_SelStart);
    QString SelText() const;
    void setSelText(const QString& New_SelText);
    int32_t SelLength() const;
    void setSelLength(int32_t New_SelLength);
    const QString& PasswordChar() const { return passwordChar_; }
    void setPasswordChar(const QString& New_PasswordChar);
    bool FontBold() const { return font().bold(); }
    void setFontBold(bool New_FontBold);
    bool FontItalic() const { return font().italic(); }
    void setFontItalic(bool New_FontItalic);
    QString FontName() const { return font().family(); }
    void setFontName(const QString& New_FontName);
    double FontSize() const { return font().pointSizeF(); }
    void setFontSize(double New_FontSize);
    bool FontStrikethru() const { return font().strikeOut(); }
    void setFontStrikethru(bool New_FontStrikethru);
    bool FontUnderline() const { return font().underline(); }
    void setFontUnderline(bool New_FontUnderline);
    // The font is the widget's own (setFont); the text area takes it.
    QFont Font() const { return font(); }
    int32_t Alignment() const { return alignment_; }
    void setAlignment(int32_t New_Alignment);
    int32_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int32_t New_BorderStyle);

    void Refresh() { update(); }

    // The name assistive technology reads for the control (its label's).
    void setAccessibleLabel(const QString& name);

signals:
    void Click();
    void DblClick();
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOut();
    void SetFontPart(const std::function<void(QFont&)>& change);

    QLineEdit* text_;
    QColor lineColor_;
    QColor backColor_;
    int32_t borderWidth_ = 1;
    int32_t maxLength_ = 0;
    QString passwordChar_;
    int32_t alignment_ = 0;
    int32_t borderStyle_ = 0;
    // Set from a double click in the text area until the release that ends it.
    bool endingDoubleClick_ = false;
};
