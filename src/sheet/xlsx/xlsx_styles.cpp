#include "sheet/xlsx/xlsx_styles.h"

#include "sheet/numfmt.h"
#include "sheet/sheet_builder.h"
#include "sheet/xlsx/xlsx_package.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tablora::sheet::xlsx {

namespace {

class ThemeHandler : public XmlHandler {
public:
    explicit ThemeHandler(ThemeColors& t)
        : theme_(t) {}
    void start(std::string_view name, const char** atts) override {
        if (name == "clrScheme") {
            if (!done_) inScheme_ = true;
            return;
        }
        if (!inScheme_) return;
        static constexpr std::string_view kSlots[] = {"lt1",     "dk1",     "lt2",     "dk2",
                                                      "accent1", "accent2", "accent3", "accent4",
                                                      "accent5", "accent6", "hlink",   "folHlink"};
        for (std::size_t i = 0; i < std::size(kSlots); ++i)
            if (name == kSlots[i]) {
                slot_ = static_cast<int>(i);
                return;
            }
        if (slot_ < 0) return;
        const char* v = nullptr;
        if (name == "srgbClr")
            v = attribute(atts, "val");
        else if (name == "sysClr")
            v = attribute(atts, "lastClr");
        Rgb rgb = 0;
        if (v && std::strlen(v) == 6 && std::from_chars(v, v + 6, rgb, 16).ptr == v + 6) {
            theme_.colors[static_cast<std::size_t>(slot_)] = rgb;
            slot_ = -1;
        }
    }
    void end(std::string_view name) override {
        if (name == "clrScheme" && inScheme_) {
            inScheme_ = false;
            done_ = true;
        }
    }
    void text(const char*, int) override {}

private:
    ThemeColors& theme_;
    bool inScheme_ = false, done_ = false;
    int slot_ = -1;
};

} // namespace

void readTheme(Package& package, const std::string& part, ThemeColors& theme) {
    ThemeHandler handler(theme);
    package.read(part, handler);
}

std::vector<std::uint32_t> buildFormats(const StyleTables& s, Palette& palette, SheetBuilder& builder) {
    for (std::size_t i = 0; i < s.indexedColors.size(); ++i) palette.indexed[i] = s.indexedColors[i];
    std::vector<std::uint32_t> formatOf;
    formatOf.reserve(s.xfs.size());
    for (std::size_t i = 0; i < s.xfs.size(); ++i) {
        const RawXf& x = s.xfs[i];
        CellStyle style;
        if (x.font < s.fonts.size()) {
            style.font = s.fonts[x.font].font;
            style.font.color = palette.resolve(s.fonts[x.font].color);
        }
        if (x.fill < s.fills.size() && s.fills[x.fill].solid) {
            const RawFill& f = s.fills[x.fill];
            style.fill = palette.resolve(f.fg.kind != ColorRef::Kind::None ? f.fg : f.bg);
        }
        if (x.border < s.borders.size()) {
            const RawBorder& b = s.borders[x.border];
            auto side = [&](const RawBorderSide& in, Border& out) {
                out.style = in.style;
                if (in.style != BorderStyle::None) out.color = palette.resolve(in.color);
            };
            side(b.left, style.left);
            side(b.right, style.right);
            side(b.top, style.top);
            side(b.bottom, style.bottom);
        }
        style.hAlign = x.h;
        style.vAlign = x.v;
        style.wrap = x.wrap;
        style.indent = x.indent;
        std::string code;
        if (auto it = s.numFmts.find(x.numFmt); it != s.numFmts.end())
            code = it->second;
        else
            code = NumberFormat::builtinCode(static_cast<int>(std::min<std::uint32_t>(x.numFmt, 1000)));
        if (code.empty()) code = "General";
        if (i == 0 && style == CellStyle{} && code == "General") {
            formatOf.push_back(0); // the workbook's own default
            continue;
        }
        formatOf.push_back(builder.addFormat(style, code));
    }
    return formatOf;
}

} // namespace tablora::sheet::xlsx
