#include "sheet/xls/xls_codepage.h"

#include "sheet/sheet_common.h"

#include <cerrno>
#include <iconv.h>

namespace tablora::sheet::xls {

std::string iconvName(std::uint16_t codePage) {
    switch (codePage) {
    case 367: return "ASCII";
    case 1200: return "UTF-16LE";
    case 10000:
    case 32768: return "MACINTOSH";
    case 10001: return "SHIFT_JIS";
    case 10002: return "BIG5";
    case 10003: return "UHC";
    case 10007: return "MAC-CYRILLIC";
    case 10008: return "GB2312";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 32769: return "CP1252";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 37 && codePage < 10000) return "CP" + std::to_string(codePage);
    return "";
}

namespace {

iconv_t openFor(std::uint16_t codePage) {
    const std::string name = iconvName(codePage);
    if (!name.empty()) {
        const iconv_t cd = iconv_open("UTF-8", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
    }
    return iconv_open("UTF-8", "CP1252");
}

} // namespace

CodePage::CodePage(std::uint16_t codePage) {
    const iconv_t cd = openFor(codePage);
    if (cd != reinterpret_cast<iconv_t>(-1)) cd_ = cd;
}

CodePage::~CodePage() {
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

void CodePage::decode(std::string& out, std::string_view bytes) const {
    if (!cd_) { // no iconv at all: Latin-1
        for (const char c : bytes) appendUtf8(out, static_cast<unsigned char>(c));
        return;
    }
    const auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // An invalid or incomplete sequence: one replacement character for its first byte.
        appendUtf8(out, 0xFFFD);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
}

} // namespace tablora::sheet::xls
