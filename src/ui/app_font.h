#pragma once
// The client's one font decision, made once at start-up: the window layouts
// give pixel widths drawn for a 9-point CJK system font at 96 dots per inch,
// that is 12 pixels. The application font is a CJK sans family at 12 logical
// pixels, so a layout's widths and its texts are in the same unit; on a
// high-DPI screen Qt scales both by the screen's device pixel ratio, unrounded.
#include <QStringList>

class QFont;

namespace quill {

// Before the QApplication exists: fractional device pixel ratios are used as
// they are (150 % stays 150 %, not 200 %), so a window keeps its proportions.
void prepareHighDpi();

// The CJK families tried in order; the first one installed is used.
QStringList preferredFontFamilies();
// The application font: the first installed family of preferredFontFamilies()
// (the platform's own otherwise), kFontPixels high on the primary screen.
QFont applicationFont();
// Sets applicationFont() for the whole application.
void applyApplicationFont();

inline constexpr int kFontPixels = 12;

}  // namespace quill
