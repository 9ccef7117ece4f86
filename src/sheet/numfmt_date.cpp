// Rendering a serial date-time with a date section (1900 and 1904 date systems).
#include "sheet/numfmt_internal.h"
#include "sheet/sheet_common.h"

#include <cmath>
#include <cstdint>

namespace tablora::sheet::numfmt_detail {

namespace {

// The first character of a name (mmmmm shows the month's initial).
std::string_view initial(const std::string& name) {
    if (name.empty()) return name;
    const auto c = static_cast<unsigned char>(name[0]);
    const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::string_view(name).substr(0, n);
}

// The year, month and day of a day since 1970-01-01.
void setDate(std::int64_t days, int& year, int& month, int& day) {
    const CivilDate c = civilFromDays(days);
    year = static_cast<int>(c.y);
    month = static_cast<int>(c.m);
    day = static_cast<int>(c.d);
}

void appendPadded(std::string& out, std::int64_t v, int width) {
    char buf[24];
    int n = 0;
    std::uint64_t u = static_cast<std::uint64_t>(v < 0 ? -v : v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    for (int i = n; i < width; ++i) out += '0';
    while (n > 0) out += buf[--n];
}

} // namespace

bool renderDate(const Section& s, double serial, bool date1904, std::string& out) {
    const double limit = date1904 ? 2957004.0 : 2958466.0; // the day after 9999-12-31
    if (!(serial >= 0) || !(serial < limit)) return false;
    static constexpr std::int64_t kPow10[4] = {1, 10, 100, 1000};
    const int subDigits = s.subSecondDigits;
    const std::int64_t unit = kPow10[subDigits];
    const std::int64_t dayTicks = 86400 * unit;
    auto days = static_cast<std::int64_t>(std::floor(serial));
    // Times are rounded to the shown fraction of a second, or to the second.
    std::int64_t ticks = std::llround((serial - static_cast<double>(days)) * static_cast<double>(dayTicks));
    if (ticks >= dayTicks) {
        ++days;
        ticks -= dayTicks;
    }
    if (static_cast<double>(days) >= limit) return false;
    const std::int64_t sub = ticks % unit;
    const std::int64_t secOfDay = ticks / unit;
    const int hour = static_cast<int>(secOfDay / 3600);
    const int minute = static_cast<int>(secOfDay / 60 % 60);
    const int second = static_cast<int>(secOfDay % 60);
    const std::int64_t totalSeconds = days * 86400 + secOfDay;

    int year = 1900, month = 1, day = 0, weekday = 0;
    if (date1904) {
        setDate(daysFromCivil(1904, 1, 1) + days, year, month, day);
        weekday = static_cast<int>((days + 5) % 7); // 1904-01-01 was a Friday
    } else {
        // The 1900 system counts a 29 February 1900 (serial 60) and a day 0 (1900-01-00).
        if (days == 0) {
            year = 1900, month = 1, day = 0;
        } else if (days == 60) {
            year = 1900, month = 2, day = 29;
        } else {
            setDate(daysFromCivil(1899, 12, days < 60 ? 31 : 30) + days, year, month, day);
        }
        weekday = static_cast<int>((days + 6) % 7);
    }

    const Locale& names = s.names ? *s.names : *Locale::enUS();
    for (const auto& t : s.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Year2: appendPadded(out, (year + t.index) % 100, 2); break;
        case Tok::Year4: appendPadded(out, year + t.index, 4); break;
        case Tok::Month:
            switch (t.count) {
            case 1: appendPadded(out, month, 1); break;
            case 2: appendPadded(out, month, 2); break;
            case 3: out += names.monthsShort[month - 1]; break;
            case 5: out += initial(names.months[month - 1]); break;
            default: out += names.months[month - 1]; break;
            }
            break;
        case Tok::Day:
            switch (t.count) {
            case 1: appendPadded(out, day, 1); break;
            case 2: appendPadded(out, day, 2); break;
            case 3: out += names.daysShort[weekday]; break;
            default: out += names.days[weekday]; break;
            }
            break;
        case Tok::Hour: {
            int h = hour;
            if (s.hour12) h = hour % 12 == 0 ? 12 : hour % 12;
            appendPadded(out, h, t.count >= 2 ? 2 : 1);
            break;
        }
        case Tok::Minute: appendPadded(out, minute, t.count >= 2 ? 2 : 1); break;
        case Tok::Second: appendPadded(out, second, t.count >= 2 ? 2 : 1); break;
        case Tok::SubSecond:
            out += s.decimal;
            appendPadded(out, sub / kPow10[subDigits - t.count], t.count);
            break;
        case Tok::AmPm: {
            if (t.flag) {
                out += hour < 12 ? names.am : names.pm;
                break;
            }
            auto zero = t.text.find('\0');
            if (hour < 12)
                out.append(t.text, 0, zero);
            else
                out.append(t.text, zero + 1, std::string::npos);
            break;
        }
        case Tok::ElapsedH: appendPadded(out, totalSeconds / 3600, t.count); break;
        case Tok::ElapsedM: appendPadded(out, totalSeconds / 60, t.count); break;
        case Tok::ElapsedS: appendPadded(out, totalSeconds, t.count); break;
        default: break;
        }
    }
    return true;
}

} // namespace tablora::sheet::numfmt_detail
