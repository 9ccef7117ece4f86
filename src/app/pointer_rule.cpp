#include "app/pointer_rule.h"

namespace tablora::app {

using platform::Pointer;

void pointerOverButton(platform::Window& window) {
    if (window.mousePointer() != Pointer::Busy) window.setMousePointer(Pointer::Custom);
}

void pointerOverBackground(platform::Window& window) {
    if (window.mousePointer() != Pointer::Busy) window.setMousePointer(Pointer::Default);
}

} // namespace tablora::app
