#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tablora::sheet {
class CopiedRange;
}

namespace tablora::platform {

namespace mime {
inline constexpr const char* kText = "text/plain";
inline constexpr const char* kHtml = "text/html";
// The spreadsheet engine's own lossless range format (versioned; see sheet/range_codec.h).
inline constexpr const char* kRange = "application/x-tablora-range";
} // namespace mime

// What a copy puts on the clipboard. Formats are produced when a reader asks for them, so a copy
// costs only what is read.
class ClipboardContent {
public:
    virtual ~ClipboardContent() = default;
    virtual std::vector<std::string> formats() const = 0;
    // The bytes of one format ("" for a format not offered). Text is UTF-8.
    virtual std::string data(const std::string& format) const = 0;
    // The copied range itself, when the content comes from this process's spreadsheet engine.
    virtual std::shared_ptr<const sheet::CopiedRange> range() const { return nullptr; }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setContent(std::shared_ptr<const ClipboardContent> content) = 0;
    // What the clipboard holds now; never null (an empty content when it holds nothing).
    // Throws std::runtime_error when the clipboard cannot be read.
    virtual std::shared_ptr<const ClipboardContent> content() = 0;
    // The plain text, "" when the clipboard holds no text. Throws when it cannot be read.
    std::string text() { return content()->data(mime::kText); }
};

// A content of fixed byte strings, for text and HTML put on the clipboard by others.
class StaticClipboardContent : public ClipboardContent {
public:
    void add(std::string format, std::string bytes);
    std::vector<std::string> formats() const override;
    std::string data(const std::string& format) const override;

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

} // namespace tablora::platform
