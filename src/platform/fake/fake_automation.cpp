#include "platform/fake/fake_automation.h"

#include <stdexcept>

namespace tablora::platform::fake {

namespace {

class FakeWordApp : public WordApplication {
public:
    FakeWordApp(FakeWordServer& server, Clipboard* clipboard)
        : server_(server)
        , clipboard_(clipboard) {}
    std::string name() const override { return server_.runningName; }
    void documentsAdd() override {
        if (server_.failAdd) throw std::runtime_error("The document could not be added.");
        server_.log.push_back("add");
    }
    void selectionPaste() override {
        if (server_.failPaste) throw std::runtime_error("Paste failed.");
        server_.log.push_back("paste:" + (clipboard_ ? clipboard_->text() : std::string()));
    }
    void selectionTypeText(const std::string& text) override { server_.log.push_back("type:" + text); }
    void setVisible(bool) override { server_.log.push_back("visible"); }
    void quit() override { server_.log.push_back("quit"); }

private:
    FakeWordServer& server_;
    Clipboard* clipboard_;
};

class FakeExcelApp : public ExcelApplication {
public:
    FakeExcelApp(FakeExcelServer& server, Clipboard& clipboard)
        : server_(server)
        , clipboard_(clipboard) {}
    void setDisplayAlerts(bool) override { server_.log.push_back("alerts"); }
    void workbooksOpen(const std::string& path) override {
        server_.log.push_back("open:" + path);
        if (server_.onOpen) server_.onOpen(path);
        auto it = server_.workbooks.find(path);
        if (it == server_.workbooks.end()) throw std::runtime_error("'" + path + "' could not be found.");
        open_ = &it->second;
    }
    void copyActiveSheetUsedRange() override {
        if (!open_) throw std::runtime_error("There is no open workbook to copy from.");
        server_.log.push_back("copy");
        auto content = std::make_shared<StaticClipboardContent>();
        content->add(mime::kText, *open_);
        clipboard_.setContent(content);
    }
    void quit() override { server_.log.push_back("quit"); }

private:
    FakeExcelServer& server_;
    Clipboard& clipboard_;
    const std::string* open_ = nullptr;
};

} // namespace

std::shared_ptr<WordApplication> FakeWordServer::createObject() {
    if (failCreate) throw std::runtime_error("The document engine could not be started.");
    log.push_back("create");
    return std::make_shared<FakeWordApp>(*this, clipboard_);
}

std::shared_ptr<WordApplication> FakeWordServer::getObject() {
    if (!running) throw std::runtime_error("No running instance.");
    return std::make_shared<FakeWordApp>(*this, clipboard_);
}

std::shared_ptr<ExcelApplication> FakeExcelServer::createObject() {
    if (failCreate) throw std::runtime_error("The spreadsheet engine could not be started.");
    log.push_back("create");
    return std::make_shared<FakeExcelApp>(*this, clipboard_);
}

} // namespace tablora::platform::fake
