// Compiling a number-format code into sections of tokens.
#include "sheet/numfmt_internal.h"
#include "sheet/sheet_common.h"

#include <charconv>
#include <cstring>

namespace tablora::sheet::numfmt_detail {

namespace {

// Codes this long are not written by any application; render them as General.
constexpr std::size_t kMaxCodeLength = 4096;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
    if (s.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[pos + i]) != lower(word[i])) return false;
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, 0, b);
}

// Bytes of the UTF-8 sequence starting at s[pos] (1 for anything malformed).
std::size_t codepointLength(std::string_view s, std::size_t pos) {
    auto c = static_cast<unsigned char>(s[pos]);
    std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (pos + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
    return n;
}

void addLiteral(std::vector<Token>& toks, std::string_view text) {
    if (text.empty()) return;
    if (!toks.empty() && toks.back().kind == Tok::Literal && toks.back().ch == 0) {
        toks.back().text += text;
        return;
    }
    Token t;
    t.text = std::string(text);
    toks.push_back(std::move(t));
}

void addToken(std::vector<Token>& toks, Tok kind, int count = 0, char ch = 0) {
    Token t;
    t.kind = kind;
    t.count = static_cast<std::uint16_t>(count);
    t.ch = ch;
    toks.push_back(std::move(t));
}

bool colorByName(std::string_view name, Rgb& out) {
    struct Named {
        const char* name;
        Rgb rgb;
    };
    static constexpr Named kNamed[] = {{"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},
                                       {"green", 0x00FF00}, {"blue", 0x0000FF},   {"yellow", 0xFFFF00},
                                       {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF}};
    for (const auto& n : kNamed) {
        if (equalsNoCase(name, n.name)) {
            out = n.rgb;
            return true;
        }
    }
    if (name.size() > 5 && startsWithNoCase(name, 0, "color")) {
        int index = 0;
        auto r = std::from_chars(name.data() + 5, name.data() + name.size(), index);
        if (r.ec == std::errc() && r.ptr == name.data() + name.size() && index >= 1 && index <= 56) {
            out = kDefaultPalette[static_cast<std::size_t>(index) + 7];
            return true;
        }
    }
    return false;
}

bool parseCondition(std::string_view c, Section& s) {
    CondOp op;
    std::size_t n = 1;
    if (c.starts_with("<="))
        op = CondOp::Le, n = 2;
    else if (c.starts_with(">="))
        op = CondOp::Ge, n = 2;
    else if (c.starts_with("<>"))
        op = CondOp::Ne, n = 2;
    else if (c.starts_with("<"))
        op = CondOp::Lt;
    else if (c.starts_with(">"))
        op = CondOp::Gt;
    else if (c.starts_with("="))
        op = CondOp::Eq;
    else
        return false;
    std::string_view num = c.substr(n);
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
    double v = 0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return false;
    s.op = op;
    s.condValue = v;
    return true;
}

// The Buddhist era counts from 543 BC.
constexpr int kBuddhistEraYears = 543;

// A locale code's hex number ("[$-D07041E]"): the language in the low 16 bits, the calendar in
// the next 8 and the digits in the top 8. Thai Buddhist (calendar 07) shifts the year; digits 0D
// are Thai digits; the language names the months and days. The Gregorian calendars (00, 01, 02)
// change nothing.
void applyLocaleCode(std::string_view id, Section& s, std::uint32_t& language) {
    std::uint32_t v = 0;
    if (id.empty() || id.size() > 8) return;
    auto r = std::from_chars(id.data(), id.data() + id.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != id.data() + id.size()) return;
    const std::uint32_t calendar = (v >> 16) & 0xFF;
    const std::uint32_t digits = v >> 24;
    if (calendar == 0x07) s.calendarYears = kBuddhistEraYears;
    if (digits == 0x0D) s.thaiDigits = true;
    language = v & 0xFFFF;
}

enum class Special : std::uint8_t { None, LongDate, LongTime };

// Whether a section holds nothing but bracketed modifiers ("[Red]", "[<0]"): an empty quoted
// literal ("[<0]\"\"") is something, and shows as nothing.
bool onlyModifiers(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '[') return false;
        i = s.find(']', i + 1);
        if (i == std::string_view::npos) return true;
    }
    return true;
}

