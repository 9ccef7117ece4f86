#include "sheet/readers.h"

namespace tablora::sheet {

std::unique_ptr<Workbook> openOds(const std::string& path) {
    throw Error("'" + path + "' cannot be opened: OpenDocument spreadsheets are not supported yet.");
}

} // namespace tablora::sheet
