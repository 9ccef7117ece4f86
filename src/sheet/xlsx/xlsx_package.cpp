#include "sheet/xlsx/xlsx_package.h"

#include "sheet/file_open.h"
#include "sheet/sheet_common.h"
#include "sheet/workbook.h"
#include "sheet/xml_feed.h"
#include "sheet/zip_entries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <expat.h>
#include <new>
#include <optional>
#include <unistd.h>
#include <zip.h>

namespace tablora::sheet::xlsx {

namespace {

constexpr int kChunk = 256 * 1024;

std::string zipErrorText(int code) {
    switch (code) {
    case ZIP_ER_NOZIP: return "it is not a ZIP archive, or the archive is cut short";
    case ZIP_ER_INCONS: return "the ZIP archive is inconsistent";
    case ZIP_ER_CRC: return "a part of the ZIP archive fails its checksum";
    case ZIP_ER_COMPNOTSUPP: return "the ZIP archive uses an unsupported compression method";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD: return "the workbook is encrypted";
    case ZIP_ER_ZLIB: return "a part of the ZIP archive cannot be decompressed";
    case ZIP_ER_EOF: return "the ZIP archive ends too early";
    case ZIP_ER_READ: return "the file cannot be read";
    case ZIP_ER_MEMORY: return "there is not enough memory";
    default: {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        std::string s = zip_error_strerror(&e);
        zip_error_fini(&e);
        return "the ZIP archive is damaged (" + s + ")";
    }
    }
}

std::string sizeText(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

struct Stream {
    XmlHandler* handler;
    XML_Parser parser;
    std::exception_ptr error;
    bool doctype = false;
};

void stop(Stream& s) {
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = *static_cast<Stream*>(data);
    try {
        s.handler->start(localName(name), atts);
    } catch (...) {
        s.error = std::current_exception();
        stop(s);
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<Stream*>(data);
    try {
        s.handler->end(localName(name));
    } catch (...) {
        s.error = std::current_exception();
        stop(s);
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Stream*>(data);
    if (!s.handler->wantText()) return;
    try {
        s.handler->text(text, length);
    } catch (...) {
        s.error = std::current_exception();
        stop(s);
    }
}

// Document type declarations have no place in a workbook; refusing them keeps entity expansion out.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& s = *static_cast<Stream*>(data);
    s.doctype = true;
    stop(s);
}

} // namespace

Limits& limits() {
    static Limits l;
    return l;
}

const char* attribute(const char** attributes, std::string_view name) {
    for (const char** a = attributes; *a; a += 2)
        if (localName(a[0]) == name) return a[1];
    return nullptr;
}

Package::Package(const std::string& path)
    : path_(path)
    , limits_(limits()) {
    // Never block on anything but a regular file, even one swapped in after a check.
    std::string why;
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) fail(why);
    const int fd = file->release();
    int err = 0;
    zip_ = zip_fdopen(fd, ZIP_RDONLY, &err);
    if (!zip_) {
        ::close(fd);
        fail(zipErrorText(err));
    }
    if (const auto name = duplicateEntryName(zip_)) {
        zip_discard(zip_); // no destructor runs for an object whose constructor throws
        zip_ = nullptr;
        fail("its ZIP archive holds two entries named " + quotedInput(*name) +
             ", so which one is meant cannot be told");
    }
}

Package::~Package() {
    if (zip_) zip_discard(zip_);
}

void Package::fail(const std::string& why) const {
    throw Error("'" + path_ + "' cannot be read: " + why + ".");
}

std::int64_t Package::locate(const std::string& part) const {
    const zip_int64_t index = zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE);
    if (index >= 0 || part.find('%') == std::string::npos) return index;
    std::string unescaped;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto hex = [&](std::size_t at) -> int {
            if (at >= part.size()) return -1;
            const char c = part[at];
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (part[i] == '%' && hex(i + 1) >= 0 && hex(i + 2) >= 0 && (hex(i + 1) | hex(i + 2)) != 0) {
            unescaped += static_cast<char>(hex(i + 1) * 16 + hex(i + 2));
            i += 2;
        } else {
            unescaped += part[i];
        }
    }
    return zip_name_locate(zip_, unescaped.c_str(), ZIP_FL_NOCASE);
}

bool Package::has(const std::string& part) const {
    return locate(part) >= 0;
}

std::uint64_t Package::storedSize(const std::string& part) const {
    const zip_int64_t index = locate(part);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_COMP_SIZE))
        return 0;
    return st.comp_size;
}

