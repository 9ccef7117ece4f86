#pragma once
// The spreadsheet engine behind the spreadsheet-application interface the extraction drives.
#include "platform/automation.h"
#include "platform/clipboard.h"

#include <functional>
#include <string>

namespace tablora::platform::engine {

class ExcelEngine : public ExcelServer {
public:
    // Copies go to `clipboard`.
    explicit ExcelEngine(Clipboard& clipboard)
        : clipboard_(clipboard) {}
    std::shared_ptr<ExcelApplication> createObject() override;
    // Receives what a copied range notes the reader could not do as the spreadsheet does ("3
    // formulas on 'Sheet1' could not be calculated: WEBSERVICE"), once per copy.
    using Notes = std::function<void(const std::string& note)>;
    void setNotes(Notes notes) { notes_ = std::move(notes); }

private:
    Clipboard& clipboard_;
    Notes notes_;
};

// What a copy of a range puts on the clipboard: plain text, HTML and the engine's own range format,
// each produced only when a reader asks for it.
std::shared_ptr<const ClipboardContent>
rangeClipboardContent(std::shared_ptr<const sheet::CopiedRange> range);

} // namespace tablora::platform::engine
