#pragma once
// In-memory stand-ins for the platform, for tests: they record what the program asks of them and
// answer from scripts the test sets up.
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/instance_channel.h"
#include "platform/list_control.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tablora::platform::fake {

struct ShownMessage {
    std::string text;
    Buttons buttons;
    Icon icon;
    std::string title;
};

class FakeMessageBox : public MessageBox {
public:
    std::vector<ShownMessage> shown;
    std::deque<Answer> answers;                      // answers to give, in order; Ok/Yes default
    std::function<void(const ShownMessage&)> onShow; // runs while the box is "open"

protected:
    Answer showResolved(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) override;
};

struct AskedInput {
    std::string prompt, defaultAnswer, title;
};

class FakeInputBox : public InputBox {
public:
    std::vector<AskedInput> asked;
    std::deque<std::string> answers; // "" = cancel; an empty queue answers the default

protected:
    std::string askResolved(const std::string& prompt, const std::string& defaultAnswer,
                            const std::string& title) override;
};

class FakeOpenFileDialog : public OpenFileDialog {
public:
    // Every property change and showOpen, in order: "FileName=", "Flags=0x280201", "ShowOpen", ...
    std::vector<std::string> calls;
    std::string answer; // what the user picks (the answer string)
    std::string fileNameValue;
    std::uint32_t flags = 0;
    std::string title, filter;

    void setFileName(const std::string& name) override;
    std::string fileName() const override { return fileNameValue; }
    void setFlags(std::uint32_t f) override;
    void setDialogTitle(const std::string& t) override;
    void setFilter(const std::string& f) override;
    void showOpen() override;
};

class FakeFolderDialog : public FolderDialog {
public:
    std::vector<std::string> prompts;
    std::string answer;
    std::string browseForFolder(const std::string& prompt) override {
        prompts.push_back(prompt);
        return answer;
    }
};

class FakeSettings : public SettingsStore {
public:
    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> writes;
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
};

class FakeShell : public Shell {
public:
    std::vector<std::string> commands;
    std::vector<std::string> openedFolders;
    // What each command asked to be told of a late failure (empty when it asked nothing).
    std::vector<std::function<void()>> lateFailures;
    void startCommand(const std::string& commandLine, std::function<void()> failedLater = {}) override {
        commands.push_back(commandLine);
        lateFailures.push_back(std::move(failedLater));
    }
    void openFolder(const std::string& path) override { openedFolders.push_back(path); }
};

using FakeClipboard = MemoryClipboard;

// The starts of one user in memory: the channel that listens is the running instance, and the
// channels sharing `running` with it reach it.
class FakeInstanceChannel : public InstanceChannel {
public:
    std::shared_ptr<FakeInstanceChannel*> running = std::make_shared<FakeInstanceChannel*>(nullptr);
    bool canListen = true;
    std::vector<std::vector<std::string>> handedOver; // what this start handed over
    bool handOver(const std::vector<std::string>& paths) override {
        if (!*running || !(*running)->received_) return false;
        handedOver.push_back(paths);
        (*running)->received_(paths);
        return true;
    }
    bool listen(Received received) override {
        if (!canListen) return false;
        received_ = std::move(received);
        *running = this;
        return true;
    }

private:
    Received received_;
};

class FakeEventPump : public EventPump {
public:
    int calls = 0;
    std::function<void()> onEvents; // what the "window" does while events run
    void doEvents() override {
        ++calls;
        if (onEvents) onEvents();
    }
};

class FakeWindow : public Window {
public:
    Pointer pointer = Pointer::Default;
    std::vector<Pointer> pointerHistory;
    TwipRect rect{0, 0, 8130, 7200};
    std::string caption;
    Pointer mousePointer() const override { return pointer; }
    void setMousePointer(Pointer p) override {
        pointer = p;
        pointerHistory.push_back(p);
    }
    TwipRect frame() const override { return rect; }
    void move(int left, int top) override {
        rect.left = left;
        rect.top = top;
    }
    void setCaption(const std::string& c) override { caption = c; }
};

class FakeScreen : public Screen {
public:
    int w = 1920 * 15, h = 1080 * 15, y = 0;
    int width() const override { return w; }
    int height() const override { return h; }
    int cursorY() const override { return y; }
};

using FakeList = MemoryList;

class FakeOptions : public OptionGroup {
public:
    int selected = 1;
    bool failReads = false;
    bool isSelected(int option) const override;
};

class FakeTextBox : public TextBox {
public:
    std::string value;
    std::string text() const override { return value; }
    void setText(const std::string& t) override { value = t; }
};

class FakeProgressBar : public ProgressBar {
public:
    std::vector<double> values;
    void setValue(double percent) override { values.push_back(percent); }
};

} // namespace tablora::platform::fake