std::shared_ptr<const CopiedRange>
copyActiveSheet(const Package& package, const std::function<std::shared_ptr<const CopiedRange>()>& copy) {
    try {
        return copy();
    } catch (const std::bad_alloc&) {
        package.fail("there is not enough memory to read its active sheet");
    } catch (const Error& e) {
        const std::string prefix = "'" + package.path() + "'";
        std::string_view why(e.what());
        if (why.starts_with(prefix)) throw;
        if (why.ends_with('.')) why.remove_suffix(1); // the sentence goes on
        std::string text(why);
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = static_cast<char>(text[0] - 'A' + 'a');
        package.fail("its active sheet cannot be copied: " + text);
    }
}

PartStream::PartStream(Package& package, zip_file_t* file, std::string name, std::uint64_t limit)
    : package_(package)
    , file_(file)
    , name_(std::move(name))
    , limit_(limit) {}

PartStream::~PartStream() {
    zip_fclose(file_);
}

std::size_t PartStream::read(char* out, std::size_t size) {
    const zip_int64_t n = zip_fread(file_, out, std::min<std::size_t>(size, kChunk));
    if (n < 0)
        package_.fail(zipErrorText(zip_error_code_zip(zip_file_get_error(file_))) + " (" + name_ + ")");
    bytes_ += static_cast<std::uint64_t>(n);
    package_.total_ += static_cast<std::uint64_t>(n);
    if (bytes_ > limit_)
        package_.fail("its part " + name_ + " unpacks to more than " + sizeText(limit_) +
                      ", more than a workbook holds");
    if (package_.total_ > package_.limits_.workbook)
        package_.fail("it unpacks to more than " + sizeText(package_.limits_.workbook) +
                      ", more than a workbook holds");
    return static_cast<std::size_t>(n);
}

std::unique_ptr<PartStream> Package::open(const std::string& part, bool worksheet) {
    const zip_int64_t index = locate(part);
    if (index < 0) return nullptr;
    std::string name = quotedInput(part); // part names come from the file
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) fail(zipErrorText(zip_error_code_zip(zip_get_error(zip_))) + " (" + name + ")");
    return std::unique_ptr<PartStream>(
        new PartStream(*this, file, std::move(name), worksheet ? limits_.sheetPart : limits_.otherPart));
}

bool Package::read(const std::string& part, XmlHandler& handler, bool worksheet) {
    const std::unique_ptr<PartStream> stream = open(part, worksheet);
    if (!stream) return false;
    const std::string& name = stream->name_;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) fail("there is not enough memory");
    struct Guard {
        XML_Parser p;
        ~Guard() { XML_ParserFree(p); }
    } guard{parser};

    Stream s{&handler, parser, nullptr};
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);

    XmlFeed feed(parser, name, [this](const std::string& why) { fail(why); });
    for (;;) {
        const std::span<char> room = feed.space();
        const std::size_t n = stream->read(room.data(), room.size());
        const XML_Status status = n == 0 ? feed.finish() : feed.filled(n);
        if (status == XML_STATUS_ERROR) {
            if (s.error) std::rethrow_exception(s.error);
            if (s.doctype)
                fail("its part " + name + " holds a document type declaration, which workbooks never do");
            fail("its part " + name + " is not well-formed XML (" +
                 XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
        }
        if (s.error) std::rethrow_exception(s.error);
        if (n == 0) break;
    }
    return true;
}

} // namespace tablora::sheet::xlsx

namespace tablora::sheet::xlsx {

namespace {

constexpr std::string_view kBinaryWorkbookType = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return low(x) == low(y);
           });
}

bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && sameIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

