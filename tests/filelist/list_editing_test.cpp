#include "filelist/list_editing.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tablora::filelist;
using namespace tablora::platform;
using fake::FakeList;
using Texts = std::vector<std::string>;

namespace {

const Texts kFive{"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/5.xlsx"};

FakeList listWithSelection(const Texts& texts, int selected) {
    FakeList list(texts);
    if (selected) list.select(list.item(selected));
    return list;
}

int selectedPosition(const FakeList& list) {
    return list.indexOf(list.selectedItem());
}

class FailingClearList : public FakeList {
public:
    using FakeList::FakeList;
    void clear() override { throw std::runtime_error("Method 'Clear' of object 'IListItems' failed"); }
};

} // namespace

TEST(RemoveSelected, DeleteKeyActsWhateverShiftIsHeld) {
    for (int shift : {0, 1, 2, 4, 7}) {
        FakeList list = listWithSelection(kFive, 2);
        ListView1_KeyDown(list, kDeleteKeyCode, shift);
        EXPECT_EQ(list.texts(), (Texts{"/d/1.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/5.xlsx"})) << shift;
        EXPECT_EQ(list.selectedItem(), kNoItem) << "no other entry is selected";
    }
}

TEST(RemoveSelected, OtherKeysAreLeftToTheList) {
    for (int key : {8, 37, 38, 39, 40, 45, 47, 110}) {
        FakeList list = listWithSelection(kFive, 2);
        ListView1_KeyDown(list, key, 0);
        EXPECT_EQ(list.texts(), kFive) << key;
    }
}

TEST(RemoveSelected, NothingSelectedOrEmptyListChangesNothing) {
    FakeList empty;
    ListView1_KeyDown(empty, kDeleteKeyCode, 0);
    ListView1_DblClick(empty);
    EXPECT_EQ(empty.count(), 0);
    FakeList list(kFive);
    ListView1_KeyDown(list, kDeleteKeyCode, 0);
    ListView1_DblClick(list);
    EXPECT_EQ(list.texts(), kFive);
}

TEST(RemoveSelected, DoubleClickRemovesTheSelectedEntryWhereverItLands) {
    FakeList list = listWithSelection(kFive, 5);
    ListView1_DblClick(list);
    EXPECT_EQ(list.texts(), (Texts{"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/4.xlsx"}));
}

TEST(ClearList, RemovesEverythingAndSaysNothing) {
    fake::FakeMessageBox box;
    FakeList list = listWithSelection(kFive, 3);
    PushButton3_Click(list, box);
    EXPECT_EQ(list.count(), 0);
    FakeList empty;
    PushButton3_Click(empty, box);
    EXPECT_TRUE(box.shown.empty());
}

TEST(ClearList, FailureIsReportedAndEntriesStay) {
    fake::FakeMessageBox box;
    FailingClearList list(kFive);
    PushButton3_Click(list, box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Method 'Clear' of object 'IListItems' failed\r\n"
                                 "in Tablorix11/7/2013.Form1.PushButton3_Click at line 100\r\r"
                                 "Please email screenshot of this message to support@tablora.example");
    EXPECT_EQ(box.shown[0].title, "Application Error");
    EXPECT_EQ(list.texts(), kFive);
}

// Moves in every position of a five-entry list: the resulting order, the selected position
// (0 = none) and the entry scrolled into view.
struct MoveCase {
    bool up;
    int selected;
    Texts expected;
    int selectedAfter;
    bool scrolled;
};

TEST(Moves, EveryPosition) {
    const MoveCase cases[] = {
        {true, 1, kFive, 1, false},
        {true, 2, {"/d/2.xlsx", "/d/1.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/5.xlsx"}, 1, true},
        {true, 3, {"/d/1.xlsx", "/d/3.xlsx", "/d/2.xlsx", "/d/4.xlsx", "/d/5.xlsx"}, 2, true},
        {true, 5, {"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/5.xlsx", "/d/4.xlsx"}, 4, true},
        {true, 0, kFive, 0, false},
        {false, 1, {"/d/2.xlsx", "/d/1.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/5.xlsx"}, 2, true},
        {false, 3, {"/d/1.xlsx", "/d/2.xlsx", "/d/4.xlsx", "/d/3.xlsx", "/d/5.xlsx"}, 4, true},
        {false, 4, {"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/5.xlsx", "/d/4.xlsx"}, 5, true},
        {false, 5, kFive, 5, false},
        // No selection: the failing copy and removal are skipped, then the top entry is selected.
        {false, 0, kFive, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.up ? "up from " : "down from ") + std::to_string(c.selected));
        FakeList list = listWithSelection(kFive, c.selected);
        if (c.up)
            PushButton5_Click(list);
        else
            PushButton6_Click(list);
        EXPECT_EQ(list.texts(), c.expected);
        EXPECT_EQ(selectedPosition(list), c.selectedAfter);
        EXPECT_EQ(list.focusCount, 1);
        if (c.scrolled) {
            ASSERT_EQ(list.ensuredVisible.size(), 1u);
            EXPECT_EQ(list.ensuredVisible[0], list.item(c.selectedAfter));
        } else {
            EXPECT_TRUE(list.ensuredVisible.empty());
        }
    }
}

