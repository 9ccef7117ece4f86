#include "sheet/xlsx/xlsx_styles.h"

#include "sheet/numfmt.h"
#include "sheet/sheet_builder.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_values.h"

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

// The styles part (styles.xml): its number formats, fonts, fills, borders, cell formats and indexed
// colours.

ColorRef colorRef(const char** atts) {
    ColorRef c;
    c.tint = doubleOr(attribute(atts, "tint"), 0);
    if (isTrue(attribute(atts, "auto"))) {
        c.kind = ColorRef::Kind::Auto;
    } else if (const char* rgb = attribute(atts, "rgb")) {
        std::string_view v(rgb);
        if (v.size() == 8) v.remove_prefix(2); // ARGB
        std::uint32_t value = 0;
        if (v.size() == 6 && std::from_chars(v.data(), v.data() + 6, value, 16).ptr == v.data() + 6) {
            c.kind = ColorRef::Kind::Rgb;
            c.value = value;
        }
    } else if (const char* theme = attribute(atts, "theme")) {
        c.kind = ColorRef::Kind::Theme;
        c.value = intOr<std::uint32_t>(theme, 0xFFFF);
    } else if (const char* indexed = attribute(atts, "indexed")) {
        c.kind = ColorRef::Kind::Indexed;
        c.value = intOr<std::uint32_t>(indexed, 0xFFFF);
    }
    return c;
}

