#pragma once
// The document model of the word-processor engine: a sequence of blocks (paragraphs and tables)
// and one insertion point through which every insertion goes.
//
// A table is the copied range itself, held by reference: a paste never copies cells, so a
// document holding a 200,000 x 10 range costs what the range already costs, plus one pointer.
#include "document/page_setup.h"
#include "sheet/range.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tablora::doc {

// One paragraph: UTF-8 text without paragraph breaks. Tabs stay as characters; a vertical tab
// (code 11) is a line break inside the paragraph, as word processors type it.
struct Paragraph {
    std::string text;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

using Table = std::shared_ptr<const sheet::CopiedRange>;

// A block of the document's body: a paragraph or a table.
using Block = std::variant<Paragraph, Table>;

inline bool isParagraph(const Block& b) {
    return std::holds_alternative<Paragraph>(b);
}
inline bool isTable(const Block& b) {
    return std::holds_alternative<Table>(b);
}

class Document {
public:
    // Where the next insertion lands: a byte offset inside the text of a paragraph block.
    struct Position {
        std::size_t block = 0;
        std::size_t offset = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

    // A new, empty document: one empty paragraph, the insertion point at its start.
    explicit Document(std::string name);

    const std::string& name() const { return name_; }
    const std::vector<Block>& blocks() const { return blocks_; }
    Position insertionPoint() const { return point_; }
    // Moves the insertion point. Throws std::out_of_range when it does not stand inside a
    // paragraph (offset beyond the text, or a table block).
    void setInsertionPoint(Position p);
    // The page the document is laid out on: Letter portrait unless set.
    const PageSetup& pageSetup() const { return page_; }
    void setPageSetup(const PageSetup& page);
    // Whether tables wider than the page's text area are scaled down to fit it. Off by default:
    // tables keep the sheet's widths.
    bool fitWideTables() const { return fitWideTables_; }
    void setFitWideTables(bool on);
    // The width a wide table is fitted to (TableWalk's fitWidthPt): 0 while tables keep their
    // widths, else the text area less the widest border line a cell can have, since word
    // processors draw a table's outer border lines beyond its grid.
    double fitWidthPt() const;
    // Counts every change, so a view can tell that it must refresh.
    std::uint64_t revision() const { return revision_; }

    // Inserts the text unchanged at the insertion point, which ends up after it. Every CR LF, CR
    // or LF becomes a paragraph break; tabs stay.
    void typeText(std::string_view text);
    // Inserts the range as a table at the insertion point. The paragraph holding the insertion
    // point is split there: the text before stays above the table (nothing is left above when
    // the point stood at the paragraph's start), the text after goes below, and the insertion
    // point ends at the start of the paragraph below the table. A range pasted right after
    // another therefore follows it directly: the model adds nothing between them (writers of
    // formats that would join touching tables keep them apart, see docx_writer.h).
    void pasteRange(Table range);
    // Inserts blocks read from pasted content (HTML) at the insertion point: tables as by
    // pasteRange, each paragraph typed and ended by a paragraph break (a pasted paragraph comes
    // with its paragraph mark).
    void insertBlocks(const std::vector<Block>& blocks);

    // Sizes for callers that report on the document.
    std::size_t tableCount() const;
    std::size_t paragraphCount() const;

private:
    Paragraph& current();
    void breakParagraph();

    std::string name_;
    std::vector<Block> blocks_;
    Position point_;
    PageSetup page_;
    bool fitWideTables_ = false;
    std::uint64_t revision_ = 0;
};

} // namespace tablora::doc
