#include "app/pointer_rule.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tablora;
using platform::Pointer;

namespace {

struct PointerCase {
    Pointer before;
    bool overButton;
    Pointer after;
};

class PointerRule : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerRule, MovementSetsHandOrDefaultButNeverClearsBusy) {
    platform::fake::FakeWindow window;
    window.pointer = GetParam().before;
    if (GetParam().overButton)
        app::pointerOverButton(window);
    else
        app::pointerOverBackground(window);
    EXPECT_EQ(window.pointer, GetParam().after);
    if (GetParam().before == Pointer::Busy) {
        EXPECT_TRUE(window.pointerHistory.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllSettings, PointerRule,
                         ::testing::Values(PointerCase{Pointer::Default, true, Pointer::Custom},
                                           PointerCase{Pointer::Custom, true, Pointer::Custom},
                                           PointerCase{Pointer::Busy, true, Pointer::Busy},
                                           PointerCase{Pointer::Default, false, Pointer::Default},
                                           PointerCase{Pointer::Custom, false, Pointer::Default},
                                           PointerCase{Pointer::Busy, false, Pointer::Busy}));

TEST(PointerRule, ButtonToBackgroundDuringWorkKeepsBusyAndHandReturnsAfter) {
    platform::fake::FakeWindow window;
    app::pointerOverButton(window);
    window.setMousePointer(Pointer::Busy); // an import starts
    app::pointerOverBackground(window);
    app::pointerOverButton(window);
    EXPECT_EQ(window.pointer, Pointer::Busy);
    window.setMousePointer(Pointer::Default); // the import ends
    app::pointerOverButton(window);
    EXPECT_EQ(window.pointer, Pointer::Custom);
}

} // namespace
