#pragma once
// One reader per format, behind Workbook. Workbook::open picks one by the file's content.
#include "sheet/workbook.h"

namespace tablora::sheet {

std::unique_ptr<Workbook> openXlsx(const std::string& path);
std::unique_ptr<Workbook> openXlsb(const std::string& path);
// An OpenDocument spreadsheet is read as it opens: it takes the locale to show it with then.
std::unique_ptr<Workbook> openOds(const std::string& path, std::shared_ptr<const Locale> locale = nullptr);
std::unique_ptr<Workbook> openXls(const std::string& path);
std::unique_ptr<Workbook> openDelimitedText(const std::string& path);

} // namespace tablora::sheet
