#pragma once
// The main window's pointer convention: the hand over the push buttons, the ordinary pointer
// elsewhere, and a busy pointer that only the work which set it may clear.
#include "platform/window.h"

namespace tablora::app {

// Mouse movement over one of the push buttons.
void pointerOverButton(platform::Window& window);
// Mouse movement over the window background, the frame or the list.
void pointerOverBackground(platform::Window& window);

} // namespace tablora::app
