#include "sheet/csv/delimited_parser.h"
#include "sheet/file_open.h"
#include "sheet/number_text.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/text_width.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <new>
#include <optional>

namespace tablora::sheet {
namespace {

// Windows-1252 for bytes that are not valid UTF-8 (0x80-0x9F; the rest is Latin-1).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2014, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at s (0 if invalid, -1 if it may continue past the end).
int utf8Sequence(const unsigned char* s, std::size_t avail) {
    unsigned char b = s[0];
    int len;
    char32_t min;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4, min = 0x10000;
    else
        return 0;
    char32_t cp = b & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if (std::size_t(i) >= avail) return -1;
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Raw bytes to UTF-8: a UTF-8 or UTF-16 byte-order mark decides; without one the text is UTF-8,
// and bytes that are not valid UTF-8 are read as Windows-1252. UTF-32 text, which spreadsheets
// do not open either, is recognised by its mark and not decoded.
class Decoder {
public:
    void feed(std::string_view in, std::string& out, bool last) {
        pending_.append(in);
        if (mode_ == Mode::Undecided) {
            if (pending_.size() < 4 && !last) return;
            auto starts = [&](std::string_view bom) { return pending_.compare(0, bom.size(), bom) == 0; };
            using namespace std::string_view_literals;
            if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv)) {
                mode_ = Mode::Utf32;
                return;
            }
            if (starts("\xEF\xBB\xBF"))
                mode_ = Mode::Utf8, pending_.erase(0, 3);
            else if (starts("\xFF\xFE"))
                mode_ = Mode::Utf16Le, pending_.erase(0, 2);
            else if (starts("\xFE\xFF"))
                mode_ = Mode::Utf16Be, pending_.erase(0, 2);
            else
                mode_ = Mode::Utf8;
        }
        if (mode_ == Mode::Utf32) return;
        std::size_t used = mode_ == Mode::Utf8 ? decodeUtf8(out, last) : decodeUtf16(out, last);
        pending_.erase(0, used);
    }
    bool utf32() const { return mode_ == Mode::Utf32; }

private:
    std::size_t decodeUtf8(std::string& out, bool last) {
        const auto* s = reinterpret_cast<const unsigned char*>(pending_.data());
        std::size_t n = pending_.size(), i = 0;
        while (i < n) {
            int len = utf8Sequence(s + i, n - i);
            if (len < 0) {
                if (!last) break;
                len = 0;
            }
            if (len == 0) {
                unsigned char b = s[i];
                appendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
                ++i;
            } else {
                out.append(pending_, i, static_cast<std::size_t>(len));
                i += static_cast<std::size_t>(len);
            }
        }
        return i;
    }
    std::size_t decodeUtf16(std::string& out, bool last) {
        const auto* s = reinterpret_cast<const unsigned char*>(pending_.data());
        const std::size_t n = pending_.size();
        std::size_t i = 0;
        for (; i + 1 < n; i += 2) {
            utf16_.put(out, mode_ == Mode::Utf16Le ? std::uint16_t(s[i] | (s[i + 1] << 8))
                                                   : std::uint16_t((s[i] << 8) | s[i + 1]));
        }
        if (last) {
            utf16_.finish(out);
            i = n; // a stray final byte
        }
        return i;
    }

    enum class Mode { Undecided, Utf8, Utf16Le, Utf16Be, Utf32 } mode_ = Mode::Undecided;
    std::string pending_;
    Utf16Decoder utf16_;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

constexpr const char* kUtf32Text = "it is UTF-32 text, which cannot be read: save it as UTF-8 or UTF-16.";

constexpr std::array<std::string_view, 7> kErrorCodes = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                         "#NAME?", "#NUM!",   "#N/A"};

} // namespace