// Whether a section shows a date or time: any date letter outside quotes, escapes and brackets,
// and no text placeholder (a text section keeps its letters as text).
bool looksLikeDate(std::string_view s) {
    bool date = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '"': {
            auto end = s.find('"', i + 1);
            i = end == std::string_view::npos ? s.size() : end;
            break;
        }
        case '\\':
        case '_':
        case '*':
            if (i + 1 < s.size()) i += codepointLength(s, i + 1);
            break;
        case '[': {
            auto end = s.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            std::string_view in = s.substr(i + 1, end - i - 1);
            if (!in.empty()) {
                char f = lower(in[0]);
                bool same = f == 'h' || f == 'm' || f == 's';
                for (char x : in) same = same && lower(x) == f;
                if (same) date = true;
                if (in[0] == '$') {
                    auto dash = in.find('-');
                    if (dash != std::string_view::npos) {
                        std::string_view id = in.substr(dash + 1);
                        if (equalsNoCase(id, "F800") || equalsNoCase(id, "F400") ||
                            equalsNoCase(id, "x-sysdate") || equalsNoCase(id, "x-systime"))
                            date = true;
                    }
                }
            }
            i = end;
            break;
        }
        default:
            if (startsWithNoCase(s, i, "general")) {
                i += 6;
                break;
            }
            switch (lower(c)) {
            case 'y':
            case 'b':
            case 'm':
            case 'd':
            case 'h':
            case 's': date = true; break;
            case '@': return false;
            case 'e': // a year, unless it is an exponent
                if (i + 1 >= s.size() || (s[i + 1] != '+' && s[i + 1] != '-')) date = true;
                break;
            case 'a':
                if (startsWithNoCase(s, i, "am/pm") || startsWithNoCase(s, i, "a/p")) date = true;
                break;
            default: break;
            }
        }
    }
    return date;
}

