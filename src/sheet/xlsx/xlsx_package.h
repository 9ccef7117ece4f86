#pragma once
// The OOXML package: the parts of a ZIP archive (sheet/zip_package.h), found by the names its
// relationships give them, each part's decompressed size and the whole workbook's capped by the
// bytes actually produced.
#include "sheet/range.h"
#include "sheet/zip_package.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet::xlsx {

struct Limits {
    std::uint64_t sheetPart = std::uint64_t{1} << 30;   // one worksheet
    std::uint64_t otherPart = std::uint64_t{256} << 20; // shared strings, styles, anything else
    std::uint64_t workbook = std::uint64_t{2} << 30;    // all parts read together
};
// The limits every package opened afterwards applies (tests and the fuzzer lower them).
Limits& limits();

inline std::string_view localName(const char* name) {
    const char* start = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

// Element and text callbacks. Names come without their namespace prefix.
class XmlHandler : public XmlPartHandler {
public:
    virtual void start(std::string_view name, const char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    // Called only while wantText() is true.
    virtual void text(const char* s, int length) = 0;
    bool wantText() const { return wantText_; }

    void startElement(const char* name, const char** attributes) final { start(localName(name), attributes); }
    void endElement(const char* name) final { end(localName(name)); }
    void characters(const char* s, int length) final {
        if (wantText_) text(s, length);
    }

protected:
    bool wantText_ = false;
};

// The value of an attribute (by name without prefix), or nullptr.
const char* attribute(const char** attributes, std::string_view name);

class Package : public ZipPackage {
public:
    // Opens the archive; throws Error naming `path` when it is no readable ZIP archive.
    // Its errors read "'PATH' cannot be read: WHY."
    explicit Package(const std::string& path);

    bool has(const std::string& part) const;
    // The stored (compressed) size of a part, 0 if none. Bounded by the file itself.
    std::uint64_t storedSize(const std::string& part) const;
    // Streams one part through `handler`; false when the part does not exist.
    bool read(const std::string& part, XmlHandler& handler, bool worksheet = false);
    // A part's bytes as they unpack (a worksheet under the worksheet limit); nullptr when the part
    // does not exist.
    std::unique_ptr<PartStream> open(const std::string& part, bool worksheet = false);

    const std::string& path() const { return path_; }

private:
    // The entry of a part. A name written with %-escapes (as relationship targets are URIs) is
    // looked for as written, then unescaped.
    std::optional<std::uint64_t> locate(const std::string& part) const;
    std::string path_;
    Limits limits_;
};

// Runs `copy`, wording what goes wrong as the package's error about its active sheet: too little
// memory, or an error the builder raised without naming the file.
std::shared_ptr<const CopiedRange>
copyActiveSheet(const Package& package, const std::function<std::shared_ptr<const CopiedRange>()>& copy);

// ---------------------------------------------------------------------------------------------
// Relationships: how a package names its parts, wherever they sit.

struct Relationship {
    std::string id, type;
    std::string target; // the part name, resolved against the naming part's folder
};

// The folder of a part name, with its trailing slash ("" at the package root).
std::string directoryOf(const std::string& part);
// A relationship target resolved against `baseDir`: "../" steps up, a leading "/" is the root.
std::string resolveTarget(const std::string& baseDir, std::string_view target);
// The internal relationships of `part` ("" for the package's own), from DIR/_rels/NAME.rels.
std::vector<Relationship> relationshipsOf(Package& package, const std::string& part);
// The part the package's officeDocument relationship names (transitional or strict), or "".
std::string mainDocumentPart(Package& package);
// A part's content type from [Content_Types].xml (override first, then extension), or "".
std::string contentTypeOf(Package& package, const std::string& part);
// Whether the workbook part is the binary kind (.xlsb), which has no XML to read.
bool isBinaryWorkbook(Package& package, const std::string& workbookPart);

// What a workbook part's relationships name: its shared strings, styles and theme, and its sheets.
struct WorkbookLinks {
    std::string sharedStrings, styles, theme;
    std::vector<Relationship> rels;
    // The worksheet part of the sheet `sheetName` whose relationship is `relId`; fails for a chart
    // or dialog sheet, which has no cells, and for a sheet without a part.
    std::string worksheetPart(const Package& package, const std::string& relId,
                              const std::string& sheetName) const;
};
WorkbookLinks workbookLinks(Package& package, const std::string& workbookPart);

enum class MainDocument { Workbook, BinaryWorkbook, OtherDocument, None };
// What the package's main document is: a spreadsheet workbook (transitional or strict XML), a
// binary workbook (.xlsb), another kind of document (a text document, a presentation), or none
// named.
MainDocument mainDocumentKind(Package& package);

} // namespace tablora::sheet::xlsx
