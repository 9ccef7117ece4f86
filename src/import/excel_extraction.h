#pragma once
// Module Excel1: one workbook's active-sheet used range to the clipboard.
#include <string>

namespace tablora::platform {
class ExcelServer;
class MessageBox;
} // namespace tablora::platform

namespace tablora::import {

// Opens the workbook in a new spreadsheet instance, copies the used range of its active sheet to the
// clipboard and quits the instance. Reports each failing step itself and goes on; never throws.
// Returns whether the copy happened (the clipboard is left as it was when it did not).
bool CopyExcelFileToClipboard(const std::string& path, platform::ExcelServer& excel,
                              platform::MessageBox& box);

} // namespace tablora::import
