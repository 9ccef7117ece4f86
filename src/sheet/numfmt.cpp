#include "sheet/numfmt.h"

#include "sheet/numfmt_decimal.h"
#include "sheet/numfmt_internal.h"

#include <cmath>

namespace tablora::sheet {

struct NumberFormat::Compiled : numfmt_detail::Compiled {};

namespace {

using numfmt_detail::CondOp;
using numfmt_detail::Section;
using numfmt_detail::SectionKind;
using numfmt_detail::Tok;

const std::string kHashes = "########";

struct Condition {
    CondOp op = CondOp::None;
    double value = 0;
};

bool matches(Condition c, double v) {
    switch (c.op) {
    case CondOp::Lt: return v < c.value;
    case CondOp::Le: return v <= c.value;
    case CondOp::Gt: return v > c.value;
    case CondOp::Ge: return v >= c.value;
    case CondOp::Eq: return v == c.value;
    case CondOp::Ne: return v != c.value;
    case CondOp::None: return true;
    }
    return true;
}

// Whether every value a condition admits is negative: such a section shows no minus sign.
bool onlyNegative(Condition c) {
    switch (c.op) {
    case CondOp::Lt: return c.value <= 0;
    case CondOp::Le:
    case CondOp::Eq: return c.value < 0;
    default: return false;
    }
}

// Taken by a value that two conditional sections both refuse: the spreadsheet fills the cell
// with hashes.
const Section kNoSection;

// The section for a number, and whether it shows the minus sign; nullptr for General (no number
// section, or a lone conditional section that refuses the value); &kNoSection when none applies.
const Section* pickSection(const numfmt_detail::Compiled& c, double v, bool& showMinus) {
    showMinus = true;
    const auto& n = c.numeric;
    if (n.empty()) return nullptr;
    const Section& s0 = c.sections[n[0]];
    if (!c.anyCondition) {
        if (n.size() == 1) {
            // A lone section with nothing but text shows no minus sign: "-" belongs to digits.
            showMinus = s0.kind != SectionKind::Number || s0.placeholders;
            return &s0;
        }
        if (v < 0) {
            showMinus = false; // the negative section writes its own sign
            return &c.sections[n[1]];
        }
        if (n.size() == 3 && v == 0) return &c.sections[n[2]];
        return &s0;
    }
    // With conditions the first section defaults to [>0]; sections are tried in order and the
    // minus sign is left out where the section's range holds negative numbers only.
    const Condition first = s0.op == CondOp::None ? Condition{CondOp::Gt, 0} : Condition{s0.op, s0.condValue};
    // A section taking everything the first does not shows the sign only after a first section
    // that takes one value or non-negative numbers.
    const bool elseMinus =
        first.op == CondOp::Eq || (first.value >= 0 && (first.op == CondOp::Gt || first.op == CondOp::Ge));
    if (matches(first, v)) {
        showMinus = !onlyNegative(first);
        return &s0;
    }
    if (n.size() == 1) {
        showMinus = elseMinus;
        return nullptr;
    }
    const Section& s1 = c.sections[n[1]];
    if (s1.op != CondOp::None) {
        const Condition second{s1.op, s1.condValue};
        if (matches(second, v)) {
            showMinus = !onlyNegative(second);
            return &s1;
        }
        return n.size() >= 3 ? &c.sections[n[2]] : &kNoSection;
    }
    if (n.size() >= 3) return &s1;
    showMinus = elseMinus;
    return &s1;
}

// General text with the locale's decimal separator.
void appendGeneral(std::string& out, double value, bool withSign, const Locale& locale) {
    const std::size_t from = out.size();
    numfmt_detail::appendGeneral(out, value, withSign);
    if (locale.decimal == ".") return;
    if (const auto point = out.find('.', from); point != std::string::npos)
        out.replace(point, 1, locale.decimal);
}

// Thai digits (U+0E50 to U+0E59) for the ASCII ones.
std::string thaiDigits(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            out += '\xE0';
            out += '\xB9';
            out += static_cast<char>(0x90 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t memoryOf(const numfmt_detail::Compiled& c) {
    std::size_t bytes = sizeof c + c.numeric.size() * sizeof(int);
    for (const Section& s : c.sections) {
        bytes += sizeof s + s.tokens.size() * sizeof(numfmt_detail::Token);
        for (const auto& t : s.tokens) bytes += t.text.size();
    }
    return bytes;
}

} // namespace

NumberFormat::NumberFormat() = default;
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

NumberFormat NumberFormat::compile(std::string_view code, std::shared_ptr<const Locale> locale) {
    NumberFormat f;
    if (locale && locale != Locale::enUS()) f.locale_ = locale;
    try {
        auto c = std::make_shared<Compiled>();
        numfmt_detail::parseCode(code, std::move(locale), *c);
        // A code too large to hold is one the spreadsheet would not take either: it drops the
        // format as damaged and shows the cells in General.
        if (!c->general && memoryOf(*c) <= kMaxCompiledBytes) f.compiled_ = std::move(c);
    } catch (...) {
        // Out of memory while compiling: the format stays General.
    }
    return f;
}

std::size_t NumberFormat::compiledBytes() const {
    return compiled_ ? memoryOf(*compiled_) : 0;
}

const Locale& NumberFormat::locale() const {
    return locale_ ? *locale_ : *Locale::enUS();
}

Rendered NumberFormat::number(double value, bool date1904) const try {
    if (!compiled_) {
        Rendered r;
        appendGeneral(r.text, value, true, locale());
        return r;
    }
    if (!std::isfinite(value)) return Rendered{std::string(locale().errorWord("#NUM!")), {}};
    bool showMinus = true;
    const Section* s = pickSection(*compiled_, value, showMinus);
    if (s == &kNoSection) return Rendered{kHashes, {}};
    if (s == nullptr) {
        // No section takes the value: General, signed as a second section after the first.
        Rendered r;
        if (value < 0 && showMinus) r.text += '-';
        appendGeneral(r.text, value, false, locale());
        return r;
    }
    Rendered r;
    if (s->hasColor) r.color = s->color;
    switch (s->kind) {
    case SectionKind::Date: {
        double serial = showMinus ? value : std::fabs(value);
        // The 1904 date system shows negative dates and times with a minus sign; the 1900
        // system cannot show them at all.
        if (date1904 && serial < 0) {
            r.text += '-';
            serial = -serial;
        }
        if (!numfmt_detail::renderDate(*s, serial, date1904, r.text)) return Rendered{kHashes, {}};
        break;
    }
    case SectionKind::General:
        if (showMinus && value < 0) r.text += '-';
        for (const auto& t : s->tokens) {
            if (t.kind == Tok::Literal)
                r.text += t.text;
            else if (t.kind == Tok::General)
                appendGeneral(r.text, value, false, locale());
        }
        break;
    default: numfmt_detail::renderNumber(*s, value, showMinus, r.text); break;
    }
    if (s->thaiDigits) r.text = thaiDigits(r.text);
    return r;
} catch (...) {
    return Rendered{}; // out of memory: nothing to show
}

Rendered NumberFormat::text(std::string_view value) const try {
    Rendered r;
    if (!compiled_ || compiled_->textSection < 0) {
        r.text = std::string(value);
        return r;
    }
    const Section& s = compiled_->sections[compiled_->textSection];
    if (s.hasColor) r.color = s.color;
    for (const auto& t : s.tokens) {
        if (t.kind == Tok::Literal)
            r.text += t.text;
        else if (t.kind == Tok::TextValue || t.kind == Tok::General)
            r.text += value;
    }
    return r;
} catch (...) {
    return Rendered{}; // out of memory: nothing to show
}

Rendered NumberFormat::boolean(bool value) const {
    const Locale& l = locale();
    return Rendered{value ? l.trueWord : l.falseWord, {}};
}

bool NumberFormat::isDate() const {
    return compiled_ && compiled_->date;
}

bool NumberFormat::isGeneral() const {
    return !compiled_;
}

std::string NumberFormat::builtinCode(int id, const Locale& locale) {
    // The formats whose codes follow the regional settings, East Asian ids included.
    switch (id) {
    case 14:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 71:
    case 72: return locale.shortDate;
    case 15:
    case 73: return locale.dayMonthYear;
    case 16:
    case 74: return locale.dayMonth;
    case 17:
    case 75: return locale.monthYear;
    case 20:
    case 76: return locale.shortTime;
    case 21:
    case 32:
    case 33:
    case 34:
    case 35:
    case 77: return locale.shortTime + ":ss";
    case 22:
    case 78: return locale.shortDate + " " + locale.shortTime;
    default: break;
    }
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "$#,##0_);($#,##0)";
    case 6: return "$#,##0_);[Red]($#,##0)";
    case 7: return "$#,##0.00_);($#,##0.00)";
    case 8: return "$#,##0.00_);[Red]($#,##0.00)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13:
        return "# ?"
               "?/??"; // split: not a trigraph
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 37: return "#,##0_);(#,##0)";
    case 38: return "#,##0_);[Red](#,##0)";
    case 39: return "#,##0.00_);(#,##0.00)";
    case 40: return "#,##0.00_);[Red](#,##0.00)";
    case 41: return R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))";
    case 42: return R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))";
    case 43: return R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))";
    case 44: return R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    // Ids of East Asian and Thai formats, as a Western installation shows them.
    case 23:
    case 24:
    case 25:
    case 26: return "General";
    case 59: return "0";
    case 60: return "0.00";
    case 61: return "#,##0";
    case 62: return "#,##0.00";
    case 67: return "0%";
    case 68: return "0.00%";
    case 69: return "# ?/?";
    case 70:
        return "# ?"
               "?/??"; // split: not a trigraph
    case 79: return "mm:ss";
    case 80: return "[h]:mm:ss";
    case 81: return "mm:ss.0";
    default: return "";
    }
}

} // namespace tablora::sheet
