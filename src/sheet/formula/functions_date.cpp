// Date and time functions on the 1900 date system's serial numbers (1 is 1900-01-01, 60 the
// 29 February 1900 the spreadsheet counts, the fraction the time of day).
#include "sheet/formula/formula_functions.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

constexpr double kMaxSerial = 2958465; // 9999-12-31

using Ymd = CivilDate;

const std::int64_t kEpoch = daysFromCivil(1899, 12, 30);

// The serial of a day, months and days past their ends carried over as DATE carries them.
double serialOf(std::int64_t y, std::int64_t m, std::int64_t d) {
    y += (m - 1 >= 0 ? (m - 1) / 12 : -((12 - m) / 12));
    m = ((m - 1) % 12 + 12) % 12 + 1;
    // The first of the month, then the days in the spreadsheet's count (which has 29 February 1900).
    const std::int64_t first = daysFromCivil(y, static_cast<unsigned>(m), 1) - kEpoch;
    return static_cast<double>((first < 61 ? first - 1 : first) + d - 1);
}
Ymd ymdOf(double serial) {
    const auto s = static_cast<std::int64_t>(std::floor(serial));
    if (s == 60) return {1900, 2, 29};
    return civilFromDays((s < 60 ? s + 1 : s) + kEpoch);
}
bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Argument k as a serial within the calendar.
bool serialArg(Args& a, std::uint32_t k, double& out, Value& error) {
    if (!a.number(k, out, error)) return false;
    if (out < 0 || out > kMaxSerial + 1) {
        error = Value::fromError(kNum);
        return false;
    }
    return true;
}

Operand date(Args& a) {
    double y, m, d;
    Value error;
    if (!a.integer(0, y, error) || !a.integer(1, m, error) || !a.integer(2, d, error)) return error;
    if (y < 0 || y >= 10000) return Value::fromError(kNum);
    if (y < 1900) y += 1900;
    if (std::fabs(m) > 1e6 || std::fabs(d) > 1e8) return Value::fromError(kNum);
    const double s =
        serialOf(static_cast<std::int64_t>(y), static_cast<std::int64_t>(m), static_cast<std::int64_t>(d));
    if (s < 0 || s > kMaxSerial) return Value::fromError(kNum);
    return Value::fromNumber(s);
}

Operand time(Args& a) {
    double h, m, s;
    Value error;
    if (!a.integer(0, h, error) || !a.integer(1, m, error) || !a.integer(2, s, error)) return error;
    const double total = h * 3600 + m * 60 + s;
    if (total < 0 || h > 32767 || m > 32767 || s > 32767) return Value::fromError(kNum);
    return numberResult(std::fmod(total, 86400) / 86400);
}

template <int Field> Operand datePart(Args& a) {
    double s;
    Value error;
    if (!serialArg(a, 0, s, error)) return error;
    const Ymd d = ymdOf(s);
    return Value::fromNumber(Field == 0 ? static_cast<double>(d.y) : Field == 1 ? d.m : d.d);
}
// HOUR, MINUTE, SECOND: of the time rounded to the second.
template <int Field> Operand timePart(Args& a) {
    double s;
    Value error;
    if (!serialArg(a, 0, s, error)) return error;
    const double seconds = std::round((s - std::floor(s)) * 86400);
    const auto t = static_cast<std::int64_t>(seconds) % 86400;
    return Value::fromNumber(static_cast<double>(Field == 0 ? t / 3600 : Field == 1 ? t / 60 % 60 : t % 60));
}

// 0 Sunday ... 6 Saturday (serial 1 was a Sunday as the spreadsheet counts).
int dayOfWeek(double serial) {
    const auto s = static_cast<std::int64_t>(std::floor(serial));
    return static_cast<int>(((s < 60 ? s : s - 1) % 7 + 7) % 7);
}
Operand weekday(Args& a) {
    double s, type;
    Value error;
    if (!serialArg(a, 0, s, error) || !a.number(1, 1, type, error)) return error;
    const int w = dayOfWeek(s); // 0 Sunday
    const int t = static_cast<int>(type);
    if (t == 1 || t == 17) return Value::fromNumber(w + 1);
    if (t == 2 || t == 11) return Value::fromNumber((w + 6) % 7 + 1);
    if (t == 3) return Value::fromNumber((w + 6) % 7);
    if (t >= 12 && t <= 16) return Value::fromNumber((w - (t - 10) + 7) % 7 + 1);
    return Value::fromError(kNum);
}

