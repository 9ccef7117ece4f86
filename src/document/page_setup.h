#pragma once
// The page every document is laid out on: its size and margins, in points. The .docx declares
// it, and the window, the PDF and printing lay the document out on it.
#include <optional>
#include <string>
#include <string_view>

namespace tablora::doc {

struct PageSetup {
    // US Letter portrait, one-inch margins.
    double widthPt = 612;
    double heightPt = 792;
    double marginTopPt = 72;
    double marginRightPt = 72;
    double marginBottomPt = 72;
    double marginLeftPt = 72;

    double textWidthPt() const { return widthPt - marginLeftPt - marginRightPt; }
    double textHeightPt() const { return heightPt - marginTopPt - marginBottomPt; }
    // A page wider than it is tall is turned on its side.
    bool landscape() const { return widthPt > heightPt; }
    // Whether a page can be laid out on it: sizes from 1 to 14,400 points (200 inches), margins
    // not negative that leave room for text.
    bool usable() const;
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// The paper sizes the command line names.
enum class Paper { Letter, A4, Legal, A3, A5 };

// "a4", "Letter", "LEGAL"...: the paper named, in any case, or nothing.
std::optional<Paper> paperNamed(std::string_view name);
// The paper, portrait or turned (width and height swapped), with one-inch margins.
PageSetup pageSetupFor(Paper paper, bool landscape = false);

// The paper of the user's locale, from the values of LC_ALL, LC_PAPER and LANG (null when unset):
// the first that is set and not empty names the locale ("de_DE.UTF-8", "fr_CA.utf8@euro").
// Letter for a country whose locales print on Letter, A4 for any other country; Letter for the
// C and POSIX locales, a name without a country, and when none is set.
Paper localePaper(const char* lcAll, const char* lcPaper, const char* lang);
// The same from this process's environment.
Paper localePaper();

// The page setup as a line of text, for the settings: "612 792 72 72 72 72" (width, height, then
// the margins top, right, bottom, left). Reading gives nothing for text that is not such a line or
// names a page that is not usable.
std::string pageSetupText(const PageSetup& page);
std::optional<PageSetup> pageSetupFromText(std::string_view text);

} // namespace tablora::doc
