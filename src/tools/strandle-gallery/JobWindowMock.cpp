#include "JobWindowMock.h"

#include "ButtonStates.h"
#include "SkinPlaces.h"

#include "ui/controls/ComboXP.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/TextEX.h"
#include "ui/skin/SkinPalette.h"

#include <QLabel>

namespace {

// The label is not kept here: parenting it to parent hands it to Qt's ownership. Its colour goes
// into the palette's WindowText role, the role QLabel paints its text with.
QLabel* Label(QWidget* parent, const QString& text, const QRect& place, const QColor& colour, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    QFont font = JobWindowFont();
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Entries are added in the given order and index 0 is then chosen, so the first entry is the one
// shown.
ComboXP* Combo(QWidget* parent, const QRect& place, const QStringList& entries)
{
    ComboXP::Settings settings;
    settings.Enabled = true;
    settings.Locked = true;
    settings.Font = JobWindowFont();
    settings.ForeColor = SkinPalette::TextGrey;
    auto* combo = new ComboXP(settings, parent);
    combo->setGeometry(place);
    for (const QString& entry : entries)
        combo->AddItem(entry);
    combo->setListIndex(0);
    return combo;
}

} // namespace

QFont JobWindowFont()
{
    return QFont(QStringLiteral("Tahoma"), 9);
}

std::unique_ptr<PictureWindow> JobWindowMock(qreal devicePixelRatio)
{
    // The window takes its size from this picture, so every rectangle below is in
    // device-independent pixels of the background.
    auto window = std::make_unique<PictureWindow>(Skin::JobBackground(devicePixelRatio));
    QWidget* host = window.get();
    Label(host, QStringLiteral("New video or music file has been detected!"), {21, 32, 417, 25},
          SkinPalette::Azure, true);
    Label(host, QStringLiteral("Format:"), {21, 70, 57, 17}, SkinPalette::Ink);
    Combo(host, {80, 66, 329, 21}, {QStringLiteral("Original Format(No Conversion)(*.flv)")});
    Label(host, QStringLiteral("Save  to:"), {21, 110, 57, 17}, SkinPalette::Ink);
    Combo(host, {80, 107, 233, 21}, {QStringLiteral("/home/me/Strandle/Download/"), QStringLiteral("Clear")});
    Label(host, QStringLiteral("File name:"), {21, 150, 73, 25}, SkinPalette::Ink);

    TextEX::Settings name;
    name.Font = JobWindowFont();
    name.LineColor = SkinPalette::BorderBlue;
    name.BackColor = Qt::white;
    name.ForeColor = SkinPalette::QuietGrey;
    name.Text = QStringLiteral("holiday_clip");
    (new TextEX(name, host))->setGeometry(80, 146, 329, 23);

    Label(host, QStringLiteral("File Size:12.34MB"), {21, 185, 201, 17}, SkinPalette::Ink);
    Label(host, QStringLiteral("Disk Space:48.27GB"), {200, 184, 201, 17}, SkinPalette::Ink);

    // Positions come from PlaceOf, not from literal rectangles, so the mock uses the same button
    // places as the rest of the gallery.
    for (const Skin::Button which : {Skin::Button::Browse, Skin::Button::JobStart, Skin::Button::JobCancel}) {
        auto* button = new PictureButton(Skin::ButtonSet(which, devicePixelRatio), host);
        button->move(PlaceOf(which).position);
        if (which == Skin::Button::JobStart)
            DriveInto(*button, ShownState::Hover);
    }
    return window;
}