Operand edate(Args& a, bool endOfMonth) {
    double s, months;
    Value error;
    if (!serialArg(a, 0, s, error) || !a.integer(1, months, error)) return error;
    const Ymd d = ymdOf(s);
    std::int64_t m = static_cast<std::int64_t>(d.m) + static_cast<std::int64_t>(months);
    std::int64_t y = d.y + (m - 1 >= 0 ? (m - 1) / 12 : -((12 - m) / 12));
    m = ((m - 1) % 12 + 12) % 12 + 1;
    if (y < 1900 || y > 9999) return Value::fromError(kNum);
    const unsigned last = daysInMonth(y, static_cast<unsigned>(m));
    const double out = serialOf(y, m, endOfMonth ? last : std::min(d.d, last));
    if (out < 0) return Value::fromError(kNum);
    return Value::fromNumber(out);
}

Operand datedif(Args& a) {
    double s, e;
    std::string unit;
    Value error;
    if (!serialArg(a, 0, s, error) || !serialArg(a, 1, e, error) || !a.text(2, unit, error)) return error;
    s = std::floor(s), e = std::floor(e);
    if (s > e) return Value::fromError(kNum);
    unit = upperText(unit);
    const Ymd x = ymdOf(s), y = ymdOf(e);
    std::int64_t months = (y.y - x.y) * 12 + (static_cast<std::int64_t>(y.m) - x.m);
    if (y.d < x.d) --months;
    if (unit == "D") return Value::fromNumber(e - s);
    if (unit == "M") return Value::fromNumber(static_cast<double>(months));
    if (unit == "Y") return Value::fromNumber(static_cast<double>(months / 12));
    if (unit == "YM") return Value::fromNumber(static_cast<double>(months % 12));
    if (unit == "MD") {
        if (y.d >= x.d) return Value::fromNumber(y.d - x.d);
        const unsigned pm = y.m == 1 ? 12 : y.m - 1;
        const std::int64_t py = y.m == 1 ? y.y - 1 : y.y;
        return Value::fromNumber(static_cast<double>(daysInMonth(py, pm)) - x.d + y.d);
    }
    if (unit == "YD") {
        double start = serialOf(y.y, x.m, x.d);
        if (start > e) start = serialOf(y.y - 1, x.m, x.d);
        return Value::fromNumber(e - start);
    }
    return Value::fromError(kNum);
}

Operand days(Args& a) {
    double e, s;
    Value error;
    if (!serialArg(a, 0, e, error) || !serialArg(a, 1, s, error)) return error;
    return Value::fromNumber(std::floor(e) - std::floor(s));
}

// The holidays of argument k (a reference or one value), as whole days.
bool holidays(Args& a, std::uint32_t k, std::set<double>& out, Value& error) {
    if (k >= a.count() || a.missing(k)) return true;
    bool ok = true;
    a.each(k, [&](const Value& v, bool inRef) {
        if (inRef && v.kind == Kind::Empty) return true;
        double x;
        if (!toNumber(v, x, error)) return ok = false;
        out.insert(std::floor(x));
        return out.size() < 100000;
    });
    return ok && !a.failed();
}
bool workday(double serial, const std::set<double>& off) {
    const int w = dayOfWeek(serial);
    return w != 0 && w != 6 && !off.count(serial);
}

Operand networkdays(Args& a) {
    double s, e;
    Value error;
    std::set<double> off;
    if (!serialArg(a, 0, s, error) || !serialArg(a, 1, e, error) || !holidays(a, 2, off, error))
        return a.failed() ? a.fail() : error;
    s = std::floor(s), e = std::floor(e);
    const double sign = s <= e ? 1 : -1;
    if (sign < 0) std::swap(s, e);
    // Whole weeks at once, then the days left.
    const double weeks = std::floor((e - s + 1) / 7);
    double n = weeks * 5;
    for (double d = s + weeks * 7; d <= e; ++d) n += workday(d, {});
    for (double h : off)
        if (h >= s && h <= e && dayOfWeek(h) != 0 && dayOfWeek(h) != 6) --n;
    return Value::fromNumber(sign * n);
}

Operand workdayFn(Args& a) {
    double s, n;
    Value error;
    std::set<double> off;
    if (!serialArg(a, 0, s, error) || !a.integer(1, n, error) || !holidays(a, 2, off, error))
        return a.failed() ? a.fail() : error;
    if (std::fabs(n) > 1e6 || !a.step(static_cast<std::uint64_t>(std::fabs(n))))
        return a.failed() ? a.fail() : Value::fromError(kNum);
    double d = std::floor(s);
    const double step = n >= 0 ? 1 : -1;
    for (double left = std::fabs(n); left > 0;) {
        d += step;
        if (workday(d, off)) --left;
    }
    if (d < 0 || d > kMaxSerial) return Value::fromError(kNum);
    return Value::fromNumber(d);
}

