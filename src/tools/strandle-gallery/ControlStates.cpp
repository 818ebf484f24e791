/*
 * Draws sample controls under three headings: rows of combo boxes, rows of text boxes, and frames
 * placed on a window dressed in the main background. Each row pairs a name with a function that
 * builds its control inside a fresh white host widget. PaintRows paints that host and moves down
 * the sheet. PaintControlStates chains the sections by using each section's end as the position of
 * the next heading.
 */
#include "ControlStates.h"

#include "PictureWindow.h"
#include "SheetPainting.h"

#include "ui/controls/ComboXP.h"
#include "ui/controls/FrameEX.h"
#include "ui/controls/PictureBox.h"
#include "ui/controls/TextEX.h"
#include "ui/controls/WindowLabel.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinPalette.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

namespace {

constexpr int LabelWidth = 200;
constexpr int ControlWidth = 300;

// One named sample; make adds the control to the host it is given, which becomes its parent.
struct Row {
    QString name;
    std::function<void(QWidget& host)> make;
};

// Paints each row's control on a white strip, with its name on the left.
int PaintRows(QPainter& painter, QPoint origin, int rowHeight, const std::vector<Row>& rows)
{
    int top = origin.y();
    for (const Row& row : rows) {
        // The note sits (rowHeight - 16) / 2 below the row's top, which is 7 for a 30-high row.
        PaintNote(painter, QPoint(origin.x(), top + (rowHeight - 16) / 2), LabelWidth - 8, row.name);
        QWidget host;
        // Controls start 8 pixels in, so the 16 extra pixels of width leave 8 on each side of a
        // ControlWidth control.
        host.resize(ControlWidth + 16, rowHeight);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        row.make(host);
        PaintWidget(painter, QPoint(origin.x() + LabelWidth, top), host);
        // Rows are 2 apart, and the value returned is just past the last gap: five 30-high rows
        // starting at y return y + 160.
        top += rowHeight + 2;
    }
    return top;
}

ComboXP* JobCombo(QWidget& host, const QString& text)
{
    ComboXP::Settings settings;
    settings.Enabled = true;
    settings.Locked = true;
    // Every combo row starts from this locked, enabled setup, and each row changes one thing after
    // construction.
    settings.Font = Tahoma();
    settings.ForeColor = SkinPalette::TextGrey;
    settings.Text = text;
    auto* combo = new ComboXP(settings, &host);
    // The combo is centred vertically in the host: (30 - 21) / 2 = 4 in a combo row.
    combo->setGeometry(8, (host.height() - 21) / 2, ControlWidth, 21);
    return combo;
}

void HoverArrow(ComboXP& combo)
{
    // Finds the arrow by its object name and gives it a pointer move at its centre, the same way
    // ButtonStates does.
    auto* arrow = combo.findChild<PictureBox*>(QStringLiteral("arrow"));
    const QPointF inside(arrow->width() / 2.0, arrow->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, inside, arrow->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arrow, &move);
}

std::vector<Row> ComboRows()
{
    const QString format = QStringLiteral("Original Format(No Conversion)(*.flv)");
    return {
        {QStringLiteral("Enabled, typing locked, Tahoma 9"), [=](QWidget& host) { JobCombo(host, format); }},
        {QStringLiteral("Pointer over the arrow"), [=](QWidget& host) { HoverArrow(*JobCombo(host, format)); }},
        {QStringLiteral("Enabled set false"), [=](QWidget& host) { JobCombo(host, format)->setEnabled(false); }},
        {QStringLiteral("Font 8 pt: text 1 px lower"),
         [=](QWidget& host) {
             ComboXP* combo = JobCombo(host, format);
             combo->setFont(QFont(QStringLiteral("Tahoma"), 8));
         }},
        {QStringLiteral("300 twips wide: widened to 400"),
         [](QWidget& host) { JobCombo(host, QStringLiteral("mp4"))->resize(20, 21); }},
    };
}

// height is only the geometry the box is given, centred like the combo: (34 - 23) / 2 = 5 in a
// text row.
TextEX* NameBox(QWidget& host, const TextEX::Settings& settings, int height = 23)
{
    auto* box = new TextEX(settings, &host);
    box->setGeometry(8, (host.height() - height) / 2, ControlWidth, height);
    return box;
}

TextEX::Settings JobNameBox()
{
    // The shared base for most text rows; rows copy it and change one setting.
    TextEX::Settings settings;
    settings.Font = Tahoma();
    settings.LineColor = SkinPalette::BorderBlue;
    settings.BackColor = Qt::white;
    settings.ForeColor = SkinPalette::QuietGrey;
    settings.Text = QStringLiteral("holiday_clip");
    return settings;
}

std::vector<Row> TextRows()
{
    return {
        {QStringLiteral("Job window's name box"), [](QWidget& host) { NameBox(host, JobNameBox()); }},
        {QStringLiteral("No settings: Text1, Arial 8"), [](QWidget& host) { NameBox(host, TextEX::Settings {}); }},
        {QStringLiteral("BorderWidth 9: line 5 wide"),
         [](QWidget& host) { NameBox(host, JobNameBox(), 27)->setBorderWidth(9); }},
        {QStringLiteral("150 twips high: made 290"), [](QWidget& host) { NameBox(host, JobNameBox(), 10); }},
        {QStringLiteral("Single border, centred"),
         [](QWidget& host) {
             TextEX::Settings settings = JobNameBox();
             settings.BorderStyle = 1;
             settings.Alignment = 2;
             NameBox(host, settings);
         }},
        {QStringLiteral("PasswordChar *"),
         [](QWidget& host) {
             TextEX::Settings settings = JobNameBox();
             settings.PasswordChar = QStringLiteral("*");
             NameBox(host, settings);
         }},
    };
}

struct FrameSample {
    QString name;
    FrameEX::Settings settings;
};

void PaintFrames(QPainter& painter, QPoint origin, qreal devicePixelRatio)
{
    // Each setting builds on an earlier one. thick adds a 4-wide ink border to plain, borderless
    // and transparent each add one flag, and transparentEdged is plain with only TransParent set.
    FrameEX::Settings plain;
    plain.BackColor = Qt::white;
    FrameEX::Settings thick = plain;
    thick.BorderNess = 4;
    thick.BorderColor = SkinPalette::Ink;
    FrameEX::Settings borderless = thick;
    borderless.BorderLess = true;
    FrameEX::Settings transparent = borderless;
    transparent.TransParent = true;
    FrameEX::Settings transparentEdged = plain;
    transparentEdged.TransParent = true;
    const FrameSample samples[] {
        {QStringLiteral("BorderNess 1"), plain},
        {QStringLiteral("BorderNess 4"), thick},
        {QStringLiteral("BorderLess"), borderless},
        {QStringLiteral("TransParent"), transparent},
        {QStringLiteral("TransParent+edge"), transparentEdged},
    };

    // The frames stand on a window dressed in the main window's picture.
    // The frames stand across the edge of the title band of a window dressed
    // in the main window's picture.
    PictureWindow window(Skin::MainBackground(devicePixelRatio));
    // The window is 150 high and the frames span 46 to 134, so the names drawn at 154 fall just
    // below the window.
    window.resize(ControlStatesWidth, 150);
    int left = 8;
    for (const FrameSample& sample : samples) {
        auto* frame = new FrameEX(sample.settings, &window);
        frame->setGeometry(left, 46, 92, 88);
        auto* label = new QLabel(QStringLiteral("Label"), frame);
        label->setGeometry(10, 8, 72, 20);
        label->setAlignment(Qt::AlignCenter);
        PaintNote(painter, origin + QPoint(left, 154), 116, sample.name);
        // Frames are 92 wide with 10 between them; the fifth starts at 416 and ends at 508, inside
        // the 520-wide window.
        left += 102;
    }
    PaintWidget(painter, origin, window);
}

} // namespace

void PaintControlStates(QPainter& painter, QPoint origin, qreal devicePixelRatio)
{
    PaintHeading(painter, origin, QStringLiteral("ComboXP"));
    // Each later heading sits 14 below the previous section's end, and its rows start 24 below the
    // heading.
    int top = PaintRows(painter, origin + QPoint(0, 24), 30, ComboRows());
    PaintHeading(painter, QPoint(origin.x(), top + 14), QStringLiteral("TextEX"));
    top = PaintRows(painter, QPoint(origin.x(), top + 38), 34, TextRows());
    PaintHeading(painter, QPoint(origin.x(), top + 14), QStringLiteral("FrameEX on the main window's picture"));
    PaintFrames(painter, QPoint(origin.x(), top + 38), devicePixelRatio);
}
