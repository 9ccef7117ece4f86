#pragma once
// The splash window `Splash` on Qt: a frameless white window with the picture `Image1`, the check
// box `Check1` and the frame lines `Line1` to `Line4`.
#include "app/splash.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QFrame;

namespace tablora::app::ui {

class SplashWindowQt : public QWidget, public SplashWindow {
public:
    explicit SplashWindowQt(QWidget* parent = nullptr);

    // platform::Window
    platform::Pointer mousePointer() const override { return platform::Pointer::Default; }
    void setMousePointer(platform::Pointer) override {}
    platform::TwipRect frame() const override;
    void move(int left, int top) override;
    void setCaption(const std::string& caption) override;

    // SplashWindow
    std::optional<TwipSize> loadPicture(const std::string& path) override;
    void setImageRect(const platform::TwipRect& rect) override;
    void setSize(int width, int height) override;
    int checkHeight() const override { return kCheckHeight; }
    void setCheckTop(int top) override;
    void setChecked(bool ticked) override;
    void setCheckClickHandler(std::function<void(bool)> handler) override;
    void setLine(int index, int x1, int y1, int x2, int y2) override;
    void show() override;
    void hide() override;

    QLabel* image() const { return image_; }
    QCheckBox* check() const { return check_; }
    QFrame* line(int index) const { return lines_.at(index - 1); }

    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kCheckLeft = 120, kCheckWidth = 4215, kCheckHeight = 375;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLines();

    QLabel* image_;
    QCheckBox* check_;
    std::array<QFrame*, 4> lines_{};
    struct TwipLine {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    std::array<TwipLine, 4> lineTwips_{};
    std::function<void(bool)> clickHandler_;
};

} // namespace tablora::app::ui
