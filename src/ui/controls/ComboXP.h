#pragma once

#include "convert/ListControl.h"
#include "ui/skin/ButtonPictures.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class ComboList;
class ComboStrip;
class PictureBox;
class QKeyEvent;
class QLineEdit;

// The flat drop-down list of the job window: a white strip with a thin border,
// the current text at the left and a small arrow picture at the right, laid
// over an ordinary drop-down list control whose list opens below the strip
// when the arrow is pressed. The control is always 21 pixels high and at
// least 27 wide. The converter fills it as a ListControl.
//
// Enabled is the control's own state (see PictureButton). Set false, it
// disables the text area, greys the arrow and the border, and the arrow no
// longer opens the list. A control made with no settings records Enabled
// false but, as when loaded from a host that stored none, looks and works
// enabled until Enabled is set.
//
// The text area is the control's keyboard face: Tab reaches it (the list
// control under the strip is left out of the Tab chain), the border turns to
// the highlight blue while it has the focus, and assistive technology reads
// the control, its text area and its list under the name the host gives.
// Alt+Down or F4 in the text area opens the list.
class ComboXP : public QWidget, public ListControl {
    Q_OBJECT

public:
    // The values a host window creates the control with.
    struct Settings {
        QString Text;
        QColor BackColor {Qt::white};
        // Empty: the system's window-text colour.
        std::optional<QColor> ForeColor;
        // Empty: the host's font.
        std::optional<QFont> Font;
        int32_t ListIndex = -1;
        bool Locked = false;
        int32_t MaxLength = 0;
        QString ToolTipText;
        QString FieldName;
        bool Enabled = false;
        int32_t ComboHeight = 388;
        QString Filename;
    };

    explicit ComboXP(QWidget* parent = nullptr);
    explicit ComboXP(const Settings& settings, QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& New_Text);
    const QColor& BackColor() const { return backColor_; }
    void setBackColor(const QColor& New_BackColor);
    QColor ForeColor() const;
    void setForeColor(const QColor& New_ForeColor);
    // The font is the widget's own (setFont); changing it lays the control out again.
    QFont Font() const { return font(); }
    int32_t ListIndex() const;
    // An existing entry is chosen as from the open list (Change, then Click);
    // -1 leaves no entry selected and the text as it is; an index past the
    // last entry is ignored.
    void setListIndex(int32_t New_ListIndex);
    bool Locked() const { return locked_; }
    void setLocked(bool New_Locked);
    int32_t MaxLength() const { return maxLength_; }
    void setMaxLength(int32_t New_MaxLength);
    QString ToolTipText() const;
    void setToolTipText(const QString& New_ToolTipText);
    const QString& FieldName() const { return fieldName_; }
    void setFieldName(const QString& New_FieldName) { fieldName_ = New_FieldName; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool New_Enabled);
    int32_t ComboHeight() const { return comboHeight_; }
    void setComboHeight(int32_t New_ComboHeight) { comboHeight_ = New_ComboHeight; }
    const QString& Filename() const { return filename_; }
    void setFilename(const QString& New_Filename) { filename_ = New_Filename; }

    QString List(int32_t Index) const;
    void setList(int32_t Index, const QString& New_List);
    int32_t ListCount() const;
    int32_t SelStart() const;
    int32_t SelLength() const;

    // Adds an entry at the end, or before the entry at Index.
    void AddItem(const QString& Item) override;
    void AddItem(const QString& Item, int32_t Index);
    void RemoveItem(int32_t Index);
    // Empties the list; the text stays as it is.
    void Clear() override;
    void ResetPic();
    void SetComboWH(ComboList& ComBox, int32_t NewWidthPixel, int32_t NewHeightPixel);

    // The name assistive technology reads for the control (its label's).
    void setAccessibleLabel(const QString& name);

signals:
    void Click();
    void Change();
    void MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void KeyPress(int16_t KeyAscii);
    void KeyDown(int16_t KeyCode, int16_t Shift);
    void KeyUp(int16_t KeyCode, int16_t Shift);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOut();
    void ArrowDown();
    void ArrowMove(QMouseEvent* event);
    static bool OpensList(const QKeyEvent& key);
    void OpenListFromKey();
    void FitList();
    void Choose(int index);
    bool TextAreaEvent(QEvent* event);

    ComboList* list_;
    ComboStrip* strip_;
    QLineEdit* text_;
    PictureBox* arrow_;
    ButtonPictures arrows_;

    QColor backColor_ {Qt::white};
    bool locked_ = false;
    int32_t maxLength_ = 0;
    QString fieldName_;
    bool enabled_ = false;
    int32_t comboHeight_ = 388;
    QString filename_;
    // Clicking into the text alternately selects all of it and removes the selection.
    bool selectOnClick_ = true;
};
