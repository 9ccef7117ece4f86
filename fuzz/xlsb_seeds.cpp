// Writes the seeds of fuzz/corpus/xlsb_fuzz:
//   g++ -std=c++20 -Itests/sheet -Ifuzz fuzz/xlsb_seeds.cpp -lz -o /tmp/xlsb_seeds && /tmp/xlsb_seeds
// (run from the repository's root). Not part of the build. Its book.xlsb is also the committed
// fixture tests/sheet/fixtures/xlsb/writer.xlsb.
#include "fuzz_package.h"
#include "xlsb_writer.h"

#include <fstream>

using namespace tablora::sheet::xlsbwriter;

namespace {

void save(const std::string& name, const std::string& data) {
    std::ofstream("fuzz/corpus/xlsb_fuzz/" + name, std::ios::binary) << data;
}

Styles styles() {
    Styles s;
    s.numFmts = {{164, u"0.000"}, {165, u"yyyy-mm-dd"}};
    s.fonts.push_back(Font{u"Arial", 240, true, true, true, 1, color(2, 0xFF0000)});
    s.fills.push_back(Fill{1, color(3, 4, 8000), color(1, 64), ""});
    Fill gradient;
    gradient.pattern = 0x28;
    gradient.gradientStop = color(2, 0x123456);
    s.fills.push_back(gradient);
    Border b;
    b.bottom = {1, color(2, 0x0000FF)};
    b.left = {6, color(1, 10)};
    s.borders.push_back(b);
    s.cellXfs.push_back(Xf{164, 1, 2, 1, 2, 2, 1, true});
    Xf gradientDate;
    gradientDate.numFmt = 165;
    gradientDate.fill = 3;
    s.cellXfs.push_back(gradientDate);
    return s;
}

std::string cells() {
    return rowHdr(0) + str(0, u"text \U0001F600") + rk(1, rkInt(42), 1) + real(2, 45000.5, 2) + isst(3, 0) +
           boolean(4, true) + error(5, 0x07) + rowHdr(1, 600) + fmlaNum(0, 1.5) + fmlaString(1, u"f") +
           fmlaBool(2, false) + fmlaError(3, 0x2A) + rstring(4, u"rich") + blank(5, 1) +
           rowHdr(2, 300, true) + rk(0, 0x3FF80000) +
           record(kShortRk, shortHead(0) + std::string("\x0A\0\0\0", 4)) +
           record(kShortSt, shortHead(1) + wide(u"s")) +
           record(kShortIsst, shortHead(0) + std::string(4, '\0'));
}

std::string sheet() {
    return sheetPart(cells(), wsDim(0, 2, 0, 5) + wsFmtInfo(0xFFFFFFFF, 8, 300) + colInfo(1, 2, 3000, true),
                     mergeCell(1, 2, 4, 5));
}

} // namespace

int main() {
    Book b = oneSheet(sheet(), {u"shared", u"two"});
    b.styles = styles();
    b.sheets.push_back({u"Hidden", sheetPart(rowHdr(0) + rk(0, rkInt(1))), 1});
    b.date1904 = true;
    std::vector<std::pair<std::string, std::string_view>> entries;
    const auto parts = packageParts(b);
    for (const auto& [name, data] : parts) entries.emplace_back(name, data);
    save("book.xlsb", tablora::fuzz::storedZip(entries));
    save("records.txt", "XLSB\n" + sheet() + "\n--\n" + sharedStrings({u"shared", u"two"}, true) + "\n--\n" +
                            stylesPart(styles()) + "\n--\n" + workbookPart(b));
    save("records_plain.txt",
         "XLSB\n" + sheetPart(rowHdr(0) + isst(0, 0) + rk(1, rkInt(7))) + "\n--\n" + sharedStrings({u"a"}));
}
