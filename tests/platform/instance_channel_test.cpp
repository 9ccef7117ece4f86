// The bytes a later start sends to the running instance.
#include "platform/instance_channel.h"

#include <gtest/gtest.h>

using namespace tablora::platform;
using State = HandOverRead::State;

namespace {

TEST(HandOver, PathsComeBackAsTheyWent) {
    const std::vector<std::vector<std::string>> sets = {
        {}, {"/a.xlsx"}, {"/with space/b.xls", "/line\nbreak.csv", "/ünïcode.ods", ""}};
    for (const auto& paths : sets) {
        const std::string bytes = encodeHandOver(paths);
        const HandOverRead read = decodeHandOver(bytes);
        EXPECT_EQ(read.state, State::Complete);
        EXPECT_EQ(read.paths, paths);
        // Every shorter prefix waits for more.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(decodeHandOver(bytes.substr(0, n)).state, State::Incomplete) << n;
    }
    EXPECT_EQ(encodeHandOver({"/a", "/b"}), std::string("tablora-paths 2\n/a\0/b\0", 22));
}

TEST(HandOver, AnythingElseIsRefused) {
    const std::string big(100, 'x');
    struct Case {
        std::string bytes;
        std::size_t maxBytes;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n", kHandOverMaxBytes},
        {"tablora-paths \n", kHandOverMaxBytes},
        {"tablora-paths -1\n", kHandOverMaxBytes},
        {"tablora-paths 1x\n", kHandOverMaxBytes},
        {"tablora-paths 1234567890", kHandOverMaxBytes},
        {"tablora-paths 99\n", 50},
        {"tablora-paths 1\n" + big, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeHandOver(c.bytes, c.maxBytes).state, State::Malformed) << c.bytes;
}

} // namespace
