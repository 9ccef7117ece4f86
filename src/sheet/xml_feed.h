#pragma once
// Feeding a part's bytes to an expat parser in time linear in its size, however long its tokens.
//
// Expat keeps a token that a buffer cuts short (a comment, a start tag with its attributes, a
// name) and scans it again from its start with every buffer that follows; fed in fixed chunks, a
// token of n bytes costs time n squared. The feed gathers at least as many new bytes as are still
// pending before it calls the parser again, so a pending token at least doubles from one call to
// the next and the scans add up to a small multiple of the part. It also refuses a part with a
// token longer than any workbook holds, which keeps the parser's buffer bounded.
#include <cstddef>
#include <cstdint>
#include <expat.h>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tablora::sheet {

// The longest token a part may hold (tests lower it).
std::size_t& maxXmlTokenBytes();

class XmlFeed {
public:
    // Called with the reason ("its part NAME holds a single XML token longer than 16 MB, which no
    // workbook holds", without a full stop) when a token passes the limit; it must throw.
    using Fail = std::function<void(const std::string& why)>;

    // `parser` stays the caller's: its handlers, user data and lifetime.
    XmlFeed(XML_Parser parser, std::string_view part, Fail fail);
    XmlFeed(const XmlFeed&) = delete;
    XmlFeed& operator=(const XmlFeed&) = delete;

    // The next bytes of the part. Returns what XML_Parse would: XML_STATUS_ERROR for malformed
    // XML and also when a handler stopped the parser (XML_StopParser); the bytes may be parsed
    // later, once enough are gathered.
    XML_Status feed(const char* data, std::size_t size);
    // The same without the copy: room for the next bytes, to be written directly, and then how
    // many were written there.
    std::span<char> space();
    XML_Status filled(std::size_t size);
    // The end of the part: parses what is still gathered as the final buffer.
    XML_Status finish();

    // The bytes the parser kept from its last call without consuming them (an unfinished token).
    std::uint64_t pending() const { return pending_; }
    // The bytes the parser has scanned so far, counting those it scanned again.
    std::uint64_t scanned() const { return scanned_; }

private:
    XML_Status parse(bool final);

    XML_Parser parser_;
    std::string part_;
    Fail fail_;
    std::size_t limit_;
    char* buffer_ = nullptr; // the parser's buffer being gathered into
    std::size_t want_ = 0, filled_ = 0;
    std::uint64_t passed_ = 0, pending_ = 0, scanned_ = 0;
};

} // namespace tablora::sheet