struct DelimitedParser::Impl {
    std::string what;
    char delimiter;
    SheetBuilder builder;
    Decoder decoder;
    std::string utf8;

    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = State::FieldStart;
    std::string field;
    std::size_t fieldChars = 0;
    std::optional<std::string> firstCut; // the first cell cut to the longest text a cell holds
    std::size_t recordBytes = 0;
    bool recordOpen = false;
    bool skipLf = false;
    // Lines past the last row are counted but hold no cell: only a field with content there is
    // refused, so empty lines at the end of a full-height file do no harm.
    std::uint64_t row = 0;
    std::uint32_t col = 0;

    Impl(std::string w, std::string name, char d, std::shared_ptr<const Locale> locale)
        : what(std::move(w))
        , delimiter(d)
        , builder(std::move(name), std::move(locale)) {}

    [[noreturn]] void fail(const std::string& why) { throw Error(what + " cannot be opened: " + why); }

    std::uint32_t formatFor(const char* code) {
        static constexpr std::string_view codes[] = {"0%", "0.00%", "0.00E+00", "#,##0", "#,##0.00"};
        for (std::size_t i = 0; i < std::size(codes); ++i)
            if (codes[i] == code) {
                if (i >= cache.size()) break;
                if (!cache[i]) cache[i] = builder.addFormat(CellStyle{}, code);
                return *cache[i];
            }
        return 0;
    }
    std::array<std::optional<std::uint32_t>, 5> cache;

    void append(char ch) {
        // Keep at most kMaxCellChars characters (UTF-8 continuation bytes do not start one).
        bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        if (starts) {
            if (fieldChars >= kMaxCellChars) {
                fieldChars = kMaxCellChars + 1; // cut: drop this and its continuation bytes
                if (!firstCut && row < kMaxRows && col < kMaxCols)
                    firstCut = cellName(static_cast<std::uint32_t>(row), col);
                return;
            }
            ++fieldChars;
        } else if (fieldChars > kMaxCellChars) {
            return;
        }
        field.push_back(ch);
    }

    void endField() {
        if (col >= kMaxCols) fail("a line has more than 16,384 fields, the most a sheet can hold.");
        if (!field.empty()) {
            if (row >= kMaxRows) fail("it has more than 1,048,576 lines, the most a sheet can hold.");
            emit(field);
        }
        field.clear();
        fieldChars = 0;
        ++col;
        state = State::FieldStart;
    }
    void endRecord() {
        endField();
        ++row;
        col = 0;
        recordBytes = 0;
        recordOpen = false;
    }

    void emit(const std::string& text) {
        const auto at = static_cast<std::uint32_t>(row); // below kMaxRows here
        if (equalsNoCase(text, "TRUE") || equalsNoCase(text, "FALSE")) {
            builder.booleanCell(at, col, equalsNoCase(text, "TRUE"), 0);
            return;
        }
        if (!text.empty() && text[0] == '#')
            for (std::string_view code : kErrorCodes)
                if (equalsNoCase(text, code)) {
                    builder.errorCell(at, col, code, 0);
                    return;
                }
        if (auto n = parseNumberText(text)) {
            builder.numberCell(at, col, n->value, *n->format ? formatFor(n->format) : 0);
            return;
        }
        builder.textCell(at, col, text, 0);
    }

    void consume(std::string_view text) {
        for (char ch : text) {
            if (ch == '\0') continue; // dropped wherever it stands, as spreadsheets drop it
            if (skipLf) {
                skipLf = false;
                if (ch == '\n') continue;
            }
            if (++recordBytes > kMaxDelimitedRecordBytes)
                fail("a line is longer than " + std::to_string(kMaxDelimitedRecordBytes >> 20) + " MB.");
            recordOpen = true;
            switch (state) {
            case State::FieldStart:
                if (ch == '"') {
                    state = State::Quoted;
                    continue;
                }
                state = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
                if (ch == delimiter)
                    endField();
                else if (ch == '\n')
                    endRecord();
                else if (ch == '\r')
                    endRecord(), skipLf = true;
                else
                    append(ch);
                break;
            case State::Quoted:
                if (ch == '"')
                    state = State::QuoteInQuoted;
                else
                    append(ch);
                break;
            case State::QuoteInQuoted:
                if (ch == '"') {
                    append('"');
                    state = State::Quoted;
                } else if (ch == delimiter) {
                    endField();
                } else if (ch == '\n') {
                    endRecord();
                } else if (ch == '\r') {
                    endRecord();
                    skipLf = true;
                } else {
                    append(ch); // text after the closing quote is kept as it stands
                    state = State::Unquoted;
                }
                break;
            }
        }
    }
};

