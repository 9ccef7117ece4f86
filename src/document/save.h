#pragma once
#include "document/document.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tablora::doc {

enum class SaveFormat { Docx, Html, Text };

// The format a file name's extension names (any case): .docx, .html/.htm, .txt; nothing for any
// other extension or none.
std::optional<SaveFormat> namedFormat(const std::string& path);
// The extensions namedFormat knows, for messages: ".docx, .html, .htm or .txt".
inline constexpr const char* kSaveExtensions = ".docx, .html, .htm or .txt";

// The format a file name asks for: .html/.htm → HTML, .txt → text, anything else → .docx.
SaveFormat formatForPath(const std::string& path);

// The largest file each writer makes; a save that would pass it fails as it grows, saying so
// ("the document is too large for an HTML page (more than 4 GB)."). A .docx has its own limits
// (docxLimits()). A PDF's are its writer's: the offsets it keeps of its objects are 32-bit.
struct SaveLimits {
    std::uint64_t maxHtmlBytes = 0xFFFFFFFFull;
    std::uint64_t maxTextBytes = 0xFFFFFFFFull;
    std::uint64_t maxPdfBytes = 0x7FFFFFFFull;
};
SaveLimits& saveLimits();

// Saves the document in the format its name asks for. The save is atomic: on failure the file
// that was there stays as it was. Throws std::runtime_error naming the file and the reason.
void save(const Document& doc, const std::string& path);

} // namespace tablora::doc
