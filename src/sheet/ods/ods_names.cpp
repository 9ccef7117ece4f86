#include "sheet/ods/ods_names.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tablora::sheet::ods {
namespace {

const std::unordered_map<std::string_view, N>& nameTable() {
    static const std::vector<std::string> names = [] {
        const std::map<std::string_view, std::string_view> uri = {
            {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
            {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
            {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
            {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
            {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
            {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
            {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
            {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
            {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
        };
        std::vector<std::string> v;
#define ODS_ENTRY(id, ns, local) v.push_back(std::string(uri.at(#ns)) + kNameSeparator + local);
        ODS_NAMES(ODS_ENTRY)
#undef ODS_ENTRY
        return v;
    }();
    static const std::unordered_map<std::string_view, N> table = [] {
        std::unordered_map<std::string_view, N> t;
        for (std::size_t i = 0; i < names.size(); ++i) t.emplace(names[i], static_cast<N>(i + 1));
        return t;
    }();
    return table;
}

} // namespace

N lookup(const char* name) {
    const auto& t = nameTable();
    auto it = t.find(std::string_view(name));
    return it == t.end() ? N::Unknown : it->second;
}

Attrs::Attrs(const XML_Char** list)
    : atts(list) {
    for (const XML_Char** a = list; *a && count_ < kMax; a += 2) {
        N id = lookup(a[0]);
        if (id != N::Unknown) known_[count_++] = {id, a[1]};
    }
}

} // namespace tablora::sheet::ods
