#pragma once
// The spreadsheet engine behind the spreadsheet-application interface the extraction drives.
#include "platform/automation.h"
#include "platform/clipboard.h"

namespace tablora::platform::engine {

class ExcelEngine : public ExcelServer {
public:
    // Copies go to `clipboard`.
    explicit ExcelEngine(Clipboard& clipboard)
        : clipboard_(clipboard) {}
    std::shared_ptr<ExcelApplication> createObject() override;

private:
    Clipboard& clipboard_;
};

// What a copy of a range puts on the clipboard: plain text, HTML and the engine's own range format,
// each produced only when a reader asks for it.
std::shared_ptr<const ClipboardContent>
rangeClipboardContent(std::shared_ptr<const sheet::CopiedRange> range);

} // namespace tablora::platform::engine
