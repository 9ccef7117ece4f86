// Parsing a formula's text (the form a file stores: A1 references, English function names, "," between
// arguments) into the operations evaluate() works out.
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tablora::sheet::formula {

namespace {

constexpr std::int64_t kLastRow = 1048575, kLastCol = 16383;
// Parentheses, calls and signs nested deeper than this are refused (the spreadsheet allows 64
// levels of calls).
constexpr int kMaxNesting = 100;

// Every function the spreadsheet knows by its plain name: a call of one of these that is not worked
// out here leaves the cell empty, while a call of any other name is #NAME?.
// clang-format off
constexpr std::string_view kKnownFunctions[] = {
    "ABS", "ACCRINT", "ACCRINTM", "ACOS", "ACOSH", "ACOT", "ACOTH", "ADDRESS", "AGGREGATE", "AMORDEGRC",
    "AMORLINC", "AND", "ARABIC", "AREAS", "ARRAYTOTEXT", "ASC", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH",
    "AVEDEV", "AVERAGE", "AVERAGEA", "AVERAGEIF", "AVERAGEIFS", "BAHTTEXT", "BASE", "BESSELI", "BESSELJ",
    "BESSELK", "BESSELY", "BETA.DIST", "BETA.INV", "BETADIST", "BETAINV", "BIN2DEC", "BIN2HEX", "BIN2OCT",
    "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV", "BINOMDIST", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT",
    "BITXOR", "BYCOL", "BYROW", "CALL", "CEILING", "CEILING.MATH", "CEILING.PRECISE", "CELL", "CHAR",
    "CHIDIST", "CHIINV", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "CHITEST",
    "CHOOSE", "CHOOSECOLS", "CHOOSEROWS", "CLEAN", "CODE", "COLUMN", "COLUMNS", "COMBIN", "COMBINA",
    "COMPLEX", "CONCAT", "CONCATENATE", "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "CONVERT", "CORREL",
    "COS", "COSH", "COT", "COTH", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF", "COUNTIFS", "COUPDAYBS",
    "COUPDAYS", "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD", "COVAR", "COVARIANCE.P", "COVARIANCE.S",
    "CRITBINOM", "CSC", "CSCH", "CUBEKPIMEMBER", "CUBEMEMBER", "CUBEMEMBERPROPERTY", "CUBERANKEDMEMBER",
    "CUBESET", "CUBESETCOUNT", "CUBEVALUE", "CUMIPMT", "CUMPRINC", "DATE", "DATEDIF", "DATEVALUE", "DAVERAGE",
    "DAY", "DAYS", "DAYS360", "DB", "DBCS", "DCOUNT", "DCOUNTA", "DDB", "DEC2BIN", "DEC2HEX", "DEC2OCT",
    "DECIMAL", "DEGREES", "DELTA", "DEVSQ", "DGET", "DISC", "DMAX", "DMIN", "DOLLAR", "DOLLARDE", "DOLLARFR",
    "DPRODUCT", "DROP", "DSTDEV", "DSTDEVP", "DSUM", "DURATION", "DVAR", "DVARP", "ECMA.CEILING", "EDATE",
    "EFFECT", "ENCODEURL", "EOMONTH", "ERF", "ERF.PRECISE", "ERFC", "ERFC.PRECISE", "ERROR.TYPE",
    "EUROCONVERT", "EVEN", "EXACT", "EXP", "EXPAND", "EXPON.DIST", "EXPONDIST", "F.DIST", "F.DIST.RT",
    "F.INV", "F.INV.RT", "F.TEST", "FACT", "FACTDOUBLE", "FALSE", "FDIST", "FILTER", "FILTERXML", "FIND",
    "FINDB", "FINV", "FISHER", "FISHERINV", "FIXED", "FLOOR", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST",
    "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT",
    "FORECAST.LINEAR", "FORMULATEXT", "FREQUENCY", "FTEST", "FV", "FVSCHEDULE", "GAMMA", "GAMMA.DIST",
    "GAMMA.INV", "GAMMADIST", "GAMMAINV", "GAMMALN", "GAMMALN.PRECISE", "GAUSS", "GCD", "GEOMEAN", "GESTEP",
    "GETPIVOTDATA", "GROUPBY", "GROWTH", "HARMEAN", "HEX2BIN", "HEX2DEC", "HEX2OCT", "HLOOKUP", "HOUR",
    "HSTACK", "HYPERLINK", "HYPGEOM.DIST", "HYPGEOMDIST", "IF", "IFERROR", "IFNA", "IFS", "IMABS", "IMAGE",
    "IMAGINARY", "IMARGUMENT", "IMCONJUGATE", "IMCOS", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMDIV", "IMEXP",
    "IMLN", "IMLOG10", "IMLOG2", "IMPOWER", "IMPRODUCT", "IMREAL", "IMSEC", "IMSECH", "IMSIN", "IMSINH",
    "IMSQRT", "IMSUB", "IMSUM", "IMTAN", "INDEX", "INDIRECT", "INFO", "INT", "INTERCEPT", "INTRATE", "IPMT",
    "IRR", "ISBLANK", "ISERR", "ISERROR", "ISEVEN", "ISFORMULA", "ISLOGICAL", "ISNA", "ISNONTEXT", "ISNUMBER",
    "ISO.CEILING", "ISODD", "ISOMITTED", "ISOWEEKNUM", "ISPMT", "ISREF", "ISTEXT", "JIS", "KURT", "LAMBDA",
    "LARGE", "LCM", "LEFT", "LEFTB", "LEN", "LENB", "LET", "LINEST", "LN", "LOG", "LOG10", "LOGEST", "LOGINV",
    "LOGNORM.DIST", "LOGNORM.INV", "LOGNORMDIST", "LOOKUP", "LOWER", "MAKEARRAY", "MAP", "MATCH", "MAX",
    "MAXA", "MAXIFS", "MDETERM", "MDURATION", "MEDIAN", "MID", "MIDB", "MIN", "MINA", "MINIFS", "MINUTE",
    "MINVERSE", "MIRR", "MMULT", "MOD", "MODE", "MODE.MULT", "MODE.SNGL", "MONTH", "MROUND", "MULTINOMIAL",
    "MUNIT", "N", "NA", "NEGBINOM.DIST", "NEGBINOMDIST", "NETWORKDAYS", "NETWORKDAYS.INTL", "NOMINAL",
    "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV",
    "NOT", "NOW", "NPER", "NPV", "NUMBERVALUE", "OCT2BIN", "OCT2DEC", "OCT2HEX", "ODD", "ODDFPRICE",
    "ODDFYIELD", "ODDLPRICE", "ODDLYIELD", "OFFSET", "OR", "PDURATION", "PEARSON", "PERCENTILE",
    "PERCENTILE.EXC", "PERCENTILE.INC", "PERCENTOF", "PERCENTRANK", "PERCENTRANK.EXC", "PERCENTRANK.INC",
    "PERMUT", "PERMUTATIONA", "PHI", "PHONETIC", "PI", "PIVOTBY", "PMT", "POISSON", "POISSON.DIST", "POWER",
    "PPMT", "PRICE", "PRICEDISC", "PRICEMAT", "PROB", "PRODUCT", "PROPER", "PV", "QUARTILE", "QUARTILE.EXC",
    "QUARTILE.INC", "QUOTIENT", "RADIANS", "RAND", "RANDARRAY", "RANDBETWEEN", "RANK", "RANK.AVG", "RANK.EQ",
    "RATE", "RECEIVED", "REDUCE", "REGEXEXTRACT", "REGEXREPLACE", "REGEXTEST", "REGISTER.ID", "REPLACE",
    "REPLACEB", "REPT", "RIGHT", "RIGHTB", "ROMAN", "ROUND", "ROUNDDOWN", "ROUNDUP", "ROW", "ROWS", "RRI",
    "RSQ", "RTD", "SCAN", "SEARCH", "SEARCHB", "SEC", "SECH", "SECOND", "SEQUENCE", "SERIESSUM", "SHEET",
    "SHEETS", "SIGN", "SIN", "SINH", "SKEW", "SKEW.P", "SLN", "SLOPE", "SMALL", "SORT", "SORTBY", "SQRT",
    "SQRTPI", "STANDARDIZE", "STDEV", "STDEV.P", "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STEYX",
    "STOCKHISTORY", "SUBSTITUTE", "SUBTOTAL", "SUM", "SUMIF", "SUMIFS", "SUMPRODUCT", "SUMSQ", "SUMX2MY2",
    "SUMX2PY2", "SUMXMY2", "SWITCH", "SYD", "T", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T",
    "T.TEST", "TAKE", "TAN", "TANH", "TBILLEQ", "TBILLPRICE", "TBILLYIELD", "TDIST", "TEXT", "TEXTAFTER",
    "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TIME", "TIMEVALUE", "TINV", "TOCOL", "TODAY", "TOROW",
    "TRANSPOSE", "TREND", "TRIM", "TRIMMEAN", "TRIMRANGE", "TRUE", "TRUNC", "TTEST", "TYPE", "UNICHAR",
    "UNICODE", "UNIQUE", "UPPER", "USDOLLAR", "VALUE", "VALUETOTEXT", "VAR", "VAR.P", "VAR.S", "VARA", "VARP",
    "VARPA", "VDB", "VLOOKUP", "VSTACK", "WEBSERVICE", "WEEKDAY", "WEEKNUM", "WEIBULL", "WEIBULL.DIST",
    "WORKDAY", "WORKDAY.INTL", "WRAPCOLS", "WRAPROWS", "XIRR", "XLOOKUP", "XMATCH", "XNPV", "XOR", "YEAR",
    "YEARFRAC", "YIELD", "YIELDDISC", "YIELDMAT", "Z.TEST", "ZTEST"};
// clang-format on

static_assert(std::is_sorted(std::begin(kKnownFunctions), std::end(kKnownFunctions)));

constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
// Characters of a name: letters (any non-ASCII too), digits, and _ . \ ? $
bool isNameChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '?' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// Reads an optionally absolute column ("$B", "B") at s[i], advancing i.
bool readColumn(std::string_view s, std::size_t& i, Formula::Corner& out) {
    out.absCol = i < s.size() && s[i] == '$';
    if (out.absCol) ++i;
    std::int64_t col = 0;
    const std::size_t letters = i;
    while (i < s.size() && isLetter(s[i]) && i - letters < 3) col = col * 26 + (upper(s[i++]) - 'A' + 1);
    if (i == letters || col - 1 > kLastCol) return false;
    out.col = col - 1;
    return true;
}

// Reads an optionally absolute row ("$12", "12") at s[i], advancing i.
bool readRow(std::string_view s, std::size_t& i, Formula::Corner& out) {
    out.absRow = i < s.size() && s[i] == '$';
    if (out.absRow) ++i;
    const std::size_t digits = i;
    std::int64_t row = 0;
    while (i < s.size() && isDigit(s[i]) && i - digits < 8) row = row * 10 + (s[i++] - '0');
    if (i == digits || row < 1 || row - 1 > kLastRow) return false;
    out.row = row - 1;
    return true;
}

// "$B$12", "B12": a cell; nothing else may follow.
bool cellCorner(std::string_view s, Formula::Corner& out) {
    std::size_t i = 0;
    return readColumn(s, i, out) && readRow(s, i, out) && i == s.size();
}

// "$B", "B": a whole column.
bool columnCorner(std::string_view s, Formula::Corner& out) {
    std::size_t i = 0;
    return readColumn(s, i, out) && i == s.size();
}

// "$12", "12": a whole row.
bool rowCorner(std::string_view s, Formula::Corner& out) {
    std::size_t i = 0;
    return readRow(s, i, out) && i == s.size();
}

} // namespace

class Parser {
public:
    Parser(std::string_view text, const Context& context, std::string* why)
        : s_(text)
        , context_(context)
        , why_(why) {}

    std::optional<Formula> run() {
        if (s_.size() > kMaxFormulaChars) return std::nullopt;
        sheet_ = lastSheet_ = context_.sheet;
        f_.sheet_ = context_.sheet;
        const auto root = comparison();
        skipSpace();
        if (!root || pos_ != s_.size()) return std::nullopt;
        f_.depth_ = depth_[*root];
        return std::move(f_);
    }

private:
    using Op = Formula::Op;
    std::string_view s_;
    const Context& context_;
    std::string* why_;
    std::size_t pos_ = 0;
    // The sheets the reference being read spans (its own by default).
    std::uint32_t sheet_ = 0, lastSheet_ = 0;
    int names_ = 0; // defined names being read, one inside another
    int nesting_ = 0;
    Formula f_;
    std::vector<std::uint32_t> depth_; // of each node

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    bool eat(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    char peek() {
        skipSpace();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }

    std::optional<std::uint32_t> add(Formula::Node node, std::initializer_list<std::uint32_t> operands) {
        return addList(std::move(node), std::vector<std::uint32_t>(operands));
    }
    std::optional<std::uint32_t> addList(Formula::Node node, const std::vector<std::uint32_t>& operands) {
        std::uint32_t depth = 1;
        for (std::uint32_t o : operands) depth = std::max(depth, depth_[o] + 1);
        if (depth > limits().nodeDepth) return std::nullopt;
        node.first = static_cast<std::uint32_t>(f_.children.size());
        node.count = static_cast<std::uint32_t>(operands.size());
        f_.children.insert(f_.children.end(), operands.begin(), operands.end());
        f_.nodes.push_back(std::move(node));
        depth_.push_back(depth);
        return static_cast<std::uint32_t>(f_.nodes.size() - 1);
    }
    std::optional<std::uint32_t> leaf(Op op, double number = 0, std::string text = {}) {
        Formula::Node n;
        n.op = op;
        n.number = number;
        n.text = std::move(text);
        return add(std::move(n), {});
    }

    // Binary operators of one precedence, left to right.
    template <class Next, class Match> std::optional<std::uint32_t> binary(Next next, Match match) {
        auto left = (this->*next)();
        while (left) {
            skipSpace();
            const std::optional<Op> op = match();
            if (!op) break;
            auto right = (this->*next)();
            if (!right) return std::nullopt;
            Formula::Node n;
            n.op = *op;
            left = add(std::move(n), {*left, *right});
        }
        return left;
    }

    std::optional<Op> comparisonOp() {
        const std::string_view rest = s_.substr(pos_);
        const std::pair<std::string_view, Op> ops[] = {{"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
                                                       {"<>", Op::NotEqual},  {"=", Op::Equal},
                                                       {"<", Op::Less},       {">", Op::Greater}};
        for (const auto& [text, op] : ops)
            if (rest.starts_with(text)) {
                pos_ += text.size();
                return op;
            }
        return std::nullopt;
    }
    std::optional<Op> singleOp(char a, Op opA, char b = '\0', Op opB = Op::Number) {
        if (pos_ >= s_.size()) return std::nullopt;
        if (s_[pos_] == a) return ++pos_, opA;
        if (b && s_[pos_] == b) return ++pos_, opB;
        return std::nullopt;
    }

    std::optional<std::uint32_t> comparison() {
        return binary(&Parser::concat, [&] { return comparisonOp(); });
    }
    std::optional<std::uint32_t> concat() {
        return binary(&Parser::additive, [&] { return singleOp('&', Op::Concat); });
    }
    std::optional<std::uint32_t> additive() {
        return binary(&Parser::term, [&] { return singleOp('+', Op::Add, '-', Op::Subtract); });
    }
    std::optional<std::uint32_t> term() {
        return binary(&Parser::power, [&] { return singleOp('*', Op::Multiply, '/', Op::Divide); });
    }
    std::optional<std::uint32_t> power() {
        return binary(&Parser::percent, [&] { return singleOp('^', Op::Power); });
    }
    std::optional<std::uint32_t> percent() {
        auto operand = unary();
        while (operand && eat('%')) {
            Formula::Node n;
            n.op = Op::Percent;
            operand = add(std::move(n), {*operand});
        }
        return operand;
    }
    // Signs bind tighter than any operator: -2^2 is 4.
    std::optional<std::uint32_t> unary() {
        const char c = peek();
        if (c != '-' && c != '+') return primary();
        ++pos_;
        if (++nesting_ > kMaxNesting) return std::nullopt;
        auto operand = unary();
        --nesting_;
        if (!operand) return std::nullopt;
        Formula::Node n;
        n.op = c == '-' ? Op::Negate : Op::Plus;
        return add(std::move(n), {*operand});
    }

    std::optional<std::uint32_t> primary() {
        const char c = peek();
        if (c == '(') {
            ++pos_;
            if (++nesting_ > kMaxNesting) return std::nullopt;
            auto inner = comparison();
            --nesting_;
            if (!inner || !eat(')')) return std::nullopt;
            return inner;
        }
        if (c == '"') return text();
        if (c == '#') return error();
        if (c == '\'') return quotedSheet();
        if (c == '[') return ownTable();
        if (c == '$')
            if (auto rows = rowRange()) return rows;
        if (isDigit(c) || c == '.') {
            // "1:3" is a range of whole rows.
            if (auto rows = rowRange()) return rows;
            return number();
        }
        if (isNameChar(c)) return name();
        return std::nullopt; // arrays, external references, anything else
    }

    // The text between the quote at pos_ and its closing one, a doubled quote standing for one.
    std::optional<std::string> quoted(char q) {
        ++pos_;
        std::string out;
        while (true) {
            const auto quote = s_.find(q, pos_);
            if (quote == std::string_view::npos) return std::nullopt;
            out.append(s_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            if (pos_ >= s_.size() || s_[pos_] != q) return out;
            out.push_back(q);
            ++pos_;
        }
    }

    std::optional<std::uint32_t> text() {
        auto out = quoted('"');
        if (!out) return std::nullopt;
        return leaf(Op::Text, 0, std::move(*out));
    }

    std::optional<std::uint32_t> error() {
        const std::string_view rest = s_.substr(pos_);
        for (std::string_view e : kErrors)
            if (rest.size() >= e.size() && upperAscii(rest.substr(0, e.size())) == e) {
                pos_ += e.size();
                return leaf(Op::Error, 0, std::string(e));
            }
        return std::nullopt;
    }

    std::optional<std::uint32_t> number() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '.') ++pos_;
        while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && isNameChar(s_[pos_])) return std::nullopt;
        double v = 0;
        const auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, v);
        if (ec != std::errc() || p != s_.data() + pos_ || !std::isfinite(v)) return std::nullopt;
        return leaf(Op::Number, v);
    }

    std::string_view nameToken() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // A sheet of the workbook by its name, in any case.
    std::optional<std::uint32_t> sheetIndex(std::string_view name) const {
        const std::string want = lowerText(name);
        for (std::size_t i = 0; i < context_.sheets.size(); ++i)
            if (lowerText(context_.sheets[i]) == want) return static_cast<std::uint32_t>(i);
        return std::nullopt;
    }
    // "Data", "Sheet1:Sheet3" before a reference's "!": the sheets it spans.
    bool sheets(std::string_view text) {
        const auto colon = text.find(':');
        const auto first = sheetIndex(text.substr(0, colon));
        const auto last = colon == std::string_view::npos ? first : sheetIndex(text.substr(colon + 1));
        if (!first || !last) return false;
        sheet_ = std::min(*first, *last);
        lastSheet_ = std::max(*first, *last);
        return true;
    }
    // After a sheet's name and "!": the reference, on those sheets.
    std::optional<std::uint32_t> onSheets(std::string_view text) {
        if (!sheets(text)) return std::nullopt;
        ++pos_;
        auto ref = reference();
        sheet_ = lastSheet_ = context_.sheet;
        return ref;
    }

    // 'My sheet'!A1
    std::optional<std::uint32_t> quotedSheet() {
        const auto sheet = quoted('\'');
        if (!sheet || pos_ >= s_.size() || s_[pos_] != '!') return std::nullopt;
        return onSheets(*sheet);
    }

    // After a sheet's name: a cell, a rectangle, whole columns or whole rows.
    std::optional<std::uint32_t> reference() {
        if (pos_ < s_.size() && (isDigit(s_[pos_]) || s_[pos_] == '$')) {
            if (auto rows = rowRange()) return rows;
        }
        const std::string_view token = nameToken();
        if (auto ref = cellOrColumns(token)) return ref;
        return std::nullopt;
    }

    std::optional<std::uint32_t> rangeNode(const Formula::Corner& from, const Formula::Corner& to) {
        Formula::Node n;
        n.op = Op::Range;
        n.from = from;
        n.to = to;
        n.sheet = sheet_;
        n.lastSheet = lastSheet_;
        f_.relativeRows_ = f_.relativeRows_ || !from.absRow || !to.absRow;
        f_.relativeCols_ = f_.relativeCols_ || !from.absCol || !to.absCol;
        return add(std::move(n), {});
    }

    // "3:5", "$3:$5"
    std::optional<std::uint32_t> rowRange() {
        const std::size_t start = pos_;
        auto rowToken = [&] {
            const std::size_t from = pos_;
            if (pos_ < s_.size() && s_[pos_] == '$') ++pos_;
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
            return s_.substr(from, pos_ - from);
        };
        Formula::Corner from, to;
        if (rowCorner(rowToken(), from) && pos_ < s_.size() && s_[pos_] == ':') {
            ++pos_;
            if (rowCorner(rowToken(), to) && (pos_ >= s_.size() || !isNameChar(s_[pos_]))) {
                from.col = 0;
                to.col = kLastCol;
                from.absCol = to.absCol = true;
                return rangeNode(from, to);
            }
        }
        pos_ = start;
        return std::nullopt;
    }

    // A cell ("B2"), a rectangle ("B2:C4") or whole columns ("B:C") starting with `token`.
    std::optional<std::uint32_t> cellOrColumns(std::string_view token) {
        Formula::Corner from, to;
        const bool cell = cellCorner(token, from);
        if (!cell && !columnCorner(token, from)) return std::nullopt;
        if (pos_ < s_.size() && s_[pos_] == ':') {
            const std::size_t colon = pos_;
            ++pos_;
            const std::string_view second = nameToken();
            if (cell ? cellCorner(second, to) : columnCorner(second, to)) {
                if (!cell) {
                    from.row = 0;
                    to.row = kLastRow;
                    from.absRow = to.absRow = true;
                }
                return rangeNode(from, to);
            }
            pos_ = colon;
        }
        if (!cell) return std::nullopt;
        return rangeNode(from, from);
    }

    std::optional<std::uint32_t> name() {
        const std::size_t start = pos_;
        std::string_view token = nameToken();
        Formula::Corner scratch;
        if (pos_ < s_.size() && s_[pos_] == ':' && !cellCorner(token, scratch) &&
            !columnCorner(token, scratch)) {
            // Sheet1:Sheet3!A1
            const std::size_t colon = pos_++;
            nameToken();
            if (pos_ < s_.size() && s_[pos_] == '!') return onSheets(s_.substr(start, pos_ - start));
            pos_ = colon;
        }
        if (pos_ < s_.size() && s_[pos_] == '!') return onSheets(token);
        if (pos_ < s_.size() && s_[pos_] == '[') {
            if (!context_.tables) return std::nullopt;
            const auto it = context_.tables->find(lowerText(token));
            if (it == context_.tables->end()) return std::nullopt;
            return tableReference(it->second);
        }
        if (pos_ < s_.size() && s_[pos_] == '(') return call(token);
        if (auto ref = cellOrColumns(token)) return ref;
        pos_ = start + token.size();
        const std::string up = upperAscii(token);
        if (up == "TRUE" || up == "FALSE") return leaf(Op::Boolean, up == "TRUE" ? 1 : 0);
        if (token.find('$') != std::string_view::npos) return std::nullopt;
        if (auto defined = definedName(token)) return defined;
        if (failedName_) return std::nullopt;
        if (up.starts_with("_XL")) return std::nullopt; // the spreadsheet's own prefixed names
        return leaf(Op::Name, 0, std::string(token));
    }

    bool failedName_ = false;

    // "[Qty]", "[@Qty]" without a table's name: the table the formula is written in.
    std::optional<std::uint32_t> ownTable() {
        if (!context_.tables) return std::nullopt;
        for (const auto& [name, t] : *context_.tables)
            if (t.sheet == context_.sheet && context_.row >= t.area.firstRow &&
                context_.row <= t.area.lastRow && context_.col >= t.area.firstCol &&
                context_.col <= t.area.lastCol)
                return tableReference(t);
        return std::nullopt;
    }

    // A column name or a special item between brackets at pos_ ("[Price]", "[#Data]",
    // "[Unit '[m']]"), without them; ' escapes the next character.
    std::optional<std::string> bracketed() {
        if (pos_ >= s_.size() || s_[pos_] != '[') return std::nullopt;
        std::string out;
        for (++pos_; pos_ < s_.size(); ++pos_) {
            if (s_[pos_] == '\'' && pos_ + 1 < s_.size()) {
                out += s_[++pos_];
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return out;
            }
            if (s_[pos_] == '[') return std::nullopt;
            out += s_[pos_];
        }
        return std::nullopt;
    }

    // Table1[Price], Table1[#All], Table1[@Price], Table1[[#This Row],[Price]],
    // Table1[[#Headers],[Qty]:[Price]]: the cells of the table they name. This row's cell is the
    // column's data cells, which a single value meets in the formula's row.
    std::optional<std::uint32_t> tableReference(const Table& t) {
        std::vector<std::string> items;
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '[') {
            ++pos_;
            while (true) {
                skipSpace();
                auto item = bracketed();
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
                skipSpace();
                if (pos_ < s_.size() && s_[pos_] == ':') {
                    ++pos_;
                    items.push_back(":");
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']') {
                    ++pos_;
                    break;
                }
                return std::nullopt;
            }
        } else {
            auto item = bracketed();
            if (!item) return std::nullopt;
            if (item->starts_with("@")) {
                items.push_back("#This Row");
                std::string column = item->substr(1);
                if (column.size() >= 2 && column.front() == '[' && column.back() == ']')
                    column = column.substr(1, column.size() - 2);
                if (!column.empty()) items.push_back(column);
            } else {
                items.push_back(std::move(*item));
            }
        }
        // Rows: the data rows unless a special item says otherwise; columns: all, one or a span.
        std::uint32_t firstRow = t.area.firstRow + t.headerRows, lastRow = t.area.lastRow - t.totalsRows;
        std::optional<std::uint32_t> firstCol, lastCol;
        bool span = false;
        for (const std::string& item : items) {
            const std::string up = upperAscii(item);
            if (item == ":") {
                span = true;
            } else if (up == "#ALL") {
                firstRow = t.area.firstRow, lastRow = t.area.lastRow;
            } else if (up == "#DATA" || up == "#THIS ROW") {
            } else if (up == "#HEADERS") {
                if (t.headerRows == 0) return std::nullopt;
                firstRow = lastRow = t.area.firstRow;
            } else if (up == "#TOTALS") {
                if (t.totalsRows == 0) return std::nullopt;
                firstRow = lastRow = t.area.lastRow;
            } else {
                const std::string want = lowerText(item);
                std::optional<std::uint32_t> col;
                for (std::size_t c = 0; c < t.columns.size(); ++c)
                    if (lowerText(t.columns[c]) == want)
                        col = t.area.firstCol + static_cast<std::uint32_t>(c);
                if (!col) return std::nullopt;
                if (span && firstCol)
                    lastCol = *col;
                else
                    firstCol = lastCol = *col;
                span = false;
            }
        }
        if (firstRow > lastRow) return std::nullopt; // a table without data rows
        Formula::Corner from, to;
        from.row = firstRow, to.row = lastRow;
        from.col = firstCol.value_or(t.area.firstCol), to.col = lastCol.value_or(t.area.lastCol);
        from.absRow = from.absCol = to.absRow = to.absCol = true;
        const auto savedSheet = sheet_, savedLast = lastSheet_;
        sheet_ = lastSheet_ = t.sheet;
        auto node = rangeNode(from, to);
        sheet_ = savedSheet, lastSheet_ = savedLast;
        return node;
    }

    // A defined name: its formula read in place of it (this sheet's own name first).
    std::optional<std::uint32_t> definedName(std::string_view token) {
        const std::string lower = lowerText(token);
        auto it = context_.names.find(std::to_string(context_.sheet) + "!" + lower);
        if (it == context_.names.end()) it = context_.names.find(lower);
        if (it == context_.names.end()) return std::nullopt;
        if (++names_ > 16 || it->second.empty() || it->second.size() > kMaxFormulaChars) {
            failedName_ = true; // names defined by one another too deeply, or in a cycle
            return std::nullopt;
        }
        const std::string_view saved = s_;
        const std::size_t savedPos = pos_;
        const auto savedSheet = sheet_, savedLast = lastSheet_;
        s_ = it->second;
        if (s_.starts_with("=")) s_.remove_prefix(1);
        pos_ = 0;
        sheet_ = lastSheet_ = context_.sheet;
        auto out = comparison();
        skipSpace();
        if (pos_ != s_.size()) out.reset();
        s_ = saved;
        pos_ = savedPos;
        sheet_ = savedSheet, lastSheet_ = savedLast;
        --names_;
        if (!out) failedName_ = true;
        return out;
    }

    std::optional<std::uint32_t> call(std::string_view token) {
        const std::string up = upperAscii(token);
        ++pos_; // (
        if (token.empty() || ++nesting_ > kMaxNesting) return std::nullopt;
        std::vector<std::uint32_t> args;
        if (!eat(')')) {
            while (true) {
                const char c = peek();
                std::optional<std::uint32_t> arg;
                if (c == ',' || c == ')')
                    arg = leaf(Op::Missing);
                else
                    arg = comparison();
                if (!arg || args.size() >= 255) return std::nullopt;
                args.push_back(*arg);
                if (eat(',')) continue;
                if (eat(')')) break;
                return std::nullopt;
            }
        }
        --nesting_;
        Formula::Node n;
        n.op = Op::Call;
        // Functions newer than the file format are stored with a prefix.
        std::string_view name = up;
        for (std::string_view prefix : {"_XLFN._XLWS.", "_XLFN."})
            if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
        n.text = std::string(name);
        if (const auto index = findFunction(name)) {
            const FunctionInfo& info = functionAt(*index);
            if (args.size() < info.minArgs || args.size() > info.maxArgs) return std::nullopt;
            n.function = *index;
            if (info.isVolatile) f_.volatile_ = true;
            if (name == "INDIRECT" || name == "OFFSET") f_.dynamic_ = true;
        } else {
            if (why_ && (up.starts_with("_XL") ||
                         std::binary_search(std::begin(kKnownFunctions), std::end(kKnownFunctions), name)))
                *why_ = std::string(name); // the spreadsheet's, but not worked out here
            if (up.starts_with("_XL") ||
                std::binary_search(std::begin(kKnownFunctions), std::end(kKnownFunctions), name))
                return std::nullopt;
            n.function = kUnknownFunction;
        }
        return addList(std::move(n), args);
    }
};

