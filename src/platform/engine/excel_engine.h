#pragma once
// The spreadsheet engine behind the spreadsheet-application interface the extraction drives.
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "sheet/locale.h"

#include <functional>
#include <string>

namespace tablora::platform::engine {

class ExcelEngine : public ExcelServer {
public:
    // Copies go to `clipboard`; cells show with `locale`'s regional settings (nullptr: English,
    // United States).
    explicit ExcelEngine(Clipboard& clipboard, std::shared_ptr<const sheet::Locale> locale = nullptr)
        : clipboard_(clipboard)
        , locale_(std::move(locale)) {}
    std::shared_ptr<ExcelApplication> createObject() override;
    // Receives what a copied range notes the reader could not do as the spreadsheet does ("3
    // formulas on 'Sheet1' could not be calculated: WEBSERVICE"), once per copy; without it they
    // go where the readers' other notices go (sheet::readingNotice()).
    using Notes = std::function<void(const std::string& note)>;
    void setNotes(Notes notes) { notes_ = std::move(notes); }

private:
    Clipboard& clipboard_;
    std::shared_ptr<const sheet::Locale> locale_;
    Notes notes_;
};

// What a copy of a range puts on the clipboard: plain text, HTML and the engine's own range format,
// each produced only when a reader asks for it.
std::shared_ptr<const ClipboardContent>
rangeClipboardContent(std::shared_ptr<const sheet::CopiedRange> range);

} // namespace tablora::platform::engine