BorderStyle borderStyle(const char* v) {
    if (!v) return BorderStyle::None;
    static const std::pair<std::string_view, BorderStyle> kStyles[] = {
        {"thin", BorderStyle::Thin},
        {"medium", BorderStyle::Medium},
        {"dashed", BorderStyle::Dashed},
        {"dotted", BorderStyle::Dotted},
        {"thick", BorderStyle::Thick},
        {"double", BorderStyle::Double},
        {"hair", BorderStyle::Hair},
        {"mediumDashed", BorderStyle::MediumDashed},
        {"dashDot", BorderStyle::DashDot},
        {"mediumDashDot", BorderStyle::MediumDashDot},
        {"dashDotDot", BorderStyle::DashDotDot},
        {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
        {"slantDashDot", BorderStyle::SlantDashDot},
    };
    for (const auto& [n, s] : kStyles)
        if (n == v) return s;
    return BorderStyle::None;
}

HAlign hAlign(const char* v) {
    if (!v) return HAlign::General;
    static const std::pair<std::string_view, HAlign> kAligns[] = {
        {"left", HAlign::Left},
        {"center", HAlign::Center},
        {"right", HAlign::Right},
        {"fill", HAlign::Fill},
        {"justify", HAlign::Justify},
        {"centerContinuous", HAlign::CenterContinuous},
        {"distributed", HAlign::Distributed},
    };
    for (const auto& [n, a] : kAligns)
        if (n == v) return a;
    return HAlign::General;
}

VAlign vAlign(const char* v) {
    if (!v) return VAlign::Bottom;
    static const std::pair<std::string_view, VAlign> kAligns[] = {
        {"top", VAlign::Top},
        {"center", VAlign::Center},
        {"justify", VAlign::Justify},
        {"distributed", VAlign::Distributed},
    };
    for (const auto& [n, a] : kAligns)
        if (n == v) return a;
    return VAlign::Bottom;
}

class StylesHandler : public XmlHandler, public StyleTables {
public:
    bool hasIndexedColors = false;

    void start(std::string_view name, const char** atts) override {
        ++depth_;
        if (section_ == Section::None) {
            if (depth_ != 2) return;
            if (name == "numFmts")
                section_ = Section::NumFmts;
            else if (name == "fonts")
                section_ = Section::Fonts;
            else if (name == "fills")
                section_ = Section::Fills;
            else if (name == "borders")
                section_ = Section::Borders;
            else if (name == "cellXfs")
                section_ = Section::CellXfs;
            else if (name == "colors")
                section_ = Section::Colors;
            else
                return;
            sectionDepth_ = depth_;
            return;
        }
        const int level = depth_ - sectionDepth_; // 1: an entry, 2: inside it
        switch (section_) {
        case Section::NumFmts:
            if (level == 1 && name == "numFmt" && numFmts.size() < kMaxStyleEntries) {
                const char* id = attribute(atts, "numFmtId");
                const char* code = attribute(atts, "formatCode");
                std::uint32_t n;
                if (id && code && parseInt(std::string_view(id), n)) numFmts[n] = code;
            }
            break;
        case Section::Fonts: fontElement(level, name, atts); break;
        case Section::Fills: fillElement(level, name, atts); break;
        case Section::Borders: borderElement(level, name, atts); break;
        case Section::CellXfs: xfElement(level, name, atts); break;
        case Section::Colors:
            if (name == "indexedColors") {
                hasIndexedColors = true;
            } else if (name == "rgbColor" && hasIndexedColors && indexedColors.size() < 64) {
                ColorRef c = colorRef(atts);
                indexedColors.push_back(c.kind == ColorRef::Kind::Rgb ? c.value : 0);
            }
            break;
        case Section::None: break;
        }
    }
    void end(std::string_view) override {
        if (section_ != Section::None && depth_ == sectionDepth_) section_ = Section::None;
        --depth_;
    }
    void text(const char*, int) override {}

private:
    enum class Section { None, NumFmts, Fonts, Fills, Borders, CellXfs, Colors } section_ = Section::None;
    int depth_ = 0, sectionDepth_ = 0;
    bool inEntry_ = false;
    RawBorderSide* side_ = nullptr;
    bool fgSeen_ = false;

    void fontElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "font" && fonts.size() < kMaxStyleEntries;
            if (inEntry_) fonts.emplace_back();
            return;
        }
        if (level != 2 || !inEntry_) return;
        RawFont& f = fonts.back();
        const char* val = attribute(atts, "val");
        const bool on = !val || isTrue(val);
        if (name == "b")
            f.font.bold = on;
        else if (name == "i")
            f.font.italic = on;
        else if (name == "strike")
            f.font.strike = on;
        else if (name == "sz")
            f.font.sizePt = std::clamp(doubleOr(val, 11), 1.0, 409.0);
        else if (name == "name" && val)
            f.font.name = val;
        else if (name == "color")
            f.color = colorRef(atts);
        else if (name == "u") {
            std::string_view u = val ? val : "single";
            f.font.underline = u == "single"             ? Underline::Single
                               : u == "double"           ? Underline::Double
                               : u == "singleAccounting" ? Underline::SingleAccounting
                               : u == "doubleAccounting" ? Underline::DoubleAccounting
                                                         : Underline::None;
        }
    }

    void fillElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "fill" && fills.size() < kMaxStyleEntries;
            if (inEntry_) fills.emplace_back();
            fgSeen_ = false;
            return;
        }
        if (!inEntry_) return;
        RawFill& f = fills.back();
        if (level == 2 && name == "patternFill") {
            const char* type = attribute(atts, "patternType");
            f.solid = type && std::strcmp(type, "none") != 0 && std::strcmp(type, "gray125") != 0;
        } else if (level == 3 && name == "fgColor") {
            f.fg = colorRef(atts);
        } else if (level == 3 && name == "bgColor") {
            f.bg = colorRef(atts);
        } else if (level == 2 && name == "gradientFill") {
            f.solid = true;
        } else if (level == 4 && name == "color" && !fgSeen_) {
            f.fg = colorRef(atts); // a gradient's first stop
            fgSeen_ = true;
        }
    }

    void borderElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "border" && borders.size() < kMaxStyleEntries;
            if (inEntry_) borders.emplace_back();
            side_ = nullptr;
            return;
        }
        if (!inEntry_) return;
        RawBorder& b = borders.back();
        if (level == 2) {
            side_ = name == "left" || name == "start"  ? &b.left
                    : name == "right" || name == "end" ? &b.right
                    : name == "top"                    ? &b.top
                    : name == "bottom"                 ? &b.bottom
                                                       : nullptr;
            if (side_) side_->style = borderStyle(attribute(atts, "style"));
        } else if (level == 3 && side_ && name == "color") {
            side_->color = colorRef(atts);
        }
    }

    void xfElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "xf" && xfs.size() < kMaxStyleEntries;
            if (!inEntry_) return;
            RawXf x;
            x.numFmt = intOr<std::uint32_t>(attribute(atts, "numFmtId"), 0);
            x.font = intOr<std::uint32_t>(attribute(atts, "fontId"), 0);
            x.fill = intOr<std::uint32_t>(attribute(atts, "fillId"), 0);
            x.border = intOr<std::uint32_t>(attribute(atts, "borderId"), 0);
            xfs.push_back(x);
            return;
        }
        if (level == 2 && inEntry_ && name == "alignment") {
            RawXf& x = xfs.back();
            x.h = hAlign(attribute(atts, "horizontal"));
            x.v = vAlign(attribute(atts, "vertical"));
            x.wrap = isTrue(attribute(atts, "wrapText"));
            x.indent = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(intOr<std::uint32_t>(attribute(atts, "indent"), 0), 250));
        }
    }
};

} // namespace

void readTheme(Package& package, const std::string& part, ThemeColors& theme) {
    ThemeHandler handler(theme);
    package.read(part, handler);
}

bool readStyles(Package& package, const std::string& part, StyleTables& tables) {
    StylesHandler handler;
    if (!package.read(part, handler)) return false;
    tables = std::move(static_cast<StyleTables&>(handler));
    return true;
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
            code = NumberFormat::builtinCode(static_cast<int>(std::min<std::uint32_t>(x.numFmt, 1000)),
                                             builder.locale());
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