Operand weeknum(Args& a) {
    double s, type;
    Value error;
    if (!serialArg(a, 0, s, error) || !a.number(1, 1, type, error)) return error;
    const int t = static_cast<int>(type);
    int startDay; // 0 Sunday
    if (t == 1 || t == 17)
        startDay = 0;
    else if (t == 2 || t == 11)
        startDay = 1;
    else if (t >= 12 && t <= 16)
        startDay = t - 10;
    else
        return Value::fromError(kNum);
    const Ymd d = ymdOf(s);
    const double jan1 = serialOf(d.y, 1, 1);
    const int offset = (dayOfWeek(jan1) - startDay + 7) % 7;
    return Value::fromNumber(std::floor((std::floor(s) - jan1 + offset) / 7) + 1);
}

// DAYS360 by the US (NASD) method or, with `european`, the European one.
double days360(double s, double e, bool european) {
    const Ymd a = ymdOf(s), b = ymdOf(e);
    std::int64_t d1 = a.d, d2 = b.d, m2 = b.m, y2 = b.y;
    if (european) {
        d1 = std::min<std::int64_t>(d1, 30);
        d2 = std::min<std::int64_t>(d2, 30);
    } else {
        if (d1 == daysInMonth(a.y, a.m)) d1 = 30;
        if (d2 == daysInMonth(b.y, b.m)) {
            if (d1 < 30) {
                d2 = 1;
                if (++m2 > 12) m2 = 1, ++y2;
            } else {
                d2 = 30;
            }
        }
    }
    return static_cast<double>((y2 - a.y) * 360 + (m2 - static_cast<std::int64_t>(a.m)) * 30 + (d2 - d1));
}

Operand days360Fn(Args& a) {
    double s, e;
    bool european = false;
    Value error;
    if (!serialArg(a, 0, s, error) || !serialArg(a, 1, e, error)) return error;
    if (a.count() > 2 && !a.boolean(2, european, error)) return error;
    return Value::fromNumber(days360(std::floor(s), std::floor(e), european));
}

// YEARFRAC(start, end, [basis]): the fraction of a year between two days.
Operand yearfrac(Args& a) {
    double s, e, basis;
    Value error;
    if (!serialArg(a, 0, s, error) || !serialArg(a, 1, e, error) || !a.number(2, 0, basis, error))
        return error;
    s = std::floor(s), e = std::floor(e);
    if (s > e) std::swap(s, e);
    switch (static_cast<int>(std::trunc(basis))) {
    case 0: return numberResult(days360(s, e, false) / 360);
    case 2: return numberResult((e - s) / 360);
    case 3: return numberResult((e - s) / 365);
    case 4: return numberResult(days360(s, e, true) / 360);
    case 1: {
        const Ymd a1 = ymdOf(s), b1 = ymdOf(e);
        if (a1.y == b1.y) return numberResult((e - s) / (isLeap(a1.y) ? 366 : 365));
        // Within a year of each other: a year of 366 days if a 29 February lies between them.
        if (serialOf(a1.y + 1, a1.m, a1.d) >= e) {
            const bool leap =
                (isLeap(a1.y) && (a1.m <= 2)) || (isLeap(b1.y) && (b1.m > 2 || (b1.m == 2 && b1.d == 29)));
            return numberResult((e - s) / (leap ? 366 : 365));
        }
        const double years = static_cast<double>(b1.y - a1.y + 1);
        const double days = serialOf(b1.y + 1, 1, 1) - serialOf(a1.y, 1, 1);
        return numberResult((e - s) / (days / years));
    }
    default: return Value::fromError(kNum);
    }
}

Operand isoweeknum(Args& a) {
    double s;
    Value error;
    if (!serialArg(a, 0, s, error)) return error;
    s = std::floor(s);
    // The week's Thursday decides its year.
    const int monday0 = (dayOfWeek(s) + 6) % 7;
    const double thursday = s - monday0 + 3;
    const double jan1 = serialOf(ymdOf(thursday).y, 1, 1);
    return Value::fromNumber(std::floor((thursday - jan1) / 7) + 1);
}

