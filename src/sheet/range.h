#pragma once
// The copied range: a rectangle of a sheet as the spreadsheet shows it (displayed text and the
// formatting a paste carries). It is what a copy puts on the clipboard and what the document
// engine keeps as a table. Cells are stored sparsely, so memory grows with the cells that exist.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet {

using Rgb = std::uint32_t; // 0xRRGGBB

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class HAlign : std::uint8_t {
    General,
    Left,
    Center,
    Right,
    Fill,
    Justify,
    CenterContinuous,
    Distributed
};
enum class VAlign : std::uint8_t { Top, Center, Bottom, Justify, Distributed };
enum class BorderStyle : std::uint8_t {
    None,
    Thin,
    Medium,
    Dashed,
    Dotted,
    Thick,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantDashDot
};

struct Font {
    std::string name = "Calibri";
    double sizePt = 11.0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    Underline underline = Underline::None;
    std::optional<Rgb> color; // none: automatic (black)
    friend bool operator==(const Font&, const Font&) = default;
};

struct Border {
    BorderStyle style = BorderStyle::None;
    std::optional<Rgb> color; // none: automatic (black)
    friend bool operator==(const Border&, const Border&) = default;
};

struct CellStyle {
    Font font;
    std::optional<Rgb> fill; // solid background, none: no fill
    Border left, right, top, bottom;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    std::uint8_t indent = 0;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean, Error };

// Where a cell's displayed text is kept, read through CopiedRange::text(). Most cells show a short
// number or word: up to eight bytes stay in the cell itself, and only longer texts take room in
// the range's text pool.
class CellText {
public:
    static constexpr std::size_t kInPlace = 8;
    bool inPool() const { return size_ == kPooled; }

private:
    friend class CopiedRange;
    static constexpr std::uint8_t kPooled = 0xFF;
    std::uint8_t size_ = 0; // 0..8 bytes in place, or kPooled: `bytes_` hold an offset and a length
    char bytes_[kInPlace] = {};
};

// One cell that exists in the range (has a value or a non-default format).
struct RangeCell {
    std::uint32_t row = 0;   // 0-based, relative to the range's first row
    std::uint32_t style = 0; // index into styles(); 0 is the default style
    std::uint16_t col = 0;   // 0-based, relative to the range's first column (a sheet has 16,384)
    CellKind kind = CellKind::Empty;
    CellText textRef; // see CopiedRange::text()
};
static_assert(sizeof(RangeCell) == 20, "a range holds millions of cells");

struct Merge {
    std::uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0; // relative, inclusive
    friend bool operator==(const Merge&, const Merge&) = default;
};

class CopiedRange {
public:
    // Where the range stands on its sheet (0-based absolute row and column) and its size.
    std::uint32_t sheetRow = 0, sheetCol = 0;
    std::uint32_t rows = 0, cols = 0;
    std::string sheetName;

    std::vector<CellStyle> styles{CellStyle{}};
    // Cells in row-major order (row, then column), each at most once.
    std::vector<RangeCell> cells;
    std::string textPool;
    // Per column / row of the range, in points.
    std::vector<double> colWidthsPt;
    std::vector<double> rowHeightsPt;
    std::vector<bool> hiddenCols;
    std::vector<bool> hiddenRows;
    std::vector<Merge> merges;
    // How many of the range's first rows the sheet repeats at the top of every printed page (its
    // print titles), when those rows are where the range starts; 0 otherwise.
    std::uint32_t headerRows = 0;
    // What the reader could not do as the spreadsheet does, for the run to report once per
    // workbook ("3 formulas on 'Sheet1' could not be calculated: WEBSERVICE").
    std::vector<std::string> notes;

