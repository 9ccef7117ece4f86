#pragma once
// Editing and reordering the file list: removing the selected entry, clearing the list, moving
// the selected entry up or down, and carrying an entry to another place with the mouse.
#include "platform/list_control.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <string>

namespace tablora::filelist {

inline constexpr int kDeleteKeyCode = 46;
inline constexpr int kScrollUpAboveY = 305;  // screen pixels
inline constexpr int kScrollDownFromY = 365; // screen pixels

// Delete key (any shift state): removes the selected entry. Failing steps are skipped silently.
void ListView1_KeyDown(platform::ListControl& list, int keyCode, int shift);
// Double-click anywhere in the list: removes the selected entry.
void ListView1_DblClick(platform::ListControl& list);
// "Clear List": removes every entry; a failure is reported with the error report.
void PushButton3_Click(platform::ListControl& list, platform::MessageBox& box);
// "Move Up" / "Move Down": the selected entry exchanges places with its neighbour by inserting
// a copy and removing the original. Failing steps are skipped silently, so with no selection
// Move Down selects the top entry.
void PushButton5_Click(platform::ListControl& list);
void PushButton6_Click(platform::ListControl& list);

// Carrying an entry with the mouse. Holds the two drag members of the main window.
class ListDrag {
public:
    // `programFolder`: the folder of the executable, where "drag.ico" lies.
    ListDrag(platform::ListControl& list, platform::Window& mainWindow, const platform::Screen& screen,
             std::string programFolder);

    // Arms the drag: custom list pointer, picture "drag.ico", manual drag mode, DragItem := the
    // selected entry. When the picture cannot be loaded the arming stops there and the list shows
    // the arrow instead.
    void ListView1_ItemClick();
    void ListView1_MouseDown(); // Dragging := true
    // Pointer rule, then one drag step at (x, y) in the list's own coordinates.
    void ListView1_MouseMove(int x, int y);
    void ListView1_MouseUp(); // Dragging := false, list pointer := arrow

    bool Dragging() const { return dragging_; }
    platform::ItemId DragItem() const { return dragItem_; }

private:
    void dragStep(platform::ItemId hoverItem);

    platform::ListControl& list_;
    platform::Window& window_;
    const platform::Screen& screen_;
    std::string programFolder_;
    bool dragging_ = false;
    platform::ItemId dragItem_ = platform::kNoItem;
};

} // namespace tablora::filelist
