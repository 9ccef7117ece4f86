#pragma once
// Every page of a page source onto paper: a PDF file, or a printer. Pages are painted one after
// the other, so memory does not grow with their number.
#include "document/window/page_source.h"

#include <string>

class QPrinter;

namespace tablora::doc::window {

// Writes the source's pages (pageCount() of them; a source still growing must finish first) as a
// PDF of its page size, text kept as text that a reader extracts as it was (see PdfPages), titled
// `title`, its producer and creator Tablora. The save is atomic, like every save: on failure the
// file that was there stays as it was and no partial file is left. Throws std::runtime_error
// naming the file and the reason.
void writePdf(const PageSource& source, const std::string& path, const std::string& title = {});

// Prints the source's pages on `printer`, each filling the paper from its corner (full-page
// mode), within the printer's page range when one is chosen. False when the printer cannot start.
bool printPages(const PageSource& source, QPrinter& printer);

} // namespace tablora::doc::window
