#include "sheet/range_codec.h"

#include "sheet/sheet_builder.h"
#include "sheet/workbook.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>

namespace tablora::sheet {
namespace {

constexpr char kMagic[8] = {'T', 'B', 'L', 'R', 'A', 'N', 'G', 'E'};

class Writer {
public:
    explicit Writer(std::string& out)
        : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void str(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    void rgb(const std::optional<Rgb>& c) {
        u8(c ? 1 : 0);
        u32(c ? *c : 0);
    }
    void border(const Border& b) {
        u8(static_cast<std::uint8_t>(b.style));
        rgb(b.color);
    }

private:
    std::string& out_;
};

[[noreturn]] void fail(const char* why) {
    throw Error(std::string("The copied range cannot be read: ") + why + ".");
}

class Reader {
public:
    explicit Reader(std::string_view in)
        : in_(in) {}
    std::size_t remaining() const { return in_.size() - pos_; }
    void need(std::size_t n) const {
        if (n > remaining()) fail("the data ends too early");
    }
    std::uint8_t u8() {
        need(1);
        return static_cast<std::uint8_t>(in_[pos_++]);
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<std::uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::uint64_t u64() {
        need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<std::uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return v;
    }
    double f64(double lo, double hi) {
        double v = std::bit_cast<double>(u64());
        if (!std::isfinite(v) || v < lo || v > hi) fail("a size is out of range");
        return v;
    }
    bool flag() {
        std::uint8_t v = u8();
        if (v > 1) fail("a flag is invalid");
        return v == 1;
    }
    template <typename E> E enumeration(E last) {
        std::uint8_t v = u8();
        if (v > static_cast<std::uint8_t>(last)) fail("a value is out of range");
        return static_cast<E>(v);
    }
    std::string str() {
        std::uint32_t n = u32();
        need(n);
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::optional<Rgb> rgb() {
        bool has = flag();
        std::uint32_t v = u32();
        if (v > 0xFFFFFF) fail("a colour is out of range");
        if (!has) {
            if (v != 0) fail("a colour is invalid");
            return std::nullopt;
        }
        return v;
    }
    Border border() {
        Border b;
        b.style = enumeration(BorderStyle::SlantDashDot);
        b.color = rgb();
        return b;
    }
    // A count of elements that each take at least minBytes of the remaining input.
    std::uint32_t count(std::size_t minBytes) {
        std::uint32_t n = u32();
        if (minBytes != 0 && n > remaining() / minBytes) fail("a count exceeds the data");
        return n;
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

constexpr std::size_t kStyleMinBytes = 4 + 8 + 1 + 1 + 5 + 5 + 4 * 6 + 4;
constexpr std::size_t kCellBytes = 4 * 5 + 1 + 1 + 4;
constexpr double kMaxSizePt = 1.0e6;

// Whether the cell's text is in the range's pool rather than kept in the cell.
bool inPool(const CopiedRange& r, const RangeCell& c) {
    return c.textRef.inPool() && !r.text(c).empty();
}

} // namespace

std::string encodeRange(const CopiedRange& r) try {
    std::string out;
    out.reserve(64 + r.styles.size() * 64 + r.cells.size() * kCellBytes + r.textPool.size() +
                (r.colWidthsPt.size() + r.rowHeightsPt.size()) * 8 + r.hiddenCols.size() +
                r.hiddenRows.size() + r.merges.size() * 16 + r.sheetName.size());
    out.append(kMagic, sizeof kMagic);
    Writer w(out);
    w.u32(kRangeCodecVersion);
    w.u32(r.sheetRow);
    w.u32(r.sheetCol);
    w.u32(r.rows);
    w.u32(r.cols);
    w.str(r.sheetName);
    w.u32(static_cast<std::uint32_t>(r.styles.size()));
    for (const CellStyle& s : r.styles) {
        w.str(s.font.name);
        w.f64(s.font.sizePt);
        w.u8(static_cast<std::uint8_t>((s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0) |
                                       (s.font.strike ? 4 : 0)));
        w.u8(static_cast<std::uint8_t>(s.font.underline));
        w.rgb(s.font.color);
        w.rgb(s.fill);
        w.border(s.left);
        w.border(s.right);
        w.border(s.top);
        w.border(s.bottom);
        w.u8(static_cast<std::uint8_t>(s.hAlign));
        w.u8(static_cast<std::uint8_t>(s.vAlign));
        w.u8(s.wrap ? 1 : 0);
        w.u8(s.indent);
    }
    // The text: the pool, then the short texts the cells keep in place.
    std::uint64_t textBytes = r.textPool.size();
    for (const RangeCell& c : r.cells)
        if (!inPool(r, c)) textBytes += r.text(c).size();
    if (textBytes > std::numeric_limits<std::uint32_t>::max())
        throw Error("The range holds more text than a copy can carry.");
    w.u32(static_cast<std::uint32_t>(textBytes));
    out.append(r.textPool);
    for (const RangeCell& c : r.cells)
        if (!inPool(r, c)) out.append(r.text(c));
    w.u32(static_cast<std::uint32_t>(r.cells.size()));
    std::uint64_t inPlaceAt = r.textPool.size();
    for (const RangeCell& c : r.cells) {
        const std::string_view t = r.text(c);
        w.u32(c.row);
        w.u32(c.col);
        if (inPool(r, c)) {
            w.u32(static_cast<std::uint32_t>(t.data() - r.textPool.data()));
        } else {
            w.u32(static_cast<std::uint32_t>(inPlaceAt));
            inPlaceAt += t.size();
        }
        w.u32(static_cast<std::uint32_t>(t.size()));
        w.u32(c.style);
        w.u8(static_cast<std::uint8_t>(c.kind));
        w.u8(0); // no text colour of its own: a number format's colour is in the cell's style
        w.u32(0);
    }
    w.u32(static_cast<std::uint32_t>(r.colWidthsPt.size()));
    for (double v : r.colWidthsPt) w.f64(v);
    w.u32(static_cast<std::uint32_t>(r.rowHeightsPt.size()));
    for (double v : r.rowHeightsPt) w.f64(v);
    w.u32(static_cast<std::uint32_t>(r.hiddenCols.size()));
    for (bool v : r.hiddenCols) w.u8(v ? 1 : 0);
    w.u32(static_cast<std::uint32_t>(r.hiddenRows.size()));
    for (bool v : r.hiddenRows) w.u8(v ? 1 : 0);
    w.u32(static_cast<std::uint32_t>(r.merges.size()));
    for (const Merge& m : r.merges) {
        w.u32(m.firstRow);
        w.u32(m.firstCol);
        w.u32(m.lastRow);
        w.u32(m.lastCol);
    }
    w.u32(r.headerRows);
    return out;
} catch (const std::bad_alloc&) {
    throw Error("There is not enough memory to copy the range (" + std::to_string(r.rows) + " rows by " +
                std::to_string(r.cols) + " columns).");
}

std::shared_ptr<CopiedRange> decodeRange(std::string_view bytes) try {
    if (bytes.size() < sizeof kMagic + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        fail("it is not in the range format");
    Reader in(bytes.substr(sizeof kMagic));
    std::uint32_t version = in.u32();
    if (version != kRangeCodecVersion && version != 1) fail("it was written by a newer version");

    auto r = std::make_shared<CopiedRange>();
    r->sheetRow = in.u32();
    r->sheetCol = in.u32();
    r->rows = in.u32();
    r->cols = in.u32();
    if (r->rows == 0 || r->cols == 0 || r->sheetRow >= kMaxRows || r->sheetCol >= kMaxCols ||
        r->rows > kMaxRows - r->sheetRow || r->cols > kMaxCols - r->sheetCol)
        fail("its size is out of range");
    r->sheetName = in.str();

    std::uint32_t nStyles = in.count(kStyleMinBytes);
    if (nStyles == 0) fail("it has no default style");
    r->styles.clear();
    r->styles.reserve(nStyles);
    for (std::uint32_t i = 0; i < nStyles; ++i) {
        CellStyle s;
        s.font.name = in.str();
        s.font.sizePt = in.f64(0.0, 4096.0);
        std::uint8_t flags = in.u8();
        if (flags > 7) fail("a font flag is invalid");
        s.font.bold = flags & 1;
        s.font.italic = flags & 2;
        s.font.strike = flags & 4;
        s.font.underline = in.enumeration(Underline::DoubleAccounting);
        s.font.color = in.rgb();
        s.fill = in.rgb();
        s.left = in.border();
        s.right = in.border();
        s.top = in.border();
        s.bottom = in.border();
        s.hAlign = in.enumeration(HAlign::Distributed);
        s.vAlign = in.enumeration(VAlign::Distributed);
        s.wrap = in.flag();
        s.indent = in.u8();
        r->styles.push_back(std::move(s));
    }

    r->textPool = in.str();
    std::uint32_t nCells = in.count(kCellBytes);
    r->cells.reserve(nCells);
    std::uint64_t previous = 0;
    // Ranges from before text colours moved into the styles: each style and colour becomes a style.
    std::map<std::pair<std::uint32_t, Rgb>, std::uint32_t> coloured;
    for (std::uint32_t i = 0; i < nCells; ++i) {
        RangeCell c;
        const std::uint32_t row = in.u32(), col = in.u32(), offset = in.u32(), length = in.u32();
        c.style = in.u32();
        c.kind = in.enumeration(CellKind::Error);
        const bool hasTextColor = in.flag();
        const std::uint32_t textColor = in.u32();
        if (row >= r->rows || col >= r->cols) fail("a cell lies outside the range");
        c.row = row;
        c.col = static_cast<std::uint16_t>(col);
        std::uint64_t key = (std::uint64_t(row) << 32) | col;
        if (i > 0 && key <= previous) fail("the cells are out of order");
        previous = key;
        if (offset > r->textPool.size() || length > r->textPool.size() - offset)
            fail("a cell's text lies outside the text");
        if (length <= CellText::kInPlace)
            r->setText(c, std::string_view(r->textPool).substr(offset, length));
        else
            r->setPoolText(c, offset, length);
        if (c.style >= r->styles.size()) fail("a cell names a missing style");
        if (textColor > 0xFFFFFF || (!hasTextColor && textColor != 0)) fail("a text colour is invalid");
        if (hasTextColor) {
            auto [it, added] = coloured.try_emplace({c.style, textColor}, 0);
            if (added) {
                CellStyle s = r->styles[c.style];
                s.font.color = textColor;
                it->second = static_cast<std::uint32_t>(r->styles.size());
                r->styles.push_back(std::move(s));
            }
            c.style = it->second;
        }
        r->cells.push_back(c);
    }
    r->repackText(); // without the short texts, which the cells now keep

    std::uint32_t n = in.count(8);
    if (n > r->cols) fail("there are more column widths than columns");
    r->colWidthsPt.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) r->colWidthsPt.push_back(in.f64(0.0, kMaxSizePt));
    n = in.count(8);
    if (n > r->rows) fail("there are more row heights than rows");
    r->rowHeightsPt.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) r->rowHeightsPt.push_back(in.f64(0.0, kMaxSizePt));
    n = in.count(1);
    if (n > r->cols) fail("there are more hidden-column flags than columns");
    r->hiddenCols.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) r->hiddenCols.push_back(in.flag());
    n = in.count(1);
    if (n > r->rows) fail("there are more hidden-row flags than rows");
    r->hiddenRows.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) r->hiddenRows.push_back(in.flag());
    n = in.count(16);
    r->merges.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Merge m;
        m.firstRow = in.u32();
        m.firstCol = in.u32();
        m.lastRow = in.u32();
        m.lastCol = in.u32();
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol || m.lastRow >= r->rows || m.lastCol >= r->cols)
            fail("a merged area lies outside the range");
        r->merges.push_back(m);
    }
    if (version >= 2) {
        r->headerRows = in.u32();
        if (r->headerRows > r->rows) fail("there are more header rows than rows");
    }
    if (in.remaining() != 0) fail("there is data after its end");
    return r;
} catch (const std::bad_alloc&) {
    fail("there is not enough memory for it");
}

} // namespace tablora::sheet