TEST(Moves, TheMovedEntryIsANewEntry) {
    FakeList list = listWithSelection({"/a", "/b"}, 2);
    ItemId before = list.item(2);
    PushButton5_Click(list);
    EXPECT_EQ(list.texts(), (Texts{"/b", "/a"}));
    EXPECT_NE(list.item(1), before);
    EXPECT_EQ(list.indexOf(before), 0);
}

TEST(Moves, EmptyListOnlyGetsTheFocus) {
    FakeList list;
    PushButton5_Click(list);
    PushButton6_Click(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.focusCount, 2);
    EXPECT_TRUE(list.ensuredVisible.empty());
}

namespace {

// Entry k (from 1) of the list's rows lies at y = (k - 1) * rowHeight.
int rowY(const FakeList& list, int k) {
    return (k - 1) * list.rowHeight + list.rowHeight / 2;
}

struct DragFixture {
    FakeList list{{"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/5.xlsx", "/d/6.xlsx"}};
    fake::FakeWindow window;
    fake::FakeScreen screen;
    ListDrag drag{list, window, screen, "/opt/tablora"};

    // Click on entry k: the list selects it, then the item click arms the drag.
    void clickEntry(int k) {
        drag.ListView1_MouseDown();
        list.select(list.item(k));
        drag.ListView1_ItemClick();
    }
    void moveOnto(int k, int screenY) {
        screen.y = screenY;
        drag.ListView1_MouseMove(4, rowY(list, k));
    }
};

} // namespace

TEST(Drag, ArmingAndRelease) {
    DragFixture f;
    EXPECT_FALSE(f.drag.Dragging());
    EXPECT_EQ(f.drag.DragItem(), kNoItem);
    f.clickEntry(2);
    EXPECT_TRUE(f.drag.Dragging());
    EXPECT_EQ(f.drag.DragItem(), f.list.item(2));
    EXPECT_EQ(f.list.pointer, ListControl::kPointerCustom);
    EXPECT_EQ(f.list.mouseIcon, "/opt/tablora/drag.ico");
    EXPECT_TRUE(f.list.oleManual);
    f.drag.ListView1_MouseUp();
    EXPECT_FALSE(f.drag.Dragging());
    EXPECT_EQ(f.drag.DragItem(), f.list.item(2)) << "the release leaves the carried entry";
    EXPECT_EQ(f.list.pointer, ListControl::kPointerArrow);
}

TEST(Drag, MissingPictureStopsTheArming) {
    DragFixture f;
    f.list.failMouseIcon = true;
    f.clickEntry(2);
    EXPECT_EQ(f.drag.DragItem(), kNoItem);
    EXPECT_FALSE(f.list.oleManual);
    EXPECT_EQ(f.list.pointer, ListControl::kPointerArrow);
    f.moveOnto(4, 340);
    EXPECT_EQ(f.list.texts()[1], "/d/2.xlsx");
}

TEST(Drag, OneStepSwapsExactlyTwoEntries) {
    DragFixture f;
    f.clickEntry(2);
    f.moveOnto(5, 340);
    EXPECT_EQ(f.list.texts(),
              (Texts{"/d/1.xlsx", "/d/5.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/2.xlsx", "/d/6.xlsx"}));
    EXPECT_EQ(selectedPosition(f.list), 5);
    EXPECT_EQ(f.drag.DragItem(), f.list.item(5));
    EXPECT_TRUE(f.list.ensuredVisible.empty()) << "no scrolling between 305 and 364";
}

TEST(Drag, SteadyMovesCarryTheTextOnePlacePerEntry) {
    DragFixture f;
    f.clickEntry(1);
    for (int k = 1; k <= 4; ++k) f.moveOnto(k, 340);
    EXPECT_EQ(f.list.texts(),
              (Texts{"/d/2.xlsx", "/d/3.xlsx", "/d/4.xlsx", "/d/1.xlsx", "/d/5.xlsx", "/d/6.xlsx"}));
    EXPECT_EQ(f.drag.DragItem(), f.list.item(4));
}

TEST(Drag, EqualTextsAreNeverExchanged) {
    DragFixture f;
    f.list.setText(f.list.item(4), "/d/2.xlsx");
    f.clickEntry(2);
    f.moveOnto(4, 100);
    EXPECT_EQ(f.list.texts(),
              (Texts{"/d/1.xlsx", "/d/2.xlsx", "/d/3.xlsx", "/d/2.xlsx", "/d/5.xlsx", "/d/6.xlsx"}));
    EXPECT_EQ(f.drag.DragItem(), f.list.item(2));
    EXPECT_TRUE(f.list.ensuredVisible.empty());
}

