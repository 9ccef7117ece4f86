#include "app/shell_routines.h"

#include <ctime>

namespace tablora::app {

void CenterForm(platform::Window& window, const platform::Screen& screen) {
    const platform::TwipRect frame = window.frame();
    window.move((screen.width() - frame.width) / 2, (screen.height() - frame.height) / 2);
}

bool FileExists(platform::FileSystem& fs, const std::string& path) {
    if (path.empty()) return false;
    try {
        return fs.modificationTime(path).has_value();
    } catch (...) {
        return false;
    }
}

double StdRandomSource::draw() {
    // 53 random bits scaled by 2^-53: always below 1.
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

int SystemTimeOfDay::secondsSinceMidnight() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

int homePageDraw(double fraction) {
    if (!(fraction >= 0.0)) fraction = 0.0;
    int n = static_cast<int>(fraction * 100.0) + 1;
    return n > 100 ? 100 : n;
}

int OpenHomePageAtRandom(RandomSource& random, const TimeOfDay& clock,
                         const std::function<void()>& openPage) {
    random.seed(static_cast<std::uint32_t>(clock.secondsSinceMidnight()));
    const int n = homePageDraw(random.draw());
    if (n == kHomePageNumber) {
        try {
            openPage();
        } catch (...) {
            // A home page that cannot be opened is no reason to stop the start.
        }
    }
    return n;
}

} // namespace tablora::app
