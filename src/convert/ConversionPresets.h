#pragma once

#include "convert/ConversionPreset.h"

#include <QString>
#include <QStringList>

// The converter's fixed format list: 23 presets in four groups of video,
// devices and audio, parted by two separator lines.
namespace ConversionPresets {

// The 25 entries in order, separators included.
const QStringList& FormatList();

// The four audio entries, in the list's order.
const QStringList& AudioFormatList();

// The preset of that exact name (case and spaces count); nullptr for a
// separator or any other name.
const ConversionPreset* Find(const QString& FormatType);

} // namespace ConversionPresets