// Text read as a date: "2024-03-15", "2024/3/15", "3/15/2024", "15-Mar-2024", "15 March 2024".
std::optional<double> dateText(std::string_view t) {
    static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : upperText(t)) {
        if (c == '-' || c == '/' || c == ' ' || c == ',') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    if (pieces.size() != 3) return std::nullopt;
    auto number = [](const std::string& p) -> std::optional<std::int64_t> {
        if (p.empty() || p.size() > 4 ||
            !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoll(p);
    };
    auto month = [&](const std::string& p) -> std::optional<std::int64_t> {
        for (std::size_t i = 0; i < 12; ++i)
            if (p.size() >= 3 && p.compare(0, 3, kMonths[i]) == 0) return static_cast<std::int64_t>(i) + 1;
        return std::nullopt;
    };
    std::optional<std::int64_t> y, m, d;
    if (pieces[0].size() == 4) { // year first
        y = number(pieces[0]), m = number(pieces[1]), d = number(pieces[2]);
    } else if (month(pieces[1])) { // day, month name, year
        d = number(pieces[0]), m = month(pieces[1]), y = number(pieces[2]);
    } else if (month(pieces[0])) { // month name, day, year
        m = month(pieces[0]), d = number(pieces[1]), y = number(pieces[2]);
    } else { // month, day, year
        m = number(pieces[0]), d = number(pieces[1]), y = number(pieces[2]);
    }
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    if (*y < 100) *y += *y < 30 ? 2000 : 1900;
    if (*y < 1900 || *y > 9999 || *d > daysInMonth(*y, static_cast<unsigned>(*m))) return std::nullopt;
    return serialOf(*y, *m, *d);
}

Operand datevalue(Args& a) {
    std::string t;
    Value error;
    if (!a.text(0, t, error)) return error;
    const auto space = t.find(' ', t.find_first_not_of(' '));
    auto d = dateText(t);
    if (!d && space != std::string::npos) d = dateText(t.substr(0, space)); // a time after it
    if (!d) return Value::fromError(kValue);
    return Value::fromNumber(*d);
}

// "16:48", "4:48:10 PM": the time of day.
Operand timevalue(Args& a) {
    std::string t;
    Value error;
    if (!a.text(0, t, error)) return error;
    const std::string up = upperText(t);
    double pieces[3] = {0, 0, 0};
    int n = 0;
    std::size_t i = up.find_first_not_of(' ');
    if (i == std::string::npos) return Value::fromError(kValue);
    while (i < up.size() && n < 3) {
        std::size_t j = i;
        while (j < up.size() && ((up[j] >= '0' && up[j] <= '9') || up[j] == '.')) ++j;
        if (j == i) break;
        pieces[n++] = std::stod(up.substr(i, j - i));
        i = j;
        if (i < up.size() && up[i] == ':')
            ++i;
        else
            break;
    }
    const std::string rest = up.substr(std::min(i, up.size()));
    const bool pm = rest.find("PM") != std::string::npos, am = rest.find("AM") != std::string::npos;
    if (n < 2 || pieces[1] >= 60 || pieces[2] >= 60) return Value::fromError(kValue);
    if (am || pm) {
        if (pieces[0] > 12) return Value::fromError(kValue);
        pieces[0] = std::fmod(pieces[0], 12) + (pm ? 12 : 0);
    }
    return numberResult(std::fmod(pieces[0] * 3600 + pieces[1] * 60 + pieces[2], 86400) / 86400);
}

// The current time as a serial, in local time.
double nowSerial() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const double day = serialOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return day + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

const FunctionInfo kFunctions[] = {
    {"DATE", 3, 3, date},
    {"DATEDIF", 3, 3, datedif},
    {"DATEVALUE", 1, 1, datevalue},
    {"DAY", 1, 1, datePart<2>},
    {"DAYS", 2, 2, days},
    {"DAYS360", 2, 3, days360Fn},
    {"EDATE", 2, 2, [](Args& a) { return edate(a, false); }},
    {"EOMONTH", 2, 2, [](Args& a) { return edate(a, true); }},
    {"HOUR", 1, 1, timePart<0>},
    {"ISOWEEKNUM", 1, 1, isoweeknum},
    {"MINUTE", 1, 1, timePart<1>},
    {"MONTH", 1, 1, datePart<1>},
    {"NETWORKDAYS", 2, 3, networkdays},
    {"NOW", 0, 0, [](Args&) -> Operand { return Value::fromNumber(nowSerial()); }, true},
    {"SECOND", 1, 1, timePart<2>},
    {"TIME", 3, 3, time},
    {"TIMEVALUE", 1, 1, timevalue},
    {"TODAY", 0, 0, [](Args&) -> Operand { return Value::fromNumber(std::floor(nowSerial())); }, true},
    {"WEEKDAY", 1, 2, weekday},
    {"WEEKNUM", 1, 2, weeknum},
    {"WORKDAY", 2, 3, workdayFn},
    {"YEAR", 1, 1, datePart<0>},
    {"YEARFRAC", 2, 3, yearfrac},
};

} // namespace

std::span<const FunctionInfo> dateFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
