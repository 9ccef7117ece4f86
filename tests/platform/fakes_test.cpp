#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tablora::platform;

TEST(FakeList, InsertRemoveAndIdentity) {
    fake::FakeList list({"a", "b", "c"});
    ItemId b = list.item(2);
    list.add(4, "d"); // count + 1 appends
    EXPECT_EQ(list.texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_THROW(list.add(6, "x"), std::out_of_range);
    EXPECT_THROW(list.remove(0), std::out_of_range);
    list.remove(2);
    EXPECT_EQ(list.indexOf(b), 0);
    EXPECT_THROW(list.text(b), std::out_of_range);
    list.add(2, "b");
    EXPECT_NE(list.item(2), b); // re-created entry is a new entry
}

TEST(FakeClipboard, EmptyAndFailingReads) {
    fake::FakeClipboard clip;
    EXPECT_EQ(clip.text(), "");
    clip.setText("a\tb\r\n");
    EXPECT_EQ(clip.text(), "a\tb\r\n");
    clip.failReads = true;
    EXPECT_THROW(clip.text(), std::runtime_error);
}
