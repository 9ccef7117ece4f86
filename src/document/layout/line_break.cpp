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
        // A word ends at a space or a tab, or just after a hyphen inside it ("2020-" "04-" "19"),
        // where word processors break too; a leading minus stays with what follows.
        std::uint32_t j = i;
        while (j < end && text[j] != ' ' && text[j] != '\t')
            if (text[j++] == '-' && j - 1 > i) break;
        const std::string_view word = text.substr(i, j - i);
        const bool tooWide = startIsWiderThan(word, font, width - x, measure);
        const double w = tooWide ? 0 : measure.advancePt(font, word);
        if (!tooWide && x + w <= width) {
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
        // A word wider than the line: as many of its characters on each line as fit, at least one.
        // Each character is measured once, so a long word costs what its length costs.
        bool any = false; // a character of the word is on the current line
        for (std::uint32_t k = i; k < j;) {
            std::uint32_t next = k + 1;
            while (next < j && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            const double a = measure.advancePt(font, text.substr(k, next - k));
            if (any && x + a > width) {
                emit(k, x);
                lineStart = k;
                any = false;
            }
            x += a;
            any = true;
            k = next;
        }
        contentEnd = i = j;
        contentWidth = x;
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

bool startIsWiderThan(std::string_view text, const sheet::Font& font, double widthPt,
                      const TextMeasure& measure) {
    constexpr std::size_t kStart = 256; // bytes: some 85 characters of any script at least
    if (text.size() <= kStart) return false;
    std::size_t end = kStart;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end; // whole characters
    return measure.advancePt(font, text.substr(0, end)) > widthPt;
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
