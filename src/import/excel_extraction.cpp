#include "import/excel_extraction.h"

#include "platform/automation.h"
#include "platform/failure_trap.h"

#include <memory>
#include <stdexcept>

namespace tablora::import {

namespace {
platform::ExcelApplication& require(const std::shared_ptr<platform::ExcelApplication>& app) {
    if (!app) throw std::runtime_error("The spreadsheet engine could not be started.");
    return *app;
}
} // namespace

bool CopyExcelFileToClipboard(const std::string& path, platform::ExcelServer& excel,
                              platform::MessageBox& box) {
    platform::FailureTrap trap(&box, platform::trapLocation("Excel1", "CopyExcelFileToClipboard"));
    trap.setFile(path);
    std::shared_ptr<platform::ExcelApplication> app;
    trap.step(100, [&] { app = excel.createObject(); });
    trap.step(102, [&] { require(app).setDisplayAlerts(false); });
    trap.step(104, [&] { require(app).workbooksOpen(path); });
    bool copied = trap.step(116, [&] { require(app).copyActiveSheetUsedRange(); });
    trap.step(118, [&] { require(app).quit(); });
    return copied;
}

} // namespace tablora::import
