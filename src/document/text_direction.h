#pragma once
// The direction a paragraph of text takes when nothing sets it: that of its first strongly
// directional character, as word processors decide it (and Qt's QString::isRightToLeft).
#include <string_view>

namespace tablora::doc {

// Whether the UTF-8 text's first letter belongs to a right-to-left script (Hebrew, Arabic,
// Syriac, Thaana, N'Ko and the others). Digits, punctuation, symbols and spaces decide nothing;
// text without a letter reads left to right.
bool readsRightToLeft(std::string_view utf8);

} // namespace tablora::doc
