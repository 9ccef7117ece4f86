#include "document/layout/line_break.h"

#include <cmath>

namespace tablora::doc::layout {

namespace {

bool isHardBreak(char c) {
    return c == '\n' || c == '\r' || c == '\v';
}

double nextTabStop(double x) {
    return (std::floor(x / kTabStopPt + 1e-9) + 1) * kTabStopPt;
}

// Breaks the text of one hard line, [begin, end) of `text`, appending its lines.
void breakHardLine(std::string_view text, std::uint32_t begin, std::uint32_t end, const sheet::Font& font,
                   double width, const TextMeasure& measure, std::vector<LineSpan>& out) {
    std::uint32_t lineStart = begin, contentEnd = begin, i = begin;
    double x = 0, contentWidth = 0;
    const auto emit = [&](std::uint32_t lineEnd, double w) {
        out.push_back({lineStart, lineEnd, w});
        x = 0;
        contentWidth = 0;
    };
    while (i < end) {
        const char c = text[i];
        if (c == '\t') {
            const double nx = nextTabStop(x);
            if (nx > width && contentEnd > lineStart) {
                emit(contentEnd, contentWidth);
                lineStart = contentEnd = i;
                continue;
            }
            x = nx;
            contentEnd = ++i;
            contentWidth = x;
            continue;
        }
        if (c == ' ') {
            std::uint32_t j = i;
            while (j < end && text[j] == ' ') ++j;
            x += measure.advancePt(font, text.substr(i, j - i));
            i = j;
            continue;
        }
        std::uint32_t j = i;
        while (j < end && text[j] != ' ' && text[j] != '\t') ++j;
        const double w = measure.advancePt(font, text.substr(i, j - i));
        if (x + w <= width) {
            x += w;
            contentEnd = i = j;
            contentWidth = x;
            continue;
        }
        if (contentEnd > lineStart) { // the word starts the next line
            emit(contentEnd, contentWidth);
            lineStart = contentEnd = i;
            continue;
        }
        // A word wider than the line: as many of its characters as fit, at least one.
        std::vector<std::uint32_t> cuts; // code point ends
        for (std::uint32_t k = i + 1; k <= j; ++k)
            if (k == j || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) cuts.push_back(k);
        std::size_t lo = 0, hi = cuts.size(); // the fitting prefixes are cuts[0 .. lo)
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (x + measure.advancePt(font, text.substr(i, cuts[mid] - i)) <= width)
                lo = mid + 1;
            else
                hi = mid;
        }
        const std::uint32_t cut = cuts[lo == 0 ? 0 : lo - 1];
        if (cut == j) { // rounding: the whole word fits after all
            x += w;
            contentEnd = i = j;
            contentWidth = x;
            continue;
        }
        emit(cut, x + measure.advancePt(font, text.substr(i, cut - i)));
        lineStart = contentEnd = i = cut;
    }
    out.push_back({lineStart, contentEnd, contentWidth});
}

} // namespace

std::vector<LineSpan> breakLines(std::string_view text, const sheet::Font& font, double widthPt,
                                 const TextMeasure& measure) {
    std::vector<LineSpan> lines;
    const auto n = static_cast<std::uint32_t>(text.size());
    std::uint32_t start = 0;
    for (std::uint32_t i = 0;; ++i) {
        if (i < n && !isHardBreak(text[i])) continue;
        breakHardLine(text, start, i, font, widthPt, measure, lines);
        if (i >= n) break;
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

double lineWidth(std::string_view text, const sheet::Font& font, const TextMeasure& measure) {
    double x = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\t') {
            x = nextTabStop(x);
            ++i;
            continue;
        }
        std::size_t j = text.find('\t', i);
        if (j == std::string_view::npos) j = text.size();
        x += measure.advancePt(font, text.substr(i, j - i));
        i = j;
    }
    return x;
}

} // namespace tablora::doc::layout
