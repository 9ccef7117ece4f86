#pragma once
// The splash window `Splash`: a picture from the folder Splash/ beside the program, shown at start-up
// for a few seconds with the check box "Hide this at next startup" along its bottom edge.
#include "app/startup.h"
#include "platform/file_system.h"
#include "platform/settings.h"
#include "platform/window.h"

#include <functional>
#include <optional>
#include <string>

namespace tablora::app {

// A clock that only moves forward, in seconds from an arbitrary start.
class ElapsedClock {
public:
    virtual ~ElapsedClock() = default;
    virtual double now() const = 0;
    // Lets up to `seconds` pass before the next look at the clock (so a wait does not spin).
    virtual void idle(double seconds) = 0;
};

// std::chrono::steady_clock; idle() sleeps.
class SteadyElapsedClock : public ElapsedClock {
public:
    double now() const override;
    void idle(double seconds) override;
};

struct TwipSize {
    int width = 0, height = 0;
};

// The splash window as SplashShow drives it. Sizes and positions in twips. As a platform::Window it
// can be centred by CenterForm.
class SplashWindow : public platform::Window {
public:
    // Loads the picture into `Image1` at its natural size; nothing when it cannot be loaded.
    virtual std::optional<TwipSize> loadPicture(const std::string& path) = 0;
    // Places `Image1`.
    virtual void setImageRect(const platform::TwipRect& rect) = 0;
    // Client size of the window.
    virtual void setSize(int width, int height) = 0;
    // `Check1`: its height as designed, its top, its state.
    virtual int checkHeight() const = 0;
    virtual void setCheckTop(int top) = 0;
    virtual void setChecked(bool ticked) = 0;
    // Every click on `Check1` calls `handler` with the box's new state.
    virtual void setCheckClickHandler(std::function<void(bool ticked)> handler) = 0;
    // `Line1` to `Line4` (index 1 to 4), from (x1, y1) to (x2, y2).
    virtual void setLine(int index, int x1, int y1, int x2, int y2) = 0;
    // Shows the window without blocking.
    virtual void show() = 0;
    virtual void hide() = 0;
};

// Returns after `seconds` have passed on `clock`, letting window events run meanwhile.
void Pause(double seconds, ElapsedClock& clock, platform::EventPump& pump);

// The splash pause: 4 seconds, 0.4 seconds for a development run. A development run is a build
// configured with -DTABLORA_DEV_RUN=ON (which defines TABLORA_DEV_RUN), or any build started with
// the environment variable TABLORA_DEV_RUN=1.
double splashPauseSeconds();

// Reads the setting `ShowAgain`: true when the splash is to be shown (absent, "0", or text that is
// not a number; any other number switches it off).
bool splashSwitchedOn(const platform::SettingsStore& settings);

class Splash : public SplashStep {
public:
    inline static const std::string kShowAgainKey = "ShowAgain";
    static constexpr int kPictureExtraHeight = 300;
    static constexpr int kCheckBottomGap = 20;

    // `centerForm` centres a shown window on the screen (CenterForm).
    Splash(SplashWindow& window, platform::SettingsStore& settings, platform::FileSystem& fs,
           platform::EventPump& pump, ElapsedClock& clock, std::string programFolder,
           std::function<void(platform::Window&)> centerForm, double pauseSeconds = splashPauseSeconds());

    // Shows the splash if it is switched on and a picture exists, waits, hides it, returns.
    // Only the first call of a run can show it.
    void SplashShow() override;

    // Click on `Check1`: stores the box's new state.
    void Check1_Click(bool ticked);

    // The picture SplashShow would show: the first ordinary file of Splash/, or "" when none.
    std::string picturePath() const;

private:
    SplashWindow& window_;
    platform::SettingsStore& settings_;
    platform::FileSystem& fs_;
    platform::EventPump& pump_;
    ElapsedClock& clock_;
    std::string programFolder_;
    std::function<void(platform::Window&)> centerForm_;
    double pauseSeconds_;
    bool used_ = false;
};

} // namespace tablora::app
