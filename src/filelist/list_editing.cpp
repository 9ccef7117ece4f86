#include "filelist/list_editing.h"

#include "filelist/file_list.h"
#include "platform/failure_trap.h"

namespace tablora::filelist {

using platform::FailureTrap;
using platform::ItemId;
using platform::kNoItem;
using platform::ListControl;

namespace {

void removeSelected(ListControl& list, const std::string& handler) {
    FailureTrap silent(nullptr, Form1Location(handler));
    int p = 0;
    silent.step(1, [&] { p = list.indexOf(list.selectedItem()); });
    silent.step(2, [&] { list.remove(p); });
}

} // namespace

void ListView1_KeyDown(ListControl& list, int keyCode, int /*shift*/) {
    if (keyCode == kDeleteKeyCode) removeSelected(list, "ListView1_KeyDown");
}

void ListView1_DblClick(ListControl& list) {
    removeSelected(list, "ListView1_DblClick");
}

void PushButton3_Click(ListControl& list, platform::MessageBox& box) {
    FailureTrap trap(&box, Form1Location("PushButton3_Click"));
    trap.step(100, [&] { list.clear(); });
}

void PushButton5_Click(ListControl& list) {
    FailureTrap silent(nullptr, Form1Location("PushButton5_Click"));
    int p = 0;
    silent.step(1, [&] { p = list.indexOf(list.selectedItem()); });
    if (silent.test(2, [&] { return p > 1; })) {
        silent.step(3, [&] { list.add(p - 1, list.text(list.selectedItem())); });
        silent.step(4, [&] { list.remove(p + 1); });
        silent.step(5, [&] { list.select(list.item(p - 1)); });
        silent.step(6, [&] { list.ensureVisible(list.item(p - 1)); });
        silent.step(7, [&] { list.setFocus(); });
    } else {
        silent.step(8, [&] { list.setFocus(); });
    }
}

void PushButton6_Click(ListControl& list) {
    FailureTrap silent(nullptr, Form1Location("PushButton6_Click"));
    int p = 0;
    silent.step(1, [&] { p = list.indexOf(list.selectedItem()); });
    if (silent.test(2, [&] { return p < list.count(); })) {
        silent.step(3, [&] { list.add(p + 2, list.text(list.selectedItem())); });
        silent.step(4, [&] { list.remove(p); });
        silent.step(5, [&] { list.select(list.item(p + 1)); });
        silent.step(6, [&] { list.ensureVisible(list.item(p + 1)); });
        silent.step(7, [&] { list.setFocus(); });
    } else {
        silent.step(8, [&] { list.setFocus(); });
    }
}

ListDrag::ListDrag(ListControl& list, platform::Window& mainWindow, const platform::Screen& screen,
                   std::string programFolder)
    : list_(list)
    , window_(mainWindow)
    , screen_(screen)
    , programFolder_(std::move(programFolder)) {}

void ListDrag::ListView1_ItemClick() {
    list_.setMousePointer(ListControl::kPointerCustom);
    try {
        list_.setMouseIcon(programFolder_ + "/drag.ico");
    } catch (...) {
        // Without its picture the custom pointer would show nothing useful.
        list_.setMousePointer(ListControl::kPointerArrow);
        return;
    }
    list_.setOleDragManual();
    dragItem_ = list_.selectedItem();
}

void ListDrag::ListView1_MouseDown() {
    dragging_ = true;
}

void ListDrag::ListView1_MouseMove(int x, int y) {
    if (window_.mousePointer() != platform::Pointer::Busy)
        window_.setMousePointer(platform::Pointer::Default);
    if (!dragging_) return;
    ItemId hoverItem = list_.hitTest(x, y);
    if (hoverItem != kNoItem && dragItem_ != kNoItem) dragStep(hoverItem);
}

void ListDrag::dragStep(ItemId hoverItem) {
    const int dragPos = list_.indexOf(dragItem_);
    const int hoverPos = list_.indexOf(hoverItem);
    // The carried entry may have been removed or re-created since the last item click: then
    // there is nothing to carry, and no other entry is touched.
    if (dragPos == 0 || hoverPos == 0) return;
    const std::string dragText = list_.text(dragItem_);
    const std::string hoverText = list_.text(hoverItem);
    if (dragText == hoverText) return;

    list_.setText(list_.item(dragPos), hoverText);
    list_.setText(list_.item(hoverPos), dragText);
    list_.select(list_.item(hoverPos));
    dragItem_ = list_.item(hoverPos);

    const int y = screen_.cursorY();
    if (y < kScrollUpAboveY) {
        if (hoverPos > 1) list_.ensureVisible(list_.item(hoverPos - 1));
    } else if (y >= kScrollDownFromY) {
        if (hoverPos + 1 <= list_.count()) list_.ensureVisible(list_.item(hoverPos + 1));
    }
}

void ListDrag::ListView1_MouseUp() {
    dragging_ = false;
    list_.setMousePointer(ListControl::kPointerArrow);
}

} // namespace tablora::filelist
