#include "sheet/xml_feed.h"

#include "sheet/workbook.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tablora::sheet {

namespace {

// The usual amount handed to the parser at once.
constexpr std::size_t kChunk = 256 * 1024;

std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::size_t& maxXmlTokenBytes() {
    // The longest token of a real workbook is a start tag carrying a cell's text in an attribute:
    // 32,767 characters, at most 6 bytes each once escaped ("&quot;"), some 200 KB. 16 MB leaves
    // ample room and keeps the parser's buffer within a few times that.
    static std::size_t limit = std::size_t{16} << 20;
    return limit;
}

XmlFeed::XmlFeed(XML_Parser parser, std::string_view part, Fail fail)
    : parser_(parser)
    , part_(part)
    , fail_(std::move(fail))
    , limit_(maxXmlTokenBytes()) {}

XML_Status XmlFeed::feed(const char* data, std::size_t size) {
    while (size > 0) {
        const std::span<char> room = space();
        const std::size_t n = std::min(size, room.size());
        std::memcpy(room.data(), data, n);
        data += n;
        size -= n;
        const XML_Status status = filled(n);
        if (status != XML_STATUS_OK) return status;
    }
    return XML_STATUS_OK;
}

std::span<char> XmlFeed::space() {
    if (!buffer_) {
        // As many new bytes as the parser still holds: a pending token doubles per call.
        want_ = static_cast<std::size_t>(std::max<std::uint64_t>(kChunk, pending_));
        buffer_ = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(want_)));
        if (!buffer_) throw std::bad_alloc();
        filled_ = 0;
    }
    return {buffer_ + filled_, want_ - filled_};
}

XML_Status XmlFeed::filled(std::size_t size) {
    filled_ += std::min(size, want_ - filled_);
    return filled_ == want_ ? parse(false) : XML_STATUS_OK;
}

XML_Status XmlFeed::finish() {
    return parse(true);
}

XML_Status XmlFeed::parse(bool final) {
    const std::size_t n = buffer_ ? filled_ : 0;
    const bool gathered = buffer_ != nullptr;
    buffer_ = nullptr;
    filled_ = 0;
    passed_ += n;
    scanned_ += pending_ + n;
    const XML_Status status = gathered ? XML_ParseBuffer(parser_, static_cast<int>(n), final)
                                       : XML_Parse(parser_, nullptr, 0, final);
    if (status != XML_STATUS_OK || final) return status;
    // After a call, the parse position is where the unfinished token starts.
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    pending_ =
        at >= 0 && static_cast<std::uint64_t>(at) <= passed_ ? passed_ - static_cast<std::uint64_t>(at) : 0;
    if (pending_ > limit_) {
        const std::string why = "its part " + part_ + " holds a single XML token longer than " +
                                sizeText(limit_) + ", which no workbook holds";
        fail_(why);
        throw Error(why + ".");
    }
    return status;
}

} // namespace tablora::sheet
