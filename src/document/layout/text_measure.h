#pragma once
// How the page layout measures text. The layout is plain C++; the program measures with Qt's
// font metrics (window/qt_text_measure.h), the tests with a fixed-width fake.
#include "sheet/range.h"

#include <string_view>

namespace tablora::doc::layout {

struct LineMetrics {
    double heightPt = 0; // one line of single spacing
    double ascentPt = 0; // from the line's top to its baseline
    // No character of the font is wider: a text of N bytes is at most N times this wide.
    double maxAdvancePt = 0;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width of UTF-8 text set in `font`, in points. The text holds no line breaks and
    // no tabs.
    virtual double advancePt(const sheet::Font& font, std::string_view utf8) const = 0;
    virtual LineMetrics lineMetrics(const sheet::Font& font) const = 0;
};

} // namespace tablora::doc::layout