// Tokenizes one section. Returns false for a code that cannot be parsed.
bool tokenize(std::string_view src, Section& s, bool dateMode, Special& special, std::uint32_t& language) {
    auto& toks = s.tokens;
    bool pointSeen = false;
    for (std::size_t i = 0; i < src.size();) {
        char c = src[i];
        if (c == '"') {
            auto end = src.find('"', i + 1);
            if (end == std::string_view::npos) end = src.size();
            addLiteral(toks, src.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < src.size()) {
                std::size_t n = codepointLength(src, i + 1);
                addLiteral(toks, src.substr(i + 1, n));
                i += 1 + n;
            } else {
                ++i;
            }
            continue;
        }
        if (c == '_') {
            addLiteral(toks, " ");
            i += i + 1 < src.size() ? 1 + codepointLength(src, i + 1) : 1;
            continue;
        }
        if (c == '*') { // fill: the column width is unknown, so nothing is repeated
            i += i + 1 < src.size() ? 1 + codepointLength(src, i + 1) : 1;
            continue;
        }
        if (c == '[') {
            auto end = src.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            std::string_view in = src.substr(i + 1, end - i - 1);
            i = end + 1;
            if (in.empty()) continue;
            Rgb rgb = 0;
            if (colorByName(in, rgb)) {
                s.hasColor = true;
                s.color = rgb;
                continue;
            }
            if (in[0] == '<' || in[0] == '>' || in[0] == '=') {
                if (!parseCondition(in, s)) return false;
                continue;
            }
            if (in[0] == '$') {
                std::string_view cur = in.substr(1);
                auto dash = cur.find('-');
                std::string_view id;
                if (dash != std::string_view::npos) {
                    id = cur.substr(dash + 1);
                    cur = cur.substr(0, dash);
                }
                if (equalsNoCase(id, "F800") || equalsNoCase(id, "x-sysdate")) special = Special::LongDate;
                if (equalsNoCase(id, "F400") || equalsNoCase(id, "x-systime")) special = Special::LongTime;
                if (special == Special::None) applyLocaleCode(id, s, language); // F800, F400: no language
                addLiteral(toks, cur);
                continue;
            }
            char f = lower(in[0]);
            bool same = f == 'h' || f == 'm' || f == 's';
            for (char x : in) same = same && lower(x) == f;
            if (same && dateMode) {
                addToken(toks,
                         f == 'h'   ? Tok::ElapsedH
                         : f == 'm' ? Tok::ElapsedM
                                    : Tok::ElapsedS,
                         static_cast<int>(in.size()));
            }
            continue; // [DBNum1], [NatNum1] and other modifiers change nothing here
        }
        if (startsWithNoCase(src, i, "general")) {
            addToken(toks, Tok::General);
            i += 7;
            continue;
        }
        if (dateMode) {
            char l = lower(c);
            auto run = [&](char letter) {
                std::size_t n = 0;
                while (i + n < src.size() && lower(src[i + n]) == letter) ++n;
                i += n;
                return static_cast<int>(n);
            };
            switch (l) {
            case 'y': {
                int n = run('y');
                addToken(toks, n <= 2 ? Tok::Year2 : Tok::Year4, n);
                continue;
            }
            case 'e': {
                run('e');
                addToken(toks, Tok::Year4, 4);
                continue;
            }
            case 'b': { // the Buddhist era: b and bb two digits, bbbb four
                int n = run('b');
                addToken(toks, n <= 2 ? Tok::Year2 : Tok::Year4, n);
                toks.back().index = kBuddhistEraYears;
                continue;
            }
            case 'm': {
                int n = run('m');
                addToken(toks, Tok::Month, n > 5 ? 4 : n);
                continue;
            }
            case 'd': {
                int n = run('d');
                addToken(toks, Tok::Day, n > 4 ? 4 : n);
                continue;
            }
            case 'h': {
                int n = run('h');
                addToken(toks, Tok::Hour, n > 2 ? 2 : n);
                continue;
            }
            case 's': {
                int n = run('s');
                addToken(toks, Tok::Second, n > 2 ? 2 : n);
                continue;
            }
            case 'a':
                if (startsWithNoCase(src, i, "am/pm")) {
                    Token t;
                    t.kind = Tok::AmPm;
                    t.flag = true; // the locale's words however written
                    toks.push_back(std::move(t));
                    i += 5;
                    continue;
                }
                if (startsWithNoCase(src, i, "a/p")) {
                    Token t;
                    t.kind = Tok::AmPm;
                    t.text = std::string(1, src[i]) + '\0' + std::string(1, src[i + 2]);
                    toks.push_back(std::move(t));
                    i += 3;
                    continue;
                }
                break;
            case '.': {
                std::size_t n = 0;
                while (i + 1 + n < src.size() && src[i + 1 + n] == '0') ++n;
                if (n > 0) { // fractions of a second, wherever they stand
                    addToken(toks, Tok::SubSecond, n > 3 ? 3 : static_cast<int>(n));
                    i += 1 + n;
                    continue;
                }
                break;
            }
            default: break;
            }
            std::size_t n = codepointLength(src, i);
            addLiteral(toks, src.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '0':
        case '#':
        case '?':
            addToken(toks, Tok::Digit, 0, c);
            ++i;
            continue;
        case '.':
            if (!pointSeen) {
                pointSeen = true;
                addToken(toks, Tok::Point);
            } else {
                addLiteral(toks, s.decimal);
            }
            ++i;
            continue;
        case ',': {
            Token t; // resolved into grouping, scaling or text once the section is read
            t.text = ",";
            t.ch = ',';
            toks.push_back(std::move(t));
            ++i;
            continue;
        }
        case '%':
            s.scale10 += 2;
            addLiteral(toks, "%");
            ++i;
            continue;
        case 'E':
        case 'e':
            if (i + 1 < src.size() && (src[i + 1] == '+' || src[i + 1] == '-')) {
                Token t;
                t.kind = Tok::Exponent;
                t.ch = c;
                t.flag = src[i + 1] == '+';
                toks.push_back(std::move(t));
                i += 2;
                continue;
            }
            break;
        case '/':
            addToken(toks, Tok::FracBar);
            ++i;
            // A fixed denominator keeps its zeros: "?/100".
            if (i < src.size() && src[i] >= '1' && src[i] <= '9') {
                std::size_t n = 0;
                while (i + n < src.size() && src[i + n] >= '0' && src[i + n] <= '9') ++n;
                addToken(toks, Tok::Literal);
                toks.back().text = std::string(src.substr(i, n));
                toks.back().ch = '/';
                i += n;
            }
            continue;
        case '@':
            addToken(toks, Tok::TextValue);
            ++i;
            continue;
        default: break;
        }
        std::size_t n = codepointLength(src, i);
        addLiteral(toks, src.substr(i, n));
        i += n;
    }
    return true;
}

void mergeLiterals(std::vector<Token>& toks) {
    std::vector<Token> out;
    out.reserve(toks.size());
    for (auto& t : toks) {
        if (t.kind == Tok::Literal) t.ch = 0;
        if (t.kind == Tok::Literal && !out.empty() && out.back().kind == Tok::Literal) {
            out.back().text += t.text;
            continue;
        }
        if (t.kind == Tok::Literal && t.text.empty()) continue;
        out.push_back(std::move(t));
    }
    toks = std::move(out);
}

bool isDigit(const Token& t) {
    return t.kind == Tok::Digit;
}

// An exponent that does not start one: the letter and sign as written.
void exponentToLiteral(Token& t) {
    t.kind = Tok::Literal;
    t.text = std::string(1, t.ch) + (t.flag ? '+' : '-');
    t.ch = 0;
}

void finishNumberSection(Section& s) {
    auto& toks = s.tokens;
    // A fraction: placeholders, a slash, then placeholders or a fixed denominator; text may
    // stand on either side of the slash ("# ?? / ??", "#_#=/=#").
    auto spaces = [&](std::size_t i) {
        const Token& t = toks[i];
        return t.kind == Tok::Literal && t.ch == 0 && !t.text.empty();
    };
    int bar = -1;
    std::size_t numEnd = 0;
    for (std::size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind != Tok::FracBar) continue;
        std::size_t b = k > 0 && spaces(k - 1) ? k - 1 : k;
        std::size_t a = k + 1 < toks.size() && spaces(k + 1) ? k + 2 : k + 1;
        bool before = b > 0 && isDigit(toks[b - 1]);
        bool afterDigits = a < toks.size() && isDigit(toks[a]);
        bool afterFixed = k + 1 < toks.size() && toks[k + 1].kind == Tok::Literal && toks[k + 1].ch == '/' &&
                          !toks[k + 1].text.empty() && toks[k + 1].text[0] >= '1' &&
                          toks[k + 1].text[0] <= '9';
        if (bar < 0 && before && (afterDigits || afterFixed)) {
            bar = static_cast<int>(k);
            numEnd = b;
            if (afterFixed) {
                std::string& lit = toks[k + 1].text;
                std::size_t n = 0;
                while (n < lit.size() && n < 9 && lit[n] >= '0' && lit[n] <= '9') ++n;
                Token fixed;
                fixed.kind = Tok::FixedDen;
                fixed.text = lit.substr(0, n);
                std::from_chars(fixed.text.data(), fixed.text.data() + fixed.text.size(), s.fixedDen);
                lit.erase(0, n);
                toks.insert(toks.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(fixed));
            }
        } else {
            toks[k].kind = Tok::Literal;
            toks[k].text = "/";
        }
    }
    if (bar >= 0) {
        s.hasFraction = true;
        int numStart = static_cast<int>(numEnd);
        while (numStart > 0 && isDigit(toks[numStart - 1])) --numStart;
        // The denominator is the run of placeholders right after the slash; later ones only pad.
        int denEnd = bar + 1;
        if (denEnd < static_cast<int>(toks.size()) && !isDigit(toks[denEnd]) &&
            toks[denEnd].kind != Tok::FixedDen)
            ++denEnd; // spaces after the slash
        while (denEnd < static_cast<int>(toks.size()) &&
               (isDigit(toks[denEnd]) || toks[denEnd].kind == Tok::FixedDen))
            ++denEnd;
        for (int k = 0; k < static_cast<int>(toks.size()); ++k) {
            auto& t = toks[k];
            if (t.kind == Tok::Point) {
                t.kind = Tok::Literal;
                t.text = s.decimal;
                continue;
            }
            if (t.kind == Tok::Exponent) {
                exponentToLiteral(t);
                continue;
            }
            if (!isDigit(t)) continue;
            t.role = k < numStart ? Role::Int : k < bar ? Role::Num : k < denEnd ? Role::Den : Role::None;
        }
    } else {
        Role role = Role::Int;
        for (auto& t : toks) {
            if (t.kind == Tok::Point) {
                if (role == Role::Int) {
                    role = Role::Dec;
                } else {
                    t.kind = Tok::Literal;
                    t.text = s.decimal;
                }
            } else if (t.kind == Tok::Exponent) {
                if (role != Role::Exp) {
                    role = Role::Exp;
                    s.hasExp = true;
                    s.expPlus = t.flag;
                } else {
                    exponentToLiteral(t);
                }
            } else if (isDigit(t)) {
                t.role = role;
            }
        }
    }
    // Commas right after a placeholder or the point: between integer placeholders they group
    // thousands; after the last placeholder or before the point they scale the number down by a
    // thousand each; before further placeholders they vanish. Anywhere else they are text.
    for (std::size_t k = 0; k < toks.size(); ++k) {
        if (!(toks[k].kind == Tok::Literal && toks[k].ch == ',')) continue;
        std::size_t after = k;
        while (after < toks.size() && toks[after].kind == Tok::Literal && toks[after].ch == ',') ++after;
        const bool numberBefore = k > 0 && (isDigit(toks[k - 1]) || toks[k - 1].kind == Tok::Point);
        const bool intAround = numberBefore && toks[k - 1].kind != Tok::Point &&
                               toks[k - 1].role == Role::Int && after < toks.size() && isDigit(toks[after]) &&
                               toks[after].role == Role::Int;
        bool digitLater = false;
        for (std::size_t a = after; a < toks.size(); ++a) digitLater = digitLater || isDigit(toks[a]);
        for (std::size_t j = k; j < after; ++j) {
            toks[j].text = numberBefore ? std::string() : std::string(s.group);
            if (intAround)
                s.grouping = true;
            else if (numberBefore && (!digitLater || (after < toks.size() && toks[after].kind == Tok::Point)))
                s.scale10 -= 3;
            toks[j].ch = 0;
        }
        k = after - 1;
    }
    mergeLiterals(toks);
    // Places: integer-like parts count from the units leftwards, decimals from the point rightwards.
    int counts[6] = {};
    for (const auto& t : toks)
        if (isDigit(t)) ++counts[static_cast<int>(t.role)];
    int seen[6] = {};
    for (auto& t : toks) {
        if (!isDigit(t)) continue;
        int r = static_cast<int>(t.role);
        int i = seen[r]++;
        if (t.role == Role::Dec || t.role == Role::Den) {
            t.index = i + 1;
            t.flag = i + 1 == counts[r];
        } else {
            t.index = counts[r] - 1 - i;
            t.flag = i == 0;
        }
    }
    if (s.hasFraction) {
        int lastInt = -1, lastFrac = -1;
        bool zero = false, question = false;
        for (int k = 0; k < static_cast<int>(toks.size()); ++k) {
            const Token& t = toks[k];
            if (isDigit(t) && t.role == Role::Int) lastInt = k;
            if ((isDigit(t) && (t.role == Role::Num || t.role == Role::Den)) || t.kind == Tok::FixedDen)
                lastFrac = k;
            if (isDigit(t) && t.role == Role::Num) {
                zero = zero || t.ch == '0';
                question = question || t.ch == '?';
            }
        }
        s.zeroFractionBegin = lastInt + 1;
        s.numeratorBegin = s.zeroFractionBegin;
        while (s.numeratorBegin < static_cast<int>(toks.size()) &&
               !(isDigit(toks[s.numeratorBegin]) && toks[s.numeratorBegin].role == Role::Num))
            ++s.numeratorBegin;
        for (const auto& t : toks)
            s.wholeZeroShown = s.wholeZeroShown || (isDigit(t) && t.role == Role::Int && t.ch == '0');
        s.zeroFractionEnd = lastFrac + 1;
        s.zeroFraction = zero ? '0' : question ? '?' : '#';
    }
    for (const auto& t : toks) s.placeholders = s.placeholders || isDigit(t);
    s.intDigits = counts[static_cast<int>(Role::Int)];
    s.decDigits = counts[static_cast<int>(Role::Dec)];
    s.denDigits = counts[static_cast<int>(Role::Den)];
    s.expDigits = counts[static_cast<int>(Role::Exp)];
}

