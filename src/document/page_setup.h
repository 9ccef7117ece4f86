#pragma once
// The page every document is laid out on: its size and margins, in points. The .docx declares
// it, and the window, the PDF and printing lay the document out on it.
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
};

} // namespace tablora::doc
