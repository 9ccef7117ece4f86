#include "platform/engine/excel_engine.h"

#include "document/html_writer.h"
#include "platform/clipboard.h"
#include "sheet/range.h"
#include "sheet/range_codec.h"
#include "sheet/sheet_common.h"
#include "sheet/workbook.h"

#include <optional>
#include <stdexcept>

namespace tablora::platform::engine {

namespace {

class RangeContent : public ClipboardContent {
public:
    explicit RangeContent(std::shared_ptr<const sheet::CopiedRange> range)
        : range_(std::move(range)) {}
    std::vector<std::string> formats() const override { return {mime::kRange, mime::kHtml, mime::kText}; }
    std::string data(const std::string& format) const override {
        if (format == mime::kText) return range_->plainText();
        if (format == mime::kHtml) return doc::rangeHtml(*range_);
        if (format == mime::kRange) return sheet::encodeRange(*range_);
        return {};
    }
    std::shared_ptr<const sheet::CopiedRange> range() const override { return range_; }

private:
    std::shared_ptr<const sheet::CopiedRange> range_;
};

class ExcelInstance : public ExcelApplication {
public:
    ExcelInstance(Clipboard& clipboard, std::shared_ptr<const sheet::Locale> locale,
                  const ExcelEngine::Notes& notes)
        : clipboard_(clipboard)
        , locale_(std::move(locale))
        , notes_(notes) {}
    void setDisplayAlerts(bool) override {} // the engine never asks anything
    void workbooksOpen(const std::string& path) override {
        failedOpen_ = path;
        workbook_ = sheet::Workbook::open(path, locale_);
        failedOpen_.reset();
    }
    void copyActiveSheetUsedRange() override {
        if (!workbook_ && failedOpen_)
            throw std::runtime_error("'" + *failedOpen_ +
                                     "' could not be copied because it could not be opened.");
        if (!workbook_) throw std::runtime_error("There is no open workbook to copy from.");
        std::shared_ptr<const sheet::CopiedRange> range = workbook_->copyActiveSheetUsedRange();
        for (const std::string& note : range->notes) notes_ ? notes_(note) : sheet::readingNotice()(note);
        clipboard_.setContent(rangeClipboardContent(std::move(range)));
    }
    void quit() override { workbook_.reset(); }

private:
    Clipboard& clipboard_;
    std::shared_ptr<const sheet::Locale> locale_;
    const ExcelEngine::Notes& notes_;
    std::unique_ptr<sheet::Workbook> workbook_;
    std::optional<std::string> failedOpen_; // the path of an open that failed
};

} // namespace

std::shared_ptr<const ClipboardContent>
rangeClipboardContent(std::shared_ptr<const sheet::CopiedRange> range) {
    return std::make_shared<RangeContent>(std::move(range));
}

std::shared_ptr<ExcelApplication> ExcelEngine::createObject() {
    return std::make_shared<ExcelInstance>(clipboard_, locale_, notes_);
}

} // namespace tablora::platform::engine
