#pragma once
// Recording stand-ins for the document and spreadsheet engines.
#include "platform/automation.h"
#include "platform/clipboard.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tablora::platform::fake {

// Every instance appends what it is asked to do to the server's log: "create", "add", "paste:TEXT"
// (the clipboard text at the paste), "type:TEXT", "visible", "quit".
class FakeWordServer : public WordServer {
public:
    explicit FakeWordServer(Clipboard* clipboard = nullptr)
        : clipboard_(clipboard) {}
    std::vector<std::string> log;
    bool failCreate = false;
    bool failAdd = false;
    bool failPaste = false;
    bool running = false; // getObject finds a running instance
    std::string runningName = "Microsoft Word";

    std::shared_ptr<WordApplication> createObject() override;
    std::shared_ptr<WordApplication> getObject() override;

private:
    Clipboard* clipboard_;
};

// Workbooks by path: the plain text their copy puts on the clipboard. A path without an entry cannot
// be opened.
class FakeExcelServer : public ExcelServer {
public:
    explicit FakeExcelServer(Clipboard& clipboard)
        : clipboard_(clipboard) {}
    std::map<std::string, std::string> workbooks;
    bool failCreate = false;
    std::vector<std::string> log; // "create", "alerts", "open:PATH", "copy", "quit"
    std::function<void(const std::string&)> onOpen;

    std::shared_ptr<ExcelApplication> createObject() override;

private:
    Clipboard& clipboard_;
};

} // namespace tablora::platform::fake
