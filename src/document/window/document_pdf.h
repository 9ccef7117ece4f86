#pragma once
// A document's PDF for programs without a window (the command line): makes the Qt application
// it needs, on the "offscreen" platform so that no display is needed, when there is none yet.
#include "document/document.h"

#include <memory>
#include <string>

namespace tablora::doc::window {

// Lays the whole document out and writes every page to `path` (see writePdf). Returns the page
// count. Throws std::runtime_error naming the file and the reason.
std::size_t writeDocumentPdf(std::shared_ptr<const Document> document, const std::string& path);

} // namespace tablora::doc::window
