#include "document/xml_out.h"

#include <charconv>

namespace tablora::doc {

namespace {
// 0: copy as is; 1: needs attention (markup, control, non-ASCII).
struct Table {
    unsigned char v[256]{};
    constexpr Table() {
        for (int c = 0; c < 0x20; ++c) v[c] = 1;
        for (unsigned char c : {'&', '<', '>', '"'}) v[c] = 1;
        for (int c = 0x80; c < 0x100; ++c) v[c] = 1;
    }
};
constexpr Table kSpecial;
} // namespace

std::size_t validUtf8Sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char d = b(i + k);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0; // surrogates
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return len;
}

void appendEscaped(std::string& out, std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        std::size_t start = i;
        while (i < n && !kSpecial.v[static_cast<unsigned char>(s[i])]) ++i;
        if (i > start) out.append(s.data() + start, i - start);
        if (i >= n) break;
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '&':
            out.append("&amp;");
            ++i;
            break;
        case '<':
            out.append("&lt;");
            ++i;
            break;
        case '>':
            out.append("&gt;");
            ++i;
            break;
        case '"':
            out.append("&quot;");
            ++i;
            break;
        case '\t':
            out.append("&#9;");
            ++i;
            break;
        case '\n':
            out.append("&#10;");
            ++i;
            break;
        case '\r':
            out.append("&#13;");
            ++i;
            break;
        default:
            if (c < 0x80) { // other control characters are not allowed in XML 1.0
                ++i;
            } else if (std::size_t len = validUtf8Sequence(s, i)) {
                out.append(s.data() + i, len);
                i += len;
            } else {
                out.append("\xEF\xBF\xBD");
                ++i;
            }
        }
    }
}

XmlOut::XmlOut(Sink sink, std::size_t chunk)
    : sink_(std::move(sink))
    , chunk_(chunk) {
    buf_.reserve(chunk + 64 * 1024);
}

void XmlOut::number(std::int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, static_cast<std::size_t>(r.ptr - tmp));
}

void XmlOut::text(std::string_view s) {
    appendEscaped(buf_, s);
    if (buf_.size() >= chunk_) flush();
}

void XmlOut::flush() {
    if (buf_.empty()) return;
    total_ += buf_.size();
    sink_(buf_);
    buf_.clear();
}

} // namespace tablora::doc
