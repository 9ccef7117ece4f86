#pragma once
// Settings, shell, event pump, window and screen over Qt.
#include "platform/file_system.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <QCursor>
#include <QMargins>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

namespace tablora::platform::qt {

// User-scope QSettings of organisation "Quenwick", application "Tablora", group "Tablora".
class QtSettingsStore : public SettingsStore {
public:
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
};

// The address of a command line `explorer "ADDRESS"` (quotes optional), or nothing for any
// other command line.
std::optional<std::string> explorerAddress(const std::string& commandLine);
// A page address as it is ("scheme:..."), anything else as a local file or folder.
QUrl addressUrl(const std::string& address);

// Opens addresses with the desktop's opener (xdg-open, or Qt's desktop services where there is
// none) and starts programs detached; never waits. Throws std::runtime_error("File not found")
// when nothing could be started. The opener's exit status is watched from the event loop, so a
// desktop that finds nothing to open an address with is reported through `failedLater`.
class QtShell : public Shell {
public:
    void startCommand(const std::string& commandLine, std::function<void()> failedLater = {}) override;
    void openFolder(const std::string& path) override;
};

class QtEventPump : public EventPump {
public:
    void doEvents() override;
};

// The frame (title bar and borders) a window manager is expected to put around a top-level
// widget that has none yet, estimated from the style; none for a frameless widget.
QMargins estimatedFrameMargins(const QWidget& widget);

// A top-level widget as a Window: twips are pixels x 15; the pointer setting maps to the
// widget's cursor (Default: none of its own, Busy: wait cursor, Custom: the custom cursor, or
// the arrow when there is none). While Busy, the wait cursor also stands over every other
// widget of the program, its controls included (the application's override cursor, set once
// and restored when the setting leaves Busy or the adapter goes).
class QtWindow : public Window {
public:
    explicit QtWindow(QWidget* widget)
        : widget_(widget) {}
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;
    Pointer mousePointer() const override { return pointer_; }
    void setMousePointer(Pointer pointer) override;
    // The frame as the window manager placed it once the window is shown; before that the
    // widget's geometry grown by the estimated frame.
    TwipRect frame() const override;
    void move(int left, int top) override;
    void setCaption(const std::string& caption) override;

    void setCustomCursor(const QCursor& cursor);
    bool hasCustomCursor() const { return custom_.has_value(); }

private:
    void applyCursor();
    QPointer<QWidget> widget_;
    Pointer pointer_ = Pointer::Default;
    std::optional<QCursor> custom_;
    bool overriding_ = false;
};

// The primary screen, full size (not the work area).
class QtScreen : public Screen {
public:
    int width() const override;
    int height() const override;
    int cursorY() const override;
};

} // namespace tablora::platform::qt
