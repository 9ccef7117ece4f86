#pragma once
// The BIFF record types that the .xls reader and the decryption of its streams know.
#include <cstdint>

namespace tablora::sheet::xls::record {

enum : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kName = 0x0018,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kBoundSheet = 0x0085,
    kPalette = 0x0092,
    kStandardWidth = 0x0099,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kDefaultRowHeight = 0x0225,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
    // Further records an encrypted stream keeps in the clear
    kInterfaceHdr = 0x00E1,
    kRrdHead = 0x0138,
    kUsrExcl = 0x0194,
    kFileLock = 0x0195,
    kRrdInfo = 0x0196,
    // Excel 2.0-4.0
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kFormat2 = 0x001E,
    kFont3 = 0x0231,
    kXf2 = 0x0043,
    kXf3 = 0x0243,
    kXf4 = 0x0443,
    kFormula3 = 0x0206,
    kFormula4 = 0x0406,
    kBundleHeader = 0x008F,
    kWindow2v4 = 0x023E,
};

} // namespace tablora::sheet::xls::record
