#pragma once
// Small pieces every reader and the number formats share.
#include "sheet/range.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tablora::sheet {

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-16 code units to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD. A pair may be
// split between two calls of put().
class Utf16Decoder {
public:
    void put(std::string& out, std::uint16_t unit);
    // Ends the text: a high surrogate still waiting for its pair becomes U+FFFD.
    void finish(std::string& out);

private:
    std::uint16_t pendingHigh_ = 0;
};

// A piece of the input quoted for an error message: in single quotes, cut after 100 characters
// (with "..." after the cut, never inside a UTF-8 sequence), line breaks and other control
// characters shown as spaces, so that no message grows with the input.
std::string quotedInput(std::string_view text);

// Where a reader says what it changed in a file's content that it reads all the same (a text cut
// to the longest a cell holds), in a sentence naming the file: standard error, unless the program
// or a test puts something else in its place.
std::function<void(const std::string&)>& readingNotice();

// A cell's name in A1 notation from its 0-based row and column ("B12").
std::string cellName(std::uint32_t row, std::uint32_t col);

// A number packed into 30 bits as the binary workbook formats store small ones: an integer or the
// top of a double, either possibly multiplied by 100.
double decodeRk(std::uint32_t rk);

// The text of an error code as the binary workbook formats store it (0x07: "#DIV/0!"); an unknown
// code is "#N/A".
const char* errorCodeText(std::uint8_t code);

// A column width in 1/256 of the default font's widest digit (padding included) in points; the
// default font's digit is 7 pixels wide.
double columnWidthPt(double units256);
// The width of a column given as a number of characters without padding (a sheet's base width):
// 5 pixels of padding, rounded up to a multiple of 8 pixels.
double baseColumnWidthPt(double characters);

// Days since 1970-01-01 of a proleptic Gregorian date, and the date of such a day.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
    std::int64_t y;
    unsigned m, d;
};
CivilDate civilFromDays(std::int64_t days);

// The spreadsheet's default indexed palette: 0-7 fixed, 8-63 the 56 colours a workbook may
// replace ([Color1] of a number format is index 8).
extern const std::array<Rgb, 64> kDefaultPalette;

} // namespace tablora::sheet
