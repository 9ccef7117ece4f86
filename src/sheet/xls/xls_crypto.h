#pragma once
// Workbooks that Excel encrypted with its built-in password ("VelvetSweatshop", which it uses
// for write-reserved and structure-protected files and opens without asking): the FILEPASS
// record's RC4 schemes, both the MD5-based one (version 1.1) and the SHA-1-based CryptoAPI one
// (versions 2.2, 3.2 and 4.2).
#include <string>

namespace tablora::sheet::xls {

// Decrypts a BIFF8 workbook stream in place when its globals hold a FILEPASS record and the
// built-in password opens it; leaves an unencrypted stream untouched. Throws Error when the
// workbook needs another password or is encrypted in a way that is not supported.
void decryptWorkbookStream(std::string& stream);

} // namespace tablora::sheet::xls