std::string relsPartOf(const std::string& part) {
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

class RelsHandler : public XmlHandler {
public:
    explicit RelsHandler(std::string base)
        : base_(std::move(base)) {}
    std::vector<Relationship> rels;
    void start(std::string_view name, const char** atts) override {
        if (name != "Relationship" || rels.size() >= 100000) return;
        if (const char* mode = attribute(atts, "TargetMode"); mode && std::strcmp(mode, "External") == 0)
            return;
        const char* id = attribute(atts, "Id");
        const char* type = attribute(atts, "Type");
        const char* target = attribute(atts, "Target");
        if (type && target) rels.push_back({id ? id : "", type, resolveTarget(base_, target)});
    }
    void end(std::string_view) override {}
    void text(const char*, int) override {}

private:
    std::string base_;
};

class ContentTypesHandler : public XmlHandler {
public:
    explicit ContentTypesHandler(const std::string& part)
        : part_(part) {
        const auto slash = part.rfind('/');
        const auto dot = part.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            extension_ = part.substr(dot + 1);
    }
    std::string overridden, byExtension;
    void start(std::string_view name, const char** atts) override {
        const char* type = attribute(atts, "ContentType");
        if (!type) return;
        if (name == "Override") {
            const char* partName = attribute(atts, "PartName");
            if (partName && overridden.empty() && sameIgnoringCase(resolveTarget("", partName), part_))
                overridden = type;
        } else if (name == "Default") {
            const char* ext = attribute(atts, "Extension");
            if (ext && byExtension.empty() && !extension_.empty() && sameIgnoringCase(ext, extension_))
                byExtension = type;
        }
    }
    void end(std::string_view) override {}
    void text(const char*, int) override {}

private:
    std::string part_, extension_;
};

// Stops reading a part at its first element, whose name it keeps.
struct RootFound {};
class RootHandler : public XmlHandler {
public:
    std::string root;
    void start(std::string_view name, const char**) override {
        root = name;
        throw RootFound{};
    }
    void end(std::string_view) override {}
    void text(const char*, int) override {}
};

} // namespace

std::string directoryOf(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string resolveTarget(const std::string& baseDir, std::string_view target) {
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : baseDir + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(std::move(piece));
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::vector<Relationship> relationshipsOf(Package& package, const std::string& part) {
    RelsHandler handler(directoryOf(part));
    package.read(relsPartOf(part), handler);
    return std::move(handler.rels);
}

WorkbookLinks workbookLinks(Package& package, const std::string& workbookPart) {
    WorkbookLinks links;
    links.rels = relationshipsOf(package, workbookPart);
    for (const auto& r : links.rels) {
        if (r.type.ends_with("/sharedStrings"))
            links.sharedStrings = r.target;
        else if (r.type.ends_with("/styles"))
            links.styles = r.target;
        else if (r.type.ends_with("/theme") && links.theme.empty())
            links.theme = r.target;
    }
    return links;
}

std::string WorkbookLinks::worksheetPart(const Package& package, const std::string& relId,
                                         const std::string& sheetName) const {
    for (const auto& r : rels)
        if (r.id == relId) {
            if (!r.type.ends_with("/worksheet"))
                package.fail("its active sheet " + quotedInput(sheetName) +
                             " is a chart or dialog sheet, which has no cells");
            if (!r.target.empty()) return r.target;
            break;
        }
    package.fail("its active sheet " + quotedInput(sheetName) + " has no part in the package");
}

std::string mainDocumentPart(Package& package) {
    for (auto& r : relationshipsOf(package, ""))
        if (r.type.ends_with("/officeDocument")) return std::move(r.target);
    return {};
}

std::string contentTypeOf(Package& package, const std::string& part) {
    ContentTypesHandler handler(part);
    try {
        package.read("[Content_Types].xml", handler);
    } catch (const Error&) {
        return {}; // a damaged list names no type; the parts themselves still tell
    }
    return handler.overridden.empty() ? handler.byExtension : handler.overridden;
}

bool isBinaryWorkbook(Package& package, const std::string& workbookPart) {
    const std::string type = contentTypeOf(package, workbookPart);
    if (!type.empty()) return sameIgnoringCase(type, kBinaryWorkbookType);
    return endsWithIgnoringCase(workbookPart, ".bin");
}

MainDocument mainDocumentKind(Package& package) {
    const std::string main = mainDocumentPart(package);
    if (main.empty() || !package.has(main)) return MainDocument::None;
    const std::string type = contentTypeOf(package, main);
    if (!type.empty()) {
        if (sameIgnoringCase(type, kBinaryWorkbookType)) return MainDocument::BinaryWorkbook;
        const bool workbook = type.find("spreadsheetml") != std::string::npos ||
                              std::string_view(type).starts_with("application/vnd.ms-excel");
        return workbook ? MainDocument::Workbook : MainDocument::OtherDocument;
    }
    if (endsWithIgnoringCase(main, ".bin")) return MainDocument::BinaryWorkbook;
    RootHandler root;
    try {
        package.read(main, root);
    } catch (const RootFound&) {}
    return root.root == "workbook" ? MainDocument::Workbook : MainDocument::OtherDocument;
}

} // namespace tablora::sheet::xlsx
