#pragma once
// Checks of a ZIP archive's directory that every package-based reader makes.
#include <optional>
#include <string>

typedef struct zip zip_t;

namespace tablora::sheet {

enum class NameCase { Ignored, Significant };

// The name of an entry the archive holds more than once, or nothing. An archive with two parts of
// one name is damaged, and either could be the one meant. OOXML part names are compared without
// regard to ASCII case; ODF names are not.
std::optional<std::string> duplicateEntryName(zip_t* zip, NameCase nameCase = NameCase::Ignored);

} // namespace tablora::sheet
