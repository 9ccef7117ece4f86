#pragma once
// The workbook globals of an .xls stream: its sheets and where they start, the shared strings,
// fonts, number formats, cell formats (XF) and palette. Excel 5.0-95 streams store their text as
// bytes in the workbook's code page; an Excel 2.0-4.0 worksheet carries the same tables before its
// own cells, and an Excel 4.0 workbook keeps each sheet with its tables in a stream of its own.
#include "sheet/range.h"
#include "sheet/sheet_common.h"
#include "sheet/xls/xls_codepage.h"
#include "sheet/xls/xls_stream.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tablora::sheet::xls {

// The columns of an Excel 97-2003 sheet: A to IV.
inline constexpr std::uint32_t kBiff8Cols = 256;

// A cell format (XF): its font and number format, alignment, borders and fill. Colours are
// palette indices.
struct Xf {
    std::uint16_t font = 0;
    std::uint16_t format = 0;
    std::uint8_t hAlign = 0, vAlign = 2, indent = 0;
    bool wrap = false;
    std::uint8_t borderStyle[4] = {0, 0, 0, 0}; // left, right, top, bottom
    std::uint8_t borderColor[4] = {64, 64, 64, 64};
    std::uint8_t pattern = 0;
    std::uint8_t foreColor = 64, backColor = 65;
};

// A sheet as the globals list it: where its substream starts, whether it is hidden (1) or very
// hidden (2), and its type (0 a worksheet, 2 a chart).
struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint8_t visibility = 0;
    std::uint8_t type = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> titleRows; // its print titles' rows
};

struct Globals {
    std::vector<SheetEntry> sheets;
    std::uint16_t activeTab = 0;
    bool haveWindow = false;
    bool date1904 = false;
    std::string sstPool;
    std::vector<std::uint32_t> sstOffsets{0};
    std::vector<Font> fonts;
    std::vector<std::uint16_t> fontColors; // resolved late: PALETTE follows the FONT records
    std::map<std::uint16_t, std::string> formats;
    std::vector<Xf> xfs;
    std::array<Rgb, 64> palette = kDefaultPalette;
    // Excel 5.0-95 (BIFF5/BIFF7): strings are bytes in the code page, records are laid out
    // differently.
    bool byteStrings = false;
    std::uint8_t biff = 8;         // 2, 3, 4: a single worksheet whose formats and fonts precede its cells
    std::uint16_t formatCount = 0; // BIFF2-4 number their FORMAT records in order
    std::map<std::uint16_t, std::uint16_t> biff2Xfs; // BIFF2 cell attributes -> made-up XF
    bool bundle = false; // an Excel 4.0 workbook: each sheet a worksheet stream of its own
    std::uint16_t codePageNumber = 1252;
    std::unique_ptr<CodePage> codePage;

    // A BIFF5 byte string: its 8- or 16-bit length, then its bytes.
    std::string byteString(std::string_view b, std::size_t at, bool shortCount) const {
        const std::size_t n = shortCount ? u8(b, at) : u16(b, at);
        const std::size_t from = at + (shortCount ? 1 : 2);
        if (from + n > b.size()) damaged("a text runs past the end of its record");
        return codePage->decode(b.substr(from, n));
    }

    std::optional<Rgb> color(std::uint16_t index) const {
        if (index < 64) return palette[index];
        return std::nullopt; // 64: system foreground (automatic), 65: system background
    }
    std::string_view sharedString(std::uint32_t i) const {
        if (static_cast<std::size_t>(i) + 1 >= sstOffsets.size())
            damaged("a cell refers to a shared string that does not exist");
        return std::string_view(sstPool).substr(sstOffsets[i], sstOffsets[i + 1] - sstOffsets[i]);
    }
};

// The look a BIFF2 cell carries in its own three attribute bytes: format and font, alignment.
inline std::uint16_t biff2Key(std::string_view b) {
    return static_cast<std::uint16_t>(u8(b, 5) | (u8(b, 6) & 0x07) << 8);
}

// The globals of a workbook stream, or of an Excel 2.0-4.0 worksheet (then a single sheet named
// `sheetName`). `codePage`: that of a workbook around the stream, for a sheet that does not name
// its own.
Globals readGlobals(std::string_view stream, const std::string& sheetName, std::uint16_t codePage = 1252);

} // namespace tablora::sheet::xls
