#include "sheet/xlsx/xlsx_package.h"

#include "sheet/sheet_common.h"
#include "sheet/workbook.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace tablora::sheet::xlsx {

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
    : ZipPackage(path, ZipNaming{"'" + path + "'", "cannot be read", "", NameCase::Ignored},
                 limits().workbook)
    , path_(path)
    , limits_(limits()) {}

std::optional<std::uint64_t> Package::locate(const std::string& part) const {
    const std::optional<std::uint64_t> entry = findEntry(part);
    if (entry || part.find('%') == std::string::npos) return entry;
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
    return findEntry(unescaped);
}

bool Package::has(const std::string& part) const {
    return locate(part).has_value();
}

std::uint64_t Package::storedSize(const std::string& part) const {
    const std::optional<std::uint64_t> entry = locate(part);
    return entry ? storedEntrySize(*entry) : 0;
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

std::unique_ptr<PartStream> Package::open(const std::string& part, bool worksheet) {
    const std::optional<std::uint64_t> entry = locate(part);
    if (!entry) return nullptr;
    // Part names come from the file.
    return openEntry(*entry, quotedInput(part), worksheet ? limits_.sheetPart : limits_.otherPart);
}

bool Package::read(const std::string& part, XmlHandler& handler, bool worksheet) {
    const std::optional<std::uint64_t> entry = locate(part);
    if (!entry) return false;
    parseEntry(*entry, quotedInput(part), worksheet ? limits_.sheetPart : limits_.otherPart, handler);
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
