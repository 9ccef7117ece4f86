#pragma once
// A minimal BIFF8 and BIFF5 writer for the .xls tests and benchmark: records, a workbook stream with its
// globals, and the compound file around it. It writes just what the reader needs (and, on
// request, the odd layouts applications produce), so tests can reach records and container
// shapes that LibreOffice never writes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet::xlswriter {

inline void put8(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
}
inline void put16(std::string& s, std::uint32_t v) {
    put8(s, v);
    put8(s, v >> 8);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void putF64(std::string& s, double d) {
    char raw[8];
    std::memcpy(raw, &d, 8);
    s.append(raw, 8);
}

inline std::string record(std::uint16_t type, std::string_view body) {
    std::string s;
    put16(s, type);
    put16(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    return s;
}

inline std::string bof(std::uint16_t dt, std::uint16_t version = 0x0600) {
    std::string b;
    put16(b, version);
    put16(b, dt);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x0206);
    return record(0x0809, b);
}

// Cell record bodies start with row, column and XF index.
inline std::string cellHead(std::uint32_t row, std::uint32_t col, std::uint32_t xf) {
    std::string b;
    put16(b, row);
    put16(b, col);
    put16(b, xf);
    return b;
}
inline std::string number(std::uint32_t row, std::uint32_t col, double v, std::uint32_t xf = 15) {
    std::string b = cellHead(row, col, xf);
    putF64(b, v);
    return record(0x0203, b);
}
inline std::string rk(std::uint32_t row, std::uint32_t col, std::uint32_t rkValue, std::uint32_t xf = 15) {
    std::string b = cellHead(row, col, xf);
    put32(b, rkValue);
    return record(0x027E, b);
}
inline std::string labelSst(std::uint32_t row, std::uint32_t col, std::uint32_t index,
                            std::uint32_t xf = 15) {
    std::string b = cellHead(row, col, xf);
    put32(b, index);
    return record(0x00FD, b);
}
inline std::string boolErr(std::uint32_t row, std::uint32_t col, std::uint8_t value, bool error,
                           std::uint32_t xf = 15) {
    std::string b = cellHead(row, col, xf);
    put8(b, value);
    put8(b, error ? 1 : 0);
    return record(0x0205, b);
}
// An XLUnicodeString: 16-bit count, flags, characters (compressed when all are below 256).
inline std::string unicodeString(std::u16string_view text, bool shortCount = false) {
    bool wide = false;
    for (const char16_t c : text) wide = wide || c > 0xFF;
    std::string b;
    if (shortCount) {
        put8(b, static_cast<std::uint32_t>(text.size()));
    } else {
        put16(b, static_cast<std::uint32_t>(text.size()));
    }
    put8(b, wide ? 1 : 0);
    for (const char16_t c : text) {
        if (wide) {
            put16(b, c);
        } else {
            put8(b, c);
        }
    }
    return b;
}
inline std::string label(std::uint32_t row, std::uint32_t col, std::u16string_view text,
                         std::uint32_t xf = 15) {
    return record(0x0204, cellHead(row, col, xf) + unicodeString(text));
}

// Excel 5.0-95 (BIFF5) strings: a length, then bytes in the workbook's code page.
inline std::string byteString(std::string_view bytes, bool shortCount = false) {
    std::string b;
    if (shortCount) {
        put8(b, static_cast<std::uint32_t>(bytes.size()));
    } else {
        put16(b, static_cast<std::uint32_t>(bytes.size()));
    }
    return b + std::string(bytes);
}
inline std::string label5(std::uint32_t row, std::uint32_t col, std::string_view bytes,
                          std::uint32_t xf = 15) {
    return record(0x0204, cellHead(row, col, xf) + byteString(bytes));
}
inline std::string codePage(std::uint16_t cp) {
    std::string b;
    put16(b, cp);
    return record(0x0042, b);
}
// The low bytes of a text of Latin-1 characters.
inline std::string latin1(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

struct Font {
    std::u16string name = u"Arial";
    std::uint16_t twips = 200;
    bool bold = false, italic = false;
    std::uint16_t color = 0x7FFF;
};
inline std::string font(const Font& f, bool biff5 = false) {
    std::string b;
    put16(b, f.twips);
    put16(b, f.italic ? 0x02 : 0);
    put16(b, f.color);
    put16(b, f.bold ? 700 : 400);
    put16(b, 0);
    put8(b, 0);
    put8(b, 0);
    put8(b, 0);
    put8(b, 0);
    return record(0x0031, b + (biff5 ? byteString(latin1(f.name), true) : unicodeString(f.name, true)));
}

struct Xf {
    std::uint16_t font = 0, format = 0;
    bool style = false;
    std::uint8_t fillPattern = 0, foreColor = 64;
};
inline std::string xf(const Xf& x, bool biff5 = false) {
    std::string b;
    put16(b, x.font);
    put16(b, x.format);
    put16(b, x.style ? 0xFFF5 : 0x0001);
    if (biff5) { // alignment, then fill and bottom border, then the other borders
        put8(b, 0x20);
        put8(b, 0);
        put32(b, x.foreColor | (65u << 7) | static_cast<std::uint32_t>(x.fillPattern) << 16);
        put32(b, 0);
        return record(0x00E0, b);
    }
    put8(b, 0x20);
    put8(b, 0);
    put8(b, 0);
    put8(b, 0);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(x.fillPattern) << 26);
    put16(b, x.foreColor | (65u << 7));
    return record(0x00E0, b);
}

struct Sheet {
    std::u16string name;
    std::string records; // between the sheet's BOF and EOF
    std::uint8_t visibility = 0;
    std::uint8_t type = 0;      // 0 worksheet, 2 chart
    std::string bytesName = {}; // BIFF5: the name's bytes in the code page (else Latin-1 of `name`)
};

struct Book {
    std::vector<Sheet> sheets;
    std::uint16_t activeTab = 0;
    std::vector<Font> fonts = {Font{}, Font{}, Font{}, Font{}};
    std::vector<Xf> cellXfs;        // appended after the 16 standard ones (index 16 on)
    std::string globals;            // more global records (SST, FORMAT, PALETTE, DATEMODE ...)
    std::uint16_t codePage = 0;     // a CODEPAGE record ahead of the fonts, when not 0
    std::uint16_t version = 0x0600; // 0x0500: Excel 5.0-95, in a "Book" stream
    bool biff5() const { return version < 0x0600; }
};

// The workbook stream: globals, then each sheet's substream.
inline std::string workbookStream(const Book& book) {
    std::string g = bof(0x0005, book.version);
    std::string w1(18, '\0');
    w1[10] = static_cast<char>(book.activeTab & 0xFF);
    w1[11] = static_cast<char>(book.activeTab >> 8);
    g += record(0x003D, w1);
    const bool b5 = book.biff5();
    if (book.codePage != 0) g += codePage(book.codePage);
    for (const Font& f : book.fonts) g += font(f, b5);
    for (int i = 0; i < 15; ++i) g += xf(Xf{0, 0, true, 0, 64}, b5);
    g += xf(Xf{}, b5);
    for (const Xf& x : book.cellXfs) g += xf(x, b5);
    std::vector<std::size_t> offsetAt;
    for (const Sheet& s : book.sheets) {
        std::string b;
        put32(b, 0);
        put8(b, s.visibility);
        put8(b, s.type);
        if (b5) {
            b += byteString(s.bytesName.empty() ? latin1(s.name) : s.bytesName, true);
        } else {
            b += unicodeString(s.name, true);
        }
        offsetAt.push_back(g.size() + 4);
        g += record(0x0085, b);
    }
    g += book.globals;
    g += record(0x000A, "");
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const auto off = static_cast<std::uint32_t>(g.size());
        for (int k = 0; k < 4; ++k) g[offsetAt[i] + k] = static_cast<char>((off >> (8 * k)) & 0xFF);
        g += bof(book.sheets[i].type == 2 ? 0x0020 : 0x0010, book.version);
        g += book.sheets[i].records;
        g += record(0x000A, "");
    }
    return g;
}

