#pragma once
// The import run behind "Start Importing To Word": every workbook of the list, in order, into one
// new document, pasted or typed in the format chosen on the main window.
#include <memory>
#include <string>

namespace tablora::platform {
class Clipboard;
class EventPump;
class ExcelServer;
class FailureTrap;
class ListControl;
class MessageBox;
class OptionGroup;
class ProgressBar;
class TextBox;
class Window;
class WordApplication;
class WordServer;
} // namespace tablora::platform

namespace tablora::import {

// Told, for each workbook the run walks, whether its content went into the document.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual void workbookDone(const std::string& path, bool inserted) = 0;
};

// What the run reads and drives. The options, Text1 and the list are read afresh for each workbook.
struct ImportContext {
    platform::MessageBox& box;
    platform::ListControl& list;
    platform::Window& window; // the main window's pointer setting
    platform::EventPump& events;
    platform::Clipboard& clipboard;
    platform::WordServer& word;
    platform::ExcelServer& excel;
    platform::OptionGroup& options; // Option1 to Option4
    platform::TextBox& text1;       // the custom separator
    platform::ProgressBar& progress;
    ImportObserver* observer = nullptr; // optional
};

class ImportRun {
public:
    explicit ImportRun(ImportContext context)
        : c_(context) {}

    // The click handler. A click while a run is under way (it yields to the window once per
    // workbook) is ignored: it would otherwise start a second run over the same document.
    void PushButton2_Click();

    bool running() const { return running_; }

private:
    void walk(platform::WordApplication& word, platform::FailureTrap& trap);
    ImportContext c_;
    bool running_ = false;
};

} // namespace tablora::import
