#pragma once
#include <string>

namespace tablora::platform {

// The main window's pointer setting.
enum class Pointer { Default = 0, Busy = 11, Custom = 99 };

struct TwipRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// A top-level window as start-up and the handlers see it. Sizes and positions in twips.
class Window {
public:
    virtual ~Window() = default;
    virtual Pointer mousePointer() const = 0;
    virtual void setMousePointer(Pointer pointer) = 0;
    // Outer frame geometry.
    virtual TwipRect frame() const = 0;
    virtual void move(int left, int top) = 0;
    virtual void setCaption(const std::string& caption) = 0;
};

// The screen the program runs on, in twips.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Pointer position on the screen, in pixels.
    virtual int cursorY() const = 0;
};

} // namespace tablora::platform
