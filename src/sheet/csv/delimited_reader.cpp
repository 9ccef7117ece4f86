#include "sheet/readers.h"

namespace tablora::sheet {

std::unique_ptr<Workbook> openDelimitedText(const std::string& path) {
    throw Error("'" + path + "' cannot be opened: delimited text files are not supported yet.");
}

} // namespace tablora::sheet
