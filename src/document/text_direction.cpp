#include "document/text_direction.h"

namespace tablora::doc {

namespace {

enum class Strength { Neutral, LeftToRight, RightToLeft };

Strength strength(char32_t c) {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? Strength::LeftToRight : Strength::Neutral;
    // Arabic-Indic digits are numbers, not letters.
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return Strength::Neutral;
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
        (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
        return Strength::RightToLeft;
    // Latin-1 and general punctuation, symbols, CJK punctuation, fullwidth forms and emoji
    // decide nothing; the letters of every other script read left to right.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
        (c >= 0xFE00 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF20) || (c >= 0x1F000 && c <= 0x1FAFF))
        return Strength::Neutral;
    return Strength::LeftToRight;
}

} // namespace

bool readsRightToLeft(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t n = 1;
        if (b >= 0xF0) {
            c = b & 0x07;
            n = 4;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            n = 2;
        }
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        switch (strength(c)) {
        case Strength::LeftToRight: return false;
        case Strength::RightToLeft: return true;
        case Strength::Neutral: break;
        }
    }
    return false;
}

} // namespace tablora::doc
