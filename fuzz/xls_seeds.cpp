// Writes the synthetic seeds of fuzz/corpus/xls_fuzz (the other seeds are the test fixtures):
//   g++ -std=c++20 -Itests/sheet fuzz/xls_seeds.cpp -o /tmp/xls_seeds && /tmp/xls_seeds
// (run from the repository's root). Not part of the build.
#include "xls_writer.h"

#include <fstream>
using namespace tablora::sheet::xlswriter;
int main() {
    Book b;
    b.fonts = {Font{}, Font{u"Two"}, Font{u"Three"}, Font{u"Four"},
               Font{u"Courier New", 240, true, true, 10}};
    b.cellXfs = {Xf{3}, Xf{5}, Xf{0, 0, false, 1, 13}};
    std::string sst;
    put32(sst, 3);
    put32(sst, 3);
    sst += unicodeString(u"abc");
    put16(sst, 4);
    put8(sst, 0);
    std::string c1;
    put8(c1, 1);
    for (char16_t c : std::u16string(u"\u00C4\u20AC\u00D6x")) put16(c1, c);
    c1 += unicodeString(u"\u03B1\u03B2");
    b.globals = record(0xFC, sst) + record(0x3C, c1) + record(0x22, std::string("\1\0", 2));
    std::string r = rk(0, 0, 22) + number(0, 1, 3.5, 16) + labelSst(1, 0, 0) + labelSst(1, 1, 1, 17) +
                    labelSst(1, 2, 2, 18) + label(2, 0, u"plain") + boolErr(3, 0, 1, false) +
                    boolErr(3, 1, 0x2A, true);
    std::string mb;
    put16(mb, 4);
    put16(mb, 2);
    for (int x : {15, 16, 18}) put16(mb, x);
    put16(mb, 4);
    r += record(0xBE, mb);
    std::string mc;
    put16(mc, 1);
    put16(mc, 4);
    put16(mc, 5);
    put16(mc, 0);
    put16(mc, 1);
    r += record(0xE5, mc);
    b.sheets = {Sheet{u"A", r}, Sheet{u"B", label(0, 0, u"b")}};
    std::ofstream("fuzz/corpus/xls_fuzz/synthetic.xls", std::ios::binary) << compoundFile(workbookStream(b));
    std::ofstream("fuzz/corpus/xls_fuzz/synthetic_4k.xls", std::ios::binary)
        << compoundFile(workbookStream(b), 12);
    std::ofstream("fuzz/corpus/xls_fuzz/synthetic_difat.xls", std::ios::binary)
        << compoundFile(workbookStream(b), 9, 130);

    // Excel 5.0-95: byte strings in a code page (Shift-JIS here), a BIFF5 FORMAT, RSTRING and a
    // formula's STRING record, in a "Book" stream.
    Book b5;
    b5.version = 0x0500;
    b5.codePage = 932;
    b5.fonts.push_back(Font{u"Times", 240, true});
    b5.cellXfs = {Xf{5, 164}, Xf{0, 14, false, 1, 13}};
    std::string fmt;
    put16(fmt, 164);
    fmt += byteString("0.00\" \x89\x7e\"", true);
    b5.globals = record(0x041E, fmt);
    std::string r5 = number(0, 0, 2.5, 16) + rk(0, 1, 45000 << 2 | 2, 17) + label5(1, 0, "\x8a\xbf\x8e\x9a");
    std::string rs = cellHead(2, 0, 15) + byteString("rich");
    put8(rs, 1);
    put16(rs, 0x0005);
    r5 += record(0x00D6, rs);
    std::string f = cellHead(2, 27, 15) + std::string("\0\0\0\0\0\0\xff\xff", 8) + std::string(6, '\0');
    r5 += record(0x0006, f) + record(0x0207, byteString("\x93\xfa\x96\x7b"));
    Sheet s5{u"x", r5};
    s5.bytesName = "\x8a\xbf";
    b5.sheets = {s5, Sheet{u"B", label5(0, 0, "b")}};
    std::ofstream("fuzz/corpus/xls_fuzz/biff5_cp932.xls", std::ios::binary)
        << compoundFile(workbookStream(b5), 9, 1, u"Book");
}
