#pragma once
// Small routines of the application shell that start-up and the splash window share.
#include "platform/file_system.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace tablora::app {

// Places a window in the middle of the full screen (outer frame size, twips).
void CenterForm(platform::Window& window, const platform::Screen& screen);

// True when the file system can report the path's last-modified time. Never throws.
bool FileExists(platform::FileSystem& fs, const std::string& path);

// A seedable generator of uniform fractions in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(std::uint32_t value) = 0;
    virtual double draw() = 0;
};

// The local time of day.
class TimeOfDay {
public:
    virtual ~TimeOfDay() = default;
    virtual int secondsSinceMidnight() const = 0;
};

// A Mersenne twister; every fraction is one of the 2^53 evenly spaced values below 1.
class StdRandomSource : public RandomSource {
public:
    void seed(std::uint32_t value) override { engine_.seed(value); }
    double draw() override;

private:
    std::mt19937_64 engine_;
};

class SystemTimeOfDay : public TimeOfDay {
public:
    int secondsSinceMidnight() const override;
};

// The number 1..100 that a fraction in [0, 1) gives: int(fraction * 100) + 1.
int homePageDraw(double fraction);
inline constexpr int kHomePageNumber = 7;

// The one-in-a-hundred visit to the program's home page, its user guide: seeds the generator
// from the time of day, draws, and on a 7 calls `openPage`, which must not wait. Returns the
// number drawn. A page that cannot be opened does not stop the caller.
int OpenHomePageAtRandom(RandomSource& random, const TimeOfDay& clock, const std::function<void()>& openPage);

} // namespace tablora::app
