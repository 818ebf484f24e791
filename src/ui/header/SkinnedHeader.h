#pragma once

#include "ui/header/ListHeaderSkin.h"

#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QPointer>

#include <cstdint>

class QFontMetrics;

// The download list's column header, painted from the skin strip: the column
// under the pointer is drawn hot (its own fill and edges, text in
// TextResalteColor), pressed while the left button is held, and every other
// column in TextNormalColor with the normal edges over the background. Texts
// too wide for their column end in "...". The header is as high as the skin.
class SkinnedHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit SkinnedHeader(QWidget* parent = nullptr);

    const QImage& Skin() const { return skin_; }
    void setSkin(const QImage& New_Skin);
    // The skin's height in pixels, and so the header's; 0 without a skin.
    int32_t SkinHeight() const { return skin_.height(); }

    const QColor& TextNormalColor() const { return textNormalColor_; }
    void setTextNormalColor(const QColor& New_TextNormalColor);
    const QColor& TextResalteColor() const { return textResalteColor_; }
    void setTextResalteColor(const QColor& New_TextResalteColor);

    // The logical index of the hot column, -1 for none.
    int32_t Indice() const { return indice_; }
    void setIndice(int32_t New_Indice);
    // 1 while the left button is held on the header, else 0.
    int32_t MouseDownd() const { return mouseDownd_; }

    // The header this one stands in for on the list, put back when the skin
    // is taken off.
    QHeaderView* PrevHeader() const { return prevHeader_; }
    void setPrevHeader(QHeaderView* New_PrevHeader) { prevHeader_ = New_PrevHeader; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void PaintColumn(QPainter& painter, const QFontMetrics& metrics, int logical) const;
    int TextX(int logical, int left, int right, int textWidth) const;
    // Stretches one pixel column of the skin over target.
    void DrawStrip(QPainter& painter, SkinColumn column, const QRect& target) const;
    // The column under pos (viewport coordinates), -1 when pos is off the header.
    int ColumnAt(const QPoint& pos) const;
    void TrackLeftButton(const QMouseEvent& event);

    QImage skin_;
    QColor textNormalColor_;
    QColor textResalteColor_;
    int32_t indice_ = -1;
    int32_t mouseDownd_ = 0;
    QPointer<QHeaderView> prevHeader_;
};

// The face header texts are drawn in: the default face, normal weight, with
// a line 14 pixels high.
QFont HeaderTextFont();
