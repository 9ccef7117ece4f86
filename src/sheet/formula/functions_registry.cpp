// All the categories' functions in one table, sorted by name.
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <vector>

namespace tablora::sheet::formula {

namespace {

const std::vector<FunctionInfo>& registry() {
    static const std::vector<FunctionInfo> all = [] {
        std::vector<FunctionInfo> v;
        for (auto category : {mathFunctions(), statisticalFunctions(), logicalFunctions(), textFunctions(),
                              dateFunctions(), lookupFunctions(), informationFunctions(),
                              financialFunctions(), engineeringFunctions(), databaseFunctions()})
            v.insert(v.end(), category.begin(), category.end());
        std::sort(v.begin(), v.end(),
                  [](const FunctionInfo& a, const FunctionInfo& b) { return a.name < b.name; });
        return v;
    }();
    return all;
}

} // namespace

std::optional<std::uint16_t> findFunction(std::string_view upperName) {
    const auto& all = registry();
    const auto it = std::lower_bound(all.begin(), all.end(), upperName,
                                     [](const FunctionInfo& f, std::string_view n) { return f.name < n; });
    if (it == all.end() || it->name != upperName) return std::nullopt;
    return static_cast<std::uint16_t>(it - all.begin());
}

const FunctionInfo& functionAt(std::uint16_t index) {
    return registry()[index];
}

} // namespace tablora::sheet::formula