void finishDateSection(Section& s) {
    auto& toks = s.tokens;
    mergeLiterals(toks);
    for (std::size_t k = 0; k < toks.size(); ++k) {
        auto& t = toks[k];
        if (t.kind == Tok::AmPm) s.hour12 = true;
        if ((t.kind == Tok::Year2 || t.kind == Tok::Year4) && t.index == 0) t.index = s.calendarYears;
        if (t.kind == Tok::SubSecond && t.count > s.subSecondDigits) s.subSecondDigits = t.count;
        if (t.kind != Tok::Month || t.count > 2) continue;
        // m and mm are minutes right after an hour or right before a second.
        bool minute = false;
        for (std::size_t b = k; b-- > 0;) {
            if (toks[b].kind == Tok::Literal) continue;
            minute = toks[b].kind == Tok::Hour || toks[b].kind == Tok::ElapsedH;
            break;
        }
        for (std::size_t a = k + 1; !minute && a < toks.size(); ++a) {
            if (toks[a].kind == Tok::Literal) continue;
            minute = toks[a].kind == Tok::Second || toks[a].kind == Tok::ElapsedS;
            break;
        }
        if (minute) t.kind = Tok::Minute;
    }
}

bool parseSection(std::string_view src, const Locale& locale, Section& s, std::uint32_t& language) {
    s.decimal = locale.decimal;
    s.group = locale.group;
    s.names = &locale;
    bool date = looksLikeDate(src);
    Special special = Special::None;
    if (!tokenize(src, s, date, special, language)) return false;
    if (special != Special::None) {
        // The system's long date or long time.
        Section replaced;
        Special ignored = Special::None;
        std::uint32_t none = 0;
        tokenize(special == Special::LongDate ? locale.longDate : locale.longTime, replaced, true, ignored,
                 none);
        s.tokens = std::move(replaced.tokens);
        date = true;
    }
    if (date) {
        s.kind = SectionKind::Date;
        finishDateSection(s);
        return true;
    }
    if (s.tokens.empty() && (s.hasColor || s.op != CondOp::None) && onlyModifiers(src) &&
        src.find("[$") == std::string_view::npos) {
        addToken(s.tokens, Tok::General); // "[Red]" alone shows the number as General
    }
    bool text = false, general = false;
    for (const auto& t : s.tokens) {
        text = text || t.kind == Tok::TextValue;
        general = general || t.kind == Tok::General;
    }
    if (text) {
        s.kind = SectionKind::Text;
        for (auto& t : s.tokens) {
            if (t.kind == Tok::Literal || t.kind == Tok::TextValue) continue;
            // Placeholders and the like mean nothing for text; keep their characters.
            Token lit;
            lit.text = t.kind == Tok::Digit     ? std::string(1, t.ch)
                       : t.kind == Tok::Point   ? "."
                       : t.kind == Tok::FracBar ? "/"
                                                : "";
            t = std::move(lit);
        }
        mergeLiterals(s.tokens);
        return true;
    }
    finishNumberSection(s);
    if (general) s.kind = SectionKind::General;
    return true;
}

} // namespace

