#include "../sheet/memory_cap.h"
#include "import/availability_check.h"
#include "import/word_output.h"
#include "platform/fake/fake_automation.h"
#include "platform/fake/fakes.h"
#include "sheet/range.h"
#include "sheet/workbook.h"

#include <gtest/gtest.h>

using namespace tablora;
using namespace tablora::platform;

struct SeparationCase {
    const char* text;
    const char* separator;
    const char* expected;
    friend void PrintTo(const SeparationCase& c, std::ostream* os) {
        *os << '"' << c.text << "\" with \"" << c.separator << '"';
    }
};

class ColumnSeparation : public ::testing::TestWithParam<SeparationCase> {};

TEST_P(ColumnSeparation, ReplacesEveryTabAndNothingElse) {
    const auto& c = GetParam();
    EXPECT_EQ(import::separateColumns(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnSeparation,
    ::testing::Values(SeparationCase{"a\tb\tc", ",", "a,b,c"}, SeparationCase{"a\t\tc", ",", "a,,c"},
                      SeparationCase{"a\t\tc", "", "ac"}, SeparationCase{"a\tb", " | ", "a | b"},
                      SeparationCase{"abc", ";", "abc"},
                      SeparationCase{"Name\tQty\r\nPen\t4\r\n", ",", "Name,Qty\r\nPen,4\r\n"},
                      // a tab inside a cell's own text is split as well
                      SeparationCase{"\"x\ty\"\tz\r\n", " ", "\"x y\" z\r\n"},
                      SeparationCase{"\t", "--", "--"}, SeparationCase{"", ",", ""}),
    [](const auto& p) { return std::to_string(p.index); });

namespace {
// The text limit lowered for one test.
struct ScopedTextLimit {
    explicit ScopedTextLimit(std::uint64_t bytes) { sheet::maxCopyTextBytes() = bytes; }
    ~ScopedTextLimit() { sheet::maxCopyTextBytes() = saved; }
    std::uint64_t saved = sheet::maxCopyTextBytes();
};

// A range copied by this process; its tab text must not be asked for.
class RangeOnlyContent : public ClipboardContent {
public:
    std::shared_ptr<const sheet::CopiedRange> r;
    std::vector<std::string> formats() const override { return {mime::kText}; }
    std::string data(const std::string&) const override { throw std::logic_error("the tab text was made"); }
    std::shared_ptr<const sheet::CopiedRange> range() const override { return r; }
};
} // namespace

namespace {
// Every piece of the content's separated text, and the whole text they make.
std::vector<std::string> piecesOf(const ClipboardContent& content, std::string_view separator) {
    import::SeparatedText text(content, separator);
    std::vector<std::string> pieces;
    for (std::string piece; text.next(piece);) pieces.push_back(piece);
    return pieces;
}
std::string separatedText(const ClipboardContent& content, std::string_view separator) {
    std::string all;
    for (const auto& p : piecesOf(content, separator)) all += p;
    return all;
}

// `rows` rows of ten 11-character cells.
std::shared_ptr<sheet::CopiedRange> tallRange(std::uint32_t rows) {
    auto range = std::make_shared<sheet::CopiedRange>();
    range->rows = rows;
    range->cols = 10;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < 10; ++c) range->addCell(r, c, "cell-text-x", 0, sheet::CellKind::Text);
    return range;
}
} // namespace

TEST(SeparatedText, ComesStraightFromACopiedRangeAsSeparatingItsPlainTextWould) {
    auto range = std::make_shared<sheet::CopiedRange>();
    range->rows = 3;
    range->cols = 3;
    range->addCell(0, 0, "Name", 0, sheet::CellKind::Text);
    range->addCell(0, 2, "x\ty", 0, sheet::CellKind::Text); // a tab of its own
    range->addCell(1, 1, "one\ntwo", 0, sheet::CellKind::Text);
    range->addCell(2, 2, "4", 0, sheet::CellKind::Number);
    RangeOnlyContent content;
    content.r = range;
    for (const char* sep : {" ", ",", " | ", "", "\t"})
        EXPECT_EQ(separatedText(content, sep), import::separateColumns(range->plainText(), sep)) << sep;
    StaticClipboardContent other; // another program's text
    other.add(mime::kText, "a\tb\r\n");
    EXPECT_EQ(piecesOf(other, " | "), std::vector<std::string>{"a | b\r\n"});
    range->rows = 0; // nothing to type still comes as one empty piece
    EXPECT_EQ(piecesOf(content, ","), std::vector<std::string>{""});
}

TEST(SeparatedText, ARangeComesInPiecesOfWholeRowsSoItsTextIsNeverHeldWhole) {
    RangeOnlyContent content;
    content.r = tallRange(30000); // 3.6 MB of text
    const auto pieces = piecesOf(content, ",");
    ASSERT_GT(pieces.size(), 3u);
    std::string all;
    for (const auto& p : pieces) {
        EXPECT_LE(p.size(), import::SeparatedText::kPieceBytes + 120);
        EXPECT_TRUE(p.ends_with("cell-text-x\r\n"));
        all += p;
    }
    EXPECT_EQ(all, import::separateColumns(content.r->plainText(), ","));
    if (!sheet::test::kMemoryCapWorks) return;
    content.r = tallRange(200000); // 24 MB of text; the pieces need room for one of them
    EXPECT_EQ(sheet::test::errorUnderMemoryCap(
                  [&] {
                      import::SeparatedText text(content, " | ");
                      for (std::string piece; text.next(piece);) {}
                  },
                  std::size_t{12} << 20),
              "");
}

TEST(SeparatedText, ARowOfEmptyCellsIsItsSeparators) {
    RangeOnlyContent content;
    auto range = std::make_shared<sheet::CopiedRange>();
    range->rows = 2;
    range->cols = 16384;
    range->addCell(0, 0, "a", 0, sheet::CellKind::Text);
    range->addCell(1, 16383, "z", 0, sheet::CellKind::Text);
    content.r = range;
    EXPECT_EQ(separatedText(content, " "),
              "a" + std::string(16383, ' ') + "\r\n" + std::string(16383, ' ') + "z\r\n");
    EXPECT_EQ(separatedText(content, "--"),
              "a" + std::string(2 * 16383, '-') + "\r\n" + std::string(2 * 16383, '-') + "z\r\n");
}

TEST(SeparatedText, BeyondTheTextLimitIsRefusedBeforeAnythingIsBuilt) {
    ScopedTextLimit limit(12);
    auto range = std::make_shared<sheet::CopiedRange>();
    range->rows = 2;
    range->cols = 4; // 2 x (3 separators + CR LF)
    RangeOnlyContent content;
    content.r = range;
    EXPECT_EQ(separatedText(content, ","), ",,,\r\n,,,\r\n");         // 10 bytes
    EXPECT_THROW(import::SeparatedText(content, "--"), sheet::Error); // 16
    EXPECT_EQ(import::separateColumns("a\tb\tc\td\r\n", "; "), "a; b; c; d\r\n");
    try {
        import::separateColumns("a\tb\tc\td\te\r\n", "; "); // 15
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("15 bytes, more than the 12 bytes"), std::string::npos)
            << e.what();
    }
}

