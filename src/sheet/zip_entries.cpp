/*
 * Finds a name the archive's directory lists more than once by collecting every entry name,
 * sorting them under a comparison that may fold ASCII case, and testing sorted neighbours for
 * equality.
 */
#include "sheet/zip_entries.h"

#include <algorithm>
#include <vector>
#include <zip.h>

namespace tablora::sheet {

std::optional<std::string> duplicateEntryName(zip_t* zip, NameCase nameCase) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        // An index whose name libzip cannot give is left out of the comparison.
        if (!name) continue;
        names.emplace_back(name);
    }
    // Only 'A' to 'Z' are folded, and only when case is ignored; bytes above 127, such as those of
    // UTF-8 letters, compare as they stand.
    const auto lower = [&](unsigned char c) {
        return nameCase == NameCase::Ignored && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    const auto less = [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
    };
    std::sort(names.begin(), names.end(), less);
    const auto twice =
        std::adjacent_find(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            // Two neighbours match when neither orders before the other, so with case ignored
            // "xl/Sheet1.xml" and "xl/sheet1.xml" match, and the first of the pair is returned.
            return !less(a, b) && !less(b, a);
        });
    if (twice == names.end()) return std::nullopt;
    return *twice;
}

} // namespace tablora::sheet