TEST(Drag, ScrollDecisions) {
    struct Case {
        int from, onto, screenY;
        int scrolledTo; // 0 = no scrolling
    };
    const Case cases[] = {
        {2, 1, 300, 0}, {1, 4, 300, 3}, {1, 4, 304, 3}, {1, 4, 305, 0}, {1, 4, 364, 0},
        {1, 6, 365, 0}, {1, 4, 365, 5}, {6, 1, 900, 2}, {2, 1, -20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("onto " + std::to_string(c.onto) + " at y " + std::to_string(c.screenY));
        DragFixture f;
        f.clickEntry(c.from);
        f.moveOnto(c.onto, c.screenY);
        EXPECT_EQ(f.drag.DragItem(), f.list.item(c.onto));
        if (c.scrolledTo) {
            ASSERT_EQ(f.list.ensuredVisible.size(), 1u);
            EXPECT_EQ(f.list.ensuredVisible[0], f.list.item(c.scrolledTo));
        } else {
            EXPECT_TRUE(f.list.ensuredVisible.empty());
        }
    }
}

TEST(Drag, NoScrollingWithoutASwap) {
    DragFixture f;
    f.clickEntry(3);
    f.moveOnto(3, 0); // still on the dragged entry
    f.moveOnto(3, 2000);
    f.drag.ListView1_MouseMove(4, 10000); // below the entries
    EXPECT_TRUE(f.list.ensuredVisible.empty());
}

TEST(Drag, PointerRuleRunsOnEveryMoveAndNeverClearsBusy) {
    DragFixture f;
    f.window.pointer = Pointer::Custom;
    f.moveOnto(2, 340);
    EXPECT_EQ(f.window.pointer, Pointer::Default);
    f.window.pointer = Pointer::Busy;
    f.clickEntry(1);
    f.moveOnto(2, 340);
    EXPECT_EQ(f.window.pointer, Pointer::Busy);
    EXPECT_EQ(f.list.texts()[1], "/d/1.xlsx") << "the drag step still runs while busy";
}

TEST(Drag, MovesWithoutAPressOnlyRunThePointerRule) {
    DragFixture f;
    f.list.select(f.list.item(2));
    f.drag.ListView1_ItemClick();
    f.drag.ListView1_MouseUp();
    f.moveOnto(5, 340);
    EXPECT_EQ(f.list.texts()[1], "/d/2.xlsx");
    EXPECT_EQ(f.window.pointerHistory, (std::vector<Pointer>{Pointer::Default}));
}

TEST(Drag, PressAndMoveBeforeAnyItemClickChangeNothing) {
    DragFixture f;
    f.drag.ListView1_MouseDown();
    f.moveOnto(3, 100);
    f.moveOnto(5, 400);
    EXPECT_EQ(f.list.count(), 6);
    EXPECT_EQ(f.list.texts()[0], "/d/1.xlsx");
    EXPECT_EQ(f.list.texts()[4], "/d/5.xlsx");
}

TEST(Drag, APressOnEmptySpaceStillCarriesTheArmedEntry) {
    DragFixture f;
    f.clickEntry(2);
    f.drag.ListView1_MouseUp();
    f.drag.ListView1_MouseDown(); // below the entries: no item click
    f.moveOnto(3, 340);
    EXPECT_EQ(f.list.texts()[2], "/d/2.xlsx");
}

TEST(Drag, AnArmedEntryThatIsGoneTouchesNothing) {
    using Gone = std::function<void(DragFixture&)>;
    const std::pair<const char*, Gone> ways[] = {
        {"Delete", [](DragFixture& f) { ListView1_KeyDown(f.list, kDeleteKeyCode, 0); }},
        {"DblClick", [](DragFixture& f) { ListView1_DblClick(f.list); }},
        {"Move Up", [](DragFixture& f) { PushButton5_Click(f.list); }},
        {"Move Down", [](DragFixture& f) { PushButton6_Click(f.list); }},
    };
    for (const auto& [name, makeGone] : ways) {
        SCOPED_TRACE(name);
        DragFixture f;
        f.clickEntry(3);
        makeGone(f);
        ASSERT_EQ(f.list.indexOf(f.drag.DragItem()), 0);
        const Texts before = f.list.texts();
        const auto selected = f.list.selectedItem();
        f.drag.ListView1_MouseDown();
        f.moveOnto(1, 100);
        f.moveOnto(4, 400);
        EXPECT_EQ(f.list.texts(), before);
        EXPECT_EQ(f.list.selectedItem(), selected);
        EXPECT_TRUE(f.list.ensuredVisible.size() <= 1u); // only the move itself scrolled
    }
    DragFixture f;
    f.clickEntry(3);
    fake::FakeMessageBox box;
    PushButton3_Click(f.list, box);
    f.list.append("/new.xlsx");
    EXPECT_NO_THROW(f.moveOnto(1, 100));
    EXPECT_EQ(f.list.texts(), (Texts{"/new.xlsx"}));
}