TEST(IsWordRunning, TrueOnlyForARunningInstanceNamedMicrosoftWord) {
    fake::FakeWordServer word;
    EXPECT_FALSE(import::IsWordRunning(word));
    word.running = true;
    EXPECT_TRUE(import::IsWordRunning(word));
    word.runningName = "microsoft word"; // compared exactly
    EXPECT_FALSE(import::IsWordRunning(word));
}

TEST(CancelIfWordOpen, NoQuestionWhenNothingRuns) {
    fake::FakeWordServer word;
    fake::FakeMessageBox box;
    EXPECT_FALSE(import::CancelIfWordOpen(word, box));
    EXPECT_TRUE(box.shown.empty());
}

TEST(CancelIfWordOpen, AsksOnceAndYesGoesOn) {
    fake::FakeWordServer word;
    word.running = true;
    fake::FakeMessageBox box;
    box.answers = {Answer::Yes};
    EXPECT_FALSE(import::CancelIfWordOpen(word, box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task "
              "Manager > WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?");
    EXPECT_EQ(box.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(box.shown[0].icon, Icon::None);
    EXPECT_EQ(box.shown[0].title, "Tablora");
    box.answers = {Answer::No};
    EXPECT_TRUE(import::CancelIfWordOpen(word, box));
}

TEST(CheckWordInstalled, CreatesAndQuitsSilently) {
    fake::FakeWordServer word;
    fake::FakeMessageBox box;
    import::CheckWordInstalled(word, box);
    EXPECT_EQ(word.log, (std::vector<std::string>{"create", "quit"}));
    EXPECT_TRUE(box.shown.empty());
}

TEST(CheckWordInstalled, FailingCreationShowsTheMessageOnce) {
    fake::FakeWordServer word;
    word.failCreate = true;
    word.running = true; // a running instance does not matter
    fake::FakeMessageBox box;
    import::CheckWordInstalled(word, box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Word is not installed on this computer. You need to have it installed to use this software.");
    EXPECT_EQ(box.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(box.shown[0].icon, Icon::None);
    EXPECT_EQ(box.shown[0].title, "Tablora");
}
