/*
 * Implements the splash step. A settings check and a once-per-run guard decide whether to show,
 * picturePath picks the first ordinary file in Splash/, and SplashShow sizes the window around the
 * loaded picture, shows and centres it, then waits in Pause before hiding it. Pause polls an
 * ElapsedClock and pumps events between short idle spells, so the check box's click handler, which
 * writes ShowAgain, can run during the wait.
 */
#include "app/splash.h"

#include "app/shell_routines.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

namespace tablora::app {

double SteadyElapsedClock::now() const {
    using namespace std::chrono;
    // Seconds since the steady clock's epoch; only the difference between two readings means
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyElapsedClock::idle(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Pause(double seconds, ElapsedClock& clock, platform::EventPump& pump) {
    // Events are looked at every 10 ms at least, so the window answers clicks throughout; an idle
    // spell lasts at least 1 ms, so the end is always reached even on a coarse clock.
    constexpr double kSlice = 0.01, kLeast = 0.001;
    const double start = clock.now();
    for (;;) {
        const double passed = clock.now() - start;
        // The negated test returns at once for a zero, negative or NaN duration as well.
        if (!(passed < seconds)) return;
        pump.doEvents();
        const double left = seconds - (clock.now() - start);
        // With 0.25 s left the idle is capped at 0.01 s; with 0.0004 s left it is raised to 0.001
        // s, overshooting by under a millisecond.
        if (left > 0) clock.idle(std::clamp(left, kLeast, kSlice));
    }
}

double splashPauseSeconds() {
#ifdef TABLORA_DEV_RUN
    return 0.4;
#else
    const char* dev = std::getenv("TABLORA_DEV_RUN");
    // Only the exact text "1" counts; "true" or "01" give the 4-second pause.
    return dev && std::string_view(dev) == "1" ? 0.4 : 4.0;
#endif
}

bool splashSwitchedOn(const platform::SettingsStore& settings) {
    const std::optional<std::string> stored = settings.get(Splash::kShowAgainKey);
    if (!stored) return true;
    std::string_view text = *stored;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars rejects a leading plus, so it is stripped here: " +0 " trims to "0" and keeps the
    // splash on.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that is not a number leaves the splash on: start-up goes on as on a first start.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return true;
    // Any value equal to zero, such as "0", "0.0" or "-0", keeps the splash on; "2.5" switches it
    // off.
    return value == 0;
}

Splash::Splash(SplashWindow& window, platform::SettingsStore& settings, platform::FileSystem& fs,
               platform::EventPump& pump, ElapsedClock& clock, std::string programFolder,
               std::function<void(platform::Window&)> centerForm, double pauseSeconds)
    : window_(window)
    , settings_(settings)
    , fs_(fs)
    , pump_(pump)
    , clock_(clock)
    , programFolder_(std::move(programFolder))
    , centerForm_(std::move(centerForm))
    , pauseSeconds_(pauseSeconds) {}

std::string Splash::picturePath() const {
    const std::string folder = programFolder_ + "/Splash/";
    std::optional<std::string> first;
    try {
        // Mask 0: ordinary files only, no folders, hidden or system entries.
        first = fs_.list(folder + "*.*", platform::attr::kNormal)->next();
    } catch (const std::exception&) {
        // A listing that throws means no picture, so SplashShow returns without showing anything.
        return {};
    }
    // An empty name from the listing is treated like no file at all.
    return first && !first->empty() ? folder + *first : std::string{};
}

void Splash::Check1_Click(bool ticked) {
    settings_.set(kShowAgainKey, ticked ? "1" : "0");
}

void Splash::SplashShow() {
    // used_ is set before the settings check, so a first call that shows nothing still stops every
    // later call.
    if (used_) return;
    used_ = true;
    if (!splashSwitchedOn(settings_)) return;

    const std::string path = picturePath();
    // The chosen file's existence is checked again through FileExists before it is loaded.
    if (path.empty() || !FileExists(fs_, path)) return;

    window_.setCaption("Tablora");
    window_.setImageRect({0, 0, 0, 0});
    const std::optional<TwipSize> picture = window_.loadPicture(path);
    // A file that is not a loadable picture shows nothing; start-up goes on.
    if (!picture || picture->width <= 0 || picture->height <= 0) return;

    const int w = picture->width;
    // A 6000 by 4000 twip picture gives a 6000 by 4300 window, and the check box top becomes 4300
    // minus its height minus 20.
    const int h = picture->height + kPictureExtraHeight;
    window_.setImageRect({0, 0, w, h});
    window_.setSize(w, h);
    window_.setCheckTop(h - window_.checkHeight() - kCheckBottomGap);
    window_.setLine(1, 0, 0, 0, 10000);
    window_.setLine(2, 0, 0, 10000, 0);
    window_.setLine(3, w - 10, 0, w - 10, 10000);
    window_.setLine(4, 0, h - 10, 10000, h - 10);
    window_.setChecked(false);
    // The handler captures this, so it stays valid only while this Splash exists.
    window_.setCheckClickHandler([this](bool ticked) { Check1_Click(ticked); });

    window_.show();
    if (centerForm_) centerForm_(window_);
    Pause(pauseSeconds_, clock_, pump_);
    window_.hide();
}

} // namespace tablora::app
