#include "sheet/readers.h"

namespace tablora::sheet {

std::unique_ptr<Workbook> openXlsx(const std::string& path) {
    throw Error("'" + path + "' cannot be opened: Excel workbooks (.xlsx) are not supported yet.");
}

} // namespace tablora::sheet
