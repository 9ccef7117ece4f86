#include "sheet/readers.h"

namespace tablora::sheet {

std::unique_ptr<Workbook> openXls(const std::string& path) {
    throw Error("'" + path + "' cannot be opened: Excel 97-2003 workbooks (.xls) are not supported yet.");
}

} // namespace tablora::sheet
