#pragma once
// Breaking text into the lines of a given width: at the text's own line breaks (CR LF, CR, LF,
// vertical tab), then between words and after hyphens inside words, and inside a word only when it is wider
// than a line. Tabs advance to the next multiple of kTabStopPt from the line's start.
#include "document/layout/text_measure.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tablora::doc::layout {

inline constexpr double kTabStopPt = 36.0; // half an inch, word processors' default tab stops

struct LineSpan {
    std::uint32_t begin = 0, end = 0; // bytes of the text, line breaks and end spaces left out
    double widthPt = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// The lines of `text` in `font` no wider than `widthPt` (a line of one character may be wider).
// Empty text is one empty line.
std::vector<LineSpan> breakLines(std::string_view text, const sheet::Font& font, double widthPt,
                                 const TextMeasure& measure);

// Whether a text of one line (no breaks, no tabs) is wider than `widthPt`, known from its start
// alone: a long text is not measured whole (shaped at once) just to learn that it cannot fit.
// False says nothing.
bool startIsWiderThan(std::string_view text, const sheet::Font& font, double widthPt,
                      const TextMeasure& measure);

// The width of one line of `text` (tabs advanced to their stops).
double lineWidth(std::string_view text, const sheet::Font& font, const TextMeasure& measure);

} // namespace tablora::doc::layout
