#pragma once
// Building XML text fast: appends into a buffer that is handed on in chunks, so a writer never
// holds the whole document. Text goes through appendText, which escapes markup characters,
// drops characters XML 1.0 does not allow and replaces malformed UTF-8 by U+FFFD.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tablora::doc {

class XmlOut {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit XmlOut(Sink sink, std::size_t chunk = 256 * 1024);

    void raw(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= chunk_) flush();
    }
    void raw(char c) { buf_.push_back(c); }
    void number(std::int64_t v);
    // Escaped character data or attribute value (quotes escaped too).
    void text(std::string_view s);
    // Hands the buffered bytes to the sink.
    void flush();
    std::uint64_t total() const { return total_ + buf_.size(); }

private:
    std::string buf_;
    Sink sink_;
    std::size_t chunk_;
    std::uint64_t total_ = 0;
};

// Appends `s` escaped for XML; the same rules as XmlOut::text.
void appendEscaped(std::string& out, std::string_view s);

// Length of a valid, XML-allowed UTF-8 sequence starting at s[i] (0 when malformed or not
// allowed). s[i] must be >= 0x80.
std::size_t validUtf8Sequence(std::string_view s, std::size_t i);

} // namespace tablora::doc