void parseCode(std::string_view code, std::shared_ptr<const Locale> locale, Compiled& out) {
    out = Compiled{};
    std::string_view trimmed = code;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (trimmed.empty() || equalsNoCase(trimmed, "general") || code.size() > kMaxCodeLength) return;

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            auto end = code.find('"', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            auto end = code.find(']', i + 1);
            if (end == std::string_view::npos) return;
            i = end;
        } else if (c == ';') {
            parts.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(code.substr(start));
    if (parts.size() > 4) return;

    Compiled c;
    c.locale = locale ? std::move(locale) : Locale::enUS();
    c.sections.resize(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::uint32_t language = 0;
        if (!parseSection(parts[k], *c.locale, c.sections[k], language)) return;
        // A section naming a language shows that language's month and day names.
        if (language == 0) continue;
        if (auto named = Locale::ofLcid(language)) {
            c.sections[k].names = named.get();
            c.sectionLocales.push_back(std::move(named));
        }
    }
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        const Section& s = c.sections[k];
        if (k == 3 || s.kind == SectionKind::Text) {
            c.textSection = static_cast<int>(k);
        } else if (c.numeric.size() < 3) {
            c.numeric.push_back(static_cast<int>(k));
            c.anyCondition = c.anyCondition || s.op != CondOp::None;
        }
    }
    c.general = false;
    c.date = !c.numeric.empty() && c.sections[c.numeric[0]].kind == SectionKind::Date;
    out = std::move(c);
}

} // namespace tablora::sheet::numfmt_detail
