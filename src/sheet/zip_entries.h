#pragma once
// Checks of a ZIP archive's directory that every package-based reader makes.
#include <optional>
#include <string>

typedef struct zip zip_t;

namespace tablora::sheet {

// The name of an entry the archive holds more than once, or nothing. Names are compared without
// regard to ASCII case, as package part names are: an archive with two parts of one name is
// damaged, and either could be the one meant.
std::optional<std::string> duplicateEntryName(zip_t* zip);

} // namespace tablora::sheet