// A compound file holding one stream named "Workbook" (or `streamName`) (padded to 4096 bytes so it lives in
// regular sectors). `minFatSectors` adds spare allocation-table sectors, so that more than the
// header's 109 are listed and the DIFAT chain is used.
inline std::string compoundFile(std::string stream, unsigned sectorShift = 9, std::uint32_t minFatSectors = 1,
                                std::u16string_view streamName = u"Workbook") {
    const std::uint32_t ss = 1u << sectorShift, per = ss / 4;
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    if (stream.size() < 4096) stream.resize(4096, '\0');
    const std::uint32_t n = static_cast<std::uint32_t>((stream.size() + ss - 1) / ss);
    std::uint32_t f = minFatSectors, d = 0;
    for (;;) {
        const std::uint32_t total = n + f + d + 1;
        const std::uint32_t nf = std::max((total + per - 1) / per, minFatSectors);
        const std::uint32_t nd = nf > 109 ? (nf - 109 + per - 2) / (per - 1) : 0;
        if (nf == f && nd == d) break;
        f = nf;
        d = nd;
    }
    const std::uint32_t fatStart = n, difatStart = n + f, dirStart = n + f + d;
    std::vector<std::uint32_t> fat(static_cast<std::size_t>(f) * per, kFree);
    for (std::uint32_t i = 0; i < n; ++i) fat[i] = i + 1 < n ? i + 1 : kEnd;
    for (std::uint32_t i = 0; i < f; ++i) fat[fatStart + i] = 0xFFFFFFFD;
    for (std::uint32_t i = 0; i < d; ++i) fat[difatStart + i] = 0xFFFFFFFC;
    fat[dirStart] = kEnd;

    std::string out("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');
    put16(out, 0x003E);
    put16(out, sectorShift == 12 ? 4 : 3);
    put16(out, 0xFFFE);
    put16(out, sectorShift);
    put16(out, 6);
    out.append(6, '\0');
    put32(out, sectorShift == 12 ? 1 : 0);
    put32(out, f);
    put32(out, dirStart);
    put32(out, 0);
    put32(out, 4096);
    put32(out, kEnd);
    put32(out, 0);
    put32(out, d ? difatStart : kEnd);
    put32(out, d);
    for (std::uint32_t i = 0; i < 109; ++i) put32(out, i < f ? fatStart + i : kFree);
    out.resize(ss, '\0');
    out += stream;
    out.append(static_cast<std::size_t>(n) * ss - stream.size(), '\0');
    for (const std::uint32_t e : fat) put32(out, e);
    for (std::uint32_t i = 0; i < d; ++i) {
        for (std::uint32_t j = 0; j + 1 < per; ++j) {
            const std::uint32_t k = 109 + i * (per - 1) + j;
            put32(out, k < f ? fatStart + k : kFree);
        }
        put32(out, i + 1 < d ? difatStart + i + 1 : kEnd);
    }
    auto entry = [&](std::u16string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) e[2 * i] = static_cast<char>(name[i]);
        e[0x40] = static_cast<char>(name.empty() ? 0 : 2 * (name.size() + 1));
        e[0x42] = static_cast<char>(type);
        e[0x43] = 1;
        std::string ids;
        put32(ids, kFree);
        put32(ids, kFree);
        put32(ids, child);
        e.replace(0x44, 12, ids);
        std::string tail;
        put32(tail, start);
        put32(tail, size);
        e.replace(0x74, 8, tail);
        out += e;
    };
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(streamName, 2, kFree, 0, static_cast<std::uint32_t>(stream.size()));
    for (std::uint32_t i = 2; i < ss / 128; ++i) entry(u"", 0, kFree, 0, 0);
    return out;
}

} // namespace tablora::sheet::xlswriter