std::optional<Formula> Formula::parse(std::string_view text, const Context& context, std::string* why) {
    return Parser(text, context, why).run();
}

void Formula::areasRead(std::int64_t minRows, std::int64_t maxRows, std::int64_t minCols,
                        std::int64_t maxCols, std::vector<Area>& out) const {
    if (dynamic_) {
        out.push_back({0, 0, static_cast<std::uint32_t>(kLastRow), static_cast<std::uint32_t>(kLastCol)});
        return;
    }
    for (const Node& n : nodes) {
        if (n.op != Op::Range || n.sheet > sheet_ || n.lastSheet < sheet_) continue;
        std::int64_t r[4], c[4];
        auto span = [](const Corner& k, std::int64_t lo, std::int64_t hi, bool rows, std::int64_t* into) {
            const std::int64_t at = rows ? k.row : k.col;
            const bool fixed = rows ? k.absRow : k.absCol;
            into[0] = fixed ? at : at + lo;
            into[1] = fixed ? at : at + hi;
        };
        span(n.from, minRows, maxRows, true, r);
        span(n.to, minRows, maxRows, true, r + 2);
        span(n.from, minCols, maxCols, false, c);
        span(n.to, minCols, maxCols, false, c + 2);
        const std::int64_t r1 = std::max<std::int64_t>(0, *std::min_element(r, r + 4));
        const std::int64_t r2 = std::min<std::int64_t>(kLastRow, *std::max_element(r, r + 4));
        const std::int64_t c1 = std::max<std::int64_t>(0, *std::min_element(c, c + 4));
        const std::int64_t c2 = std::min<std::int64_t>(kLastCol, *std::max_element(c, c + 4));
        if (r1 > r2 || c1 > c2) continue;
        out.push_back({static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1),
                       static_cast<std::uint32_t>(r2), static_cast<std::uint32_t>(c2)});
    }
}

} // namespace tablora::sheet::formula
