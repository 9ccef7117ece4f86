#pragma once
// The .xls reader on bytes already in memory (the fuzz target and the benchmark use it);
// `name` stands for the file's name in error messages.
#include "sheet/workbook.h"

#include <memory>
#include <string>

namespace tablora::sheet::xls {

std::unique_ptr<Workbook> openFromMemory(const std::string& name, std::string bytes);

} // namespace tablora::sheet::xls
