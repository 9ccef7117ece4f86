#pragma once
// The splash window `Splash`: a borderless white window with the picture `Image1`, the check
// box `Check1` and the frame lines `Line1` to `Line4`, driven by app::Splash.
#include "app/splash.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;

namespace tablora::ui {

inline constexpr const char* kSplashCheckText = "Hide this at next startup";

class SplashForm : public QWidget {
    Q_OBJECT
public:
    SplashForm();
    QLabel* Image1 = nullptr;
    QCheckBox* Check1 = nullptr;
    std::array<QWidget*, 4> Line{}; // Line1 to Line4
};

// SplashForm as the splash logic sees it (twips in, pixels on screen).
class QtSplashWindow : public app::SplashWindow {
public:
    explicit QtSplashWindow(SplashForm* form);

    platform::Pointer mousePointer() const override { return pointer_; }
    void setMousePointer(platform::Pointer pointer) override { pointer_ = pointer; }
    platform::TwipRect frame() const override;
    void move(int left, int top) override;
    void setCaption(const std::string& caption) override;

    std::optional<app::TwipSize> loadPicture(const std::string& path) override;
    void setImageRect(const platform::TwipRect& rect) override;
    void setSize(int width, int height) override;
    int checkHeight() const override;
    void setCheckTop(int top) override;
    void setChecked(bool ticked) override;
    void setCheckClickHandler(std::function<void(bool ticked)> handler) override;
    void setLine(int index, int x1, int y1, int x2, int y2) override;
    void show() override;
    void hide() override;

private:
    QPointer<SplashForm> form_;
    platform::Pointer pointer_ = platform::Pointer::Default;
    std::function<void(bool)> onClick_;
};

} // namespace tablora::ui