    // The cell's displayed text. A view into the cell itself for a short text, so it lasts as long
    // as the cell; into the pool otherwise. Text a damaged range places beyond its pool is empty.
    std::string_view text(const RangeCell& c) const {
        const CellText& t = c.textRef;
        if (t.size_ != CellText::kPooled) return std::string_view(t.bytes_, t.size_);
        std::uint32_t offset, length;
        std::memcpy(&offset, t.bytes_, 4);
        std::memcpy(&length, t.bytes_ + 4, 4);
        if (offset > textPool.size() || length > textPool.size() - offset) return {};
        return std::string_view(textPool.data() + offset, length);
    }
    // Gives the cell `text`: in place when it is short, at the pool's end otherwise. Throws Error
    // when the pool would pass 4 GB.
    void setText(RangeCell& c, std::string_view text) {
        if (text.size() > CellText::kInPlace) {
            setPooledText(c, text);
            return;
        }
        // Fixed-size moves: a copy of a few bytes is too short to be worth a call.
        CellText& t = c.textRef;
        const std::size_t n = text.size();
        t.size_ = static_cast<std::uint8_t>(n);
        if (n >= 4) {
            std::memcpy(t.bytes_, text.data(), 4);
            std::memcpy(t.bytes_ + n - 4, text.data() + n - 4, 4);
        } else if (n > 0) {
            t.bytes_[0] = text[0];
            t.bytes_[n / 2] = text[n / 2];
            t.bytes_[n - 1] = text[n - 1];
        }
    }
    // Gives the cell the pool's bytes at `offset`; false, and no change, when they lie beyond it.
    // Cells may share pool bytes.
    bool setPoolText(RangeCell& c, std::uint32_t offset, std::uint32_t length);
    // Drops the cell's text: the pool bytes it leaves unused (none when its text was in place).
    // Other cells may still share them; repackText() sorts that out.
    std::size_t dropText(RangeCell& c);
    // Rebuilds the pool with only the text the cells use, in their order.
    void repackText();
    const CellStyle& style(const RangeCell& c) const { return styles[c.style]; }

    // Appends a cell; cells must come in row-major order.
    void addCell(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint32_t style,
                 CellKind kind);

    // The plain text a copy puts on the clipboard: cells separated by one tab, every row ended by
    // CR LF; a cell whose text holds a line break is wrapped in double quotes, its quotes doubled.
    // With another separator, the same text with every tab between cells replaced by it, made in
    // one pass. Throws Error, before building anything, when the text would pass
    // maxCopyTextBytes() (a vast, nearly empty range).
    std::string plainText(std::string_view separator = "\t") const;

private:
    void setPooledText(RangeCell& c, std::string_view text);
};

// The range's plain text (see CopiedRange::plainText) made a piece at a time, for a caller that
// hands it on piece by piece and so never holds it whole. Each piece is whole rows, about
// `pieceBytes` long or one row when a row is longer; the first piece comes even when it is empty.
class PlainTextPieces {
public:
    // Throws Error, as plainText() does, when the whole text would pass maxCopyTextBytes(). The
    // range must outlive the pieces.
    PlainTextPieces(const CopiedRange& range, std::string_view separator, std::size_t pieceBytes);
    // The whole text's size in bytes.
    std::uint64_t size() const { return size_; }
    // Replaces `piece` with the next piece; false once every row has come.
    bool next(std::string& piece);

private:
    void appendSeparators(std::string& out, std::uint32_t count) const;

    const CopiedRange& range_;
    std::string separator_;
    std::size_t pieceBytes_;
    std::uint64_t size_ = 0;
    std::uint32_t row_ = 0;
    std::size_t cell_ = 0;
    bool started_ = false;
};

// The largest text a copy makes, plain or column-separated: kMaxCopyTextBytes (192 MiB), far
// beyond what a document holds. Tests lower it.
std::uint64_t& maxCopyTextBytes();
// Why a text of `bytes` is refused: "it would take N bytes, more than the 192 MB ...".
std::string copyTextSizeReason(std::uint64_t bytes);

} // namespace tablora::sheet