DelimitedParser::DelimitedParser(std::string what, std::string sheetName, char delimiter,
                                 std::shared_ptr<const Locale> locale)
    : impl_(std::make_unique<Impl>(std::move(what), std::move(sheetName), delimiter, std::move(locale))) {}
DelimitedParser::~DelimitedParser() = default;

void DelimitedParser::feed(std::string_view bytes) {
    impl_->utf8.clear();
    impl_->decoder.feed(bytes, impl_->utf8, false);
    if (impl_->decoder.utf32()) impl_->fail(kUtf32Text);
    impl_->consume(impl_->utf8);
}

std::shared_ptr<CopiedRange> DelimitedParser::finish() {
    impl_->utf8.clear();
    impl_->decoder.feed({}, impl_->utf8, true);
    if (impl_->decoder.utf32()) impl_->fail(kUtf32Text);
    impl_->consume(impl_->utf8);
    if (impl_->recordOpen) impl_->endRecord();
    if (impl_->firstCut)
        readingNotice()(impl_->what +
                        ": text longer than 32,767 characters, the most a cell holds, was cut to " +
                        "that length (the first such cell is " + *impl_->firstCut + ").");
    // The file keeps no column widths: each column is as wide as its text, as AutoFit makes it.
    std::shared_ptr<CopiedRange> range = impl_->builder.finish();
    fitColumnsToText(*range);
    return range;
}

char delimiterForName(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return ',';
    std::string_view ext = fileName.substr(dot + 1);
    return equalsNoCase(ext, "txt") || equalsNoCase(ext, "tsv") || equalsNoCase(ext, "tab") ? '\t' : ',';
}

namespace {

// A sheet is named after its file, without the extension, at most 31 characters.
std::string sheetNameFor(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    std::string name;
    std::size_t chars = 0;
    for (char ch : stem) {
        bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        if (starts && ++chars > 31) break;
        name.push_back(ch);
    }
    return name.empty() ? std::string("Sheet1") : name;
}

class DelimitedWorkbook : public Workbook {
public:
    DelimitedWorkbook(std::string path, RegularFile file)
        : path_(std::move(path))
        , name_(sheetNameFor(path_))
        , file_(std::move(file)) {}
    std::string activeSheetName() const override { return name_; }
    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        if (range_) return range_;
        const std::string what = "'" + path_ + "'";
        try {
            DelimitedParser parser(
                what, name_, delimiterForName(std::filesystem::path(path_).filename().string()), locale());
            std::string buffer(1 << 16, '\0');
            for (std::uint64_t offset = 0;;) {
                std::size_t n = 0;
                if (!file_.readAt(offset, buffer.data(), buffer.size(), n))
                    throw Error(what + " cannot be opened: reading the file failed.");
                if (n == 0) break;
                parser.feed(std::string_view(buffer.data(), n));
                offset += n;
            }
            range_ = parser.finish();
        } catch (const std::bad_alloc&) {
            throw Error(what + " cannot be read: there is not enough memory to read it.");
        }
        return range_;
    }

private:
    std::string path_;
    std::string name_;
    RegularFile file_;
    std::shared_ptr<const CopiedRange> range_;
};

} // namespace

std::unique_ptr<Workbook> openDelimitedText(const std::string& path) {
    std::string why;
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) throw Error("'" + path + "' cannot be opened: " + why + ".");
    return std::make_unique<DelimitedWorkbook>(path, std::move(*file));
}

} // namespace tablora::sheet
