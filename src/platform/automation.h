#pragma once
#include <memory>
#include <string>

namespace tablora::platform {

// The word processor as the import run drives it. Every operation may throw std::exception;
// what() is the description the error report shows.
class WordApplication {
public:
    virtual ~WordApplication() = default;
    // The instance's name: "Microsoft Word" for a running document engine.
    virtual std::string name() const = 0;
    // A new, empty document that becomes the active one, insertion point at its start.
    virtual void documentsAdd() = 0;
    // Inserts the clipboard's content at the insertion point, which ends up after it.
    virtual void selectionPaste() = 0;
    // Inserts the text unchanged at the insertion point, which ends up after it.
    virtual void selectionTypeText(const std::string& text) = 0;
    virtual void setVisible(bool visible) = 0;
    // Ends the instance without showing anything and without asking.
    virtual void quit() = 0;
};

class WordServer {
public:
    virtual ~WordServer() = default;
    // A new instance, hidden until made visible. Throws when none can be created.
    virtual std::shared_ptr<WordApplication> createObject() = 0;
    // The running instance the system lists as active. Throws when none runs.
    virtual std::shared_ptr<WordApplication> getObject() = 0;
};

// The spreadsheet application as the extraction drives it.
class ExcelApplication {
public:
    virtual ~ExcelApplication() = default;
    virtual void setDisplayAlerts(bool on) = 0;
    // Loads the workbook; it becomes the active workbook.
    virtual void workbooksOpen(const std::string& path) = 0;
    // ActiveWorkbook.ActiveSheet.UsedRange.Copy: the active sheet's used range to the clipboard.
    virtual void copyActiveSheetUsedRange() = 0;
    virtual void quit() = 0;
};

class ExcelServer {
public:
    virtual ~ExcelServer() = default;
    virtual std::shared_ptr<ExcelApplication> createObject() = 0;
};

} // namespace tablora::platform
