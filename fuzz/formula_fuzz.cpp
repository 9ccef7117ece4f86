// Formulas on arbitrary text: each line is a formula in column A of its row (a line starting with
// "=" is a value in column B of its row instead: a number, or a text otherwise), and every formula
// is worked out. It either gives a value or none; anything else (a crash, a hang, runaway memory
// or stack) is a finding.
#include "sheet/formula/sheet_formulas.h"

#include <charconv>
#include <cstdint>
#include <string_view>

using namespace tablora::sheet::formula;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool limited = [] {
        limits().steps = 200000;
        return true;
    }();
    (void)limited;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Context context;
    context.sheets = {"Fuzz", "Other"};
    context.names = {{"named", "Fuzz!$B$1:$B$3"}, {"0!local", "named*2"}};
    SheetFormulas formulas(context);
    struct Given {
        std::uint32_t row;
        std::string_view text;
    };
    std::vector<Given> values;
    for (std::uint32_t row = 0; !input.empty() && row < 1000; ++row) {
        const auto end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.starts_with("=")) {
            values.push_back({row, line.substr(1)});
        } else if (auto text = formulas.addText(line, row, 0)) {
            formulas.addCell(row, 0, *text, row);
            // The same formula copied two cells down and one to the right, as a shared one is.
            formulas.addCell(row + 2, 1, *text, row);
        }
    }
    if (formulas.readsCells()) {
        for (const Given& g : values) {
            if (!formulas.wanted(g.row, 1)) continue;
            double v = 0;
            const auto [p, ec] = std::from_chars(g.text.data(), g.text.data() + g.text.size(), v);
            formulas.addValue(g.row, 1,
                              ec == std::errc() && p == g.text.data() + g.text.size()
                                  ? Value::fromNumber(v)
                                  : Value::fromText(std::string(g.text)));
        }
    }
    formulas.evaluate([](std::uint32_t, std::uint32_t, std::uint64_t, const std::optional<Value>& v) {
        if (v && v->kind == Value::Kind::Empty) __builtin_trap(); // an empty result shows as 0
    });
    return 0;
}
