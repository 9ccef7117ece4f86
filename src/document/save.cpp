#include "document/save.h"

#include "document/docx_writer.h"
#include "document/html_writer.h"
#include "document/text_writer.h"

#include <cctype>

namespace tablora::doc {

std::optional<SaveFormat> namedFormat(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string ext;
    for (char c : path.substr(dot + 1))
        ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (ext == "docx") return SaveFormat::Docx;
    if (ext == "html" || ext == "htm") return SaveFormat::Html;
    if (ext == "txt") return SaveFormat::Text;
    return std::nullopt;
}

SaveLimits& saveLimits() {
    static SaveLimits limits;
    return limits;
}

SaveFormat formatForPath(const std::string& path) {
    return namedFormat(path).value_or(SaveFormat::Docx);
}

void save(const Document& doc, const std::string& path) {
    switch (formatForPath(path)) {
    case SaveFormat::Html: writeHtml(doc, path); return;
    case SaveFormat::Text: writeText(doc, path); return;
    case SaveFormat::Docx: writeDocx(doc, path); return;
    }
}

} // namespace tablora::doc
