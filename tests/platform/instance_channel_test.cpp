// The bytes a later start sends to the running instance, and the folder its socket is in.
#include "platform/instance_channel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(HandOver, ReadAsItsBytesArriveInChunksOfAnySize) {
    const std::vector<std::string> paths = {"/a.xlsx", "", "/line\nbreak/\xC3\xBC.csv"};
    const std::string bytes = encodeHandOver(paths);
    for (std::size_t chunk : {1, 2, 7, 1000}) {
        HandOverDecoder decoder;
        State state = State::Incomplete;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            EXPECT_EQ(state, State::Incomplete) << chunk;
            state = decoder.feed(std::string_view(bytes).substr(at, chunk));
        }
        EXPECT_EQ(state, State::Complete) << chunk;
        EXPECT_EQ(decoder.takePaths(), paths) << chunk;
    }
    HandOverDecoder small(20);
    EXPECT_EQ(small.feed("tablora-paths 1\n"), State::Incomplete);
    EXPECT_EQ(small.feed("/abcde"), State::Malformed); // the limit counts every chunk
}

// The socket's folder when the session has no runtime folder: one only the user can reach.
TEST(PrivateFolder, OnlyAFolderOfTheUsersOwnThatNoOneElseReaches) {
    namespace fs = std::filesystem;
    std::string base = (fs::temp_directory_path() / "tablora-private-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const auto at = [&](const std::string& name) { return base + "/" + name; };
    ASSERT_EQ(::mkdir(at("open").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(at("open").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("target").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    std::ofstream(at("file")) << "x";
    ASSERT_EQ(::mkdir(at("theirs").c_str(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(at("theirs").c_str(), 65534, 65534), 0);
    }
    struct Case {
        std::string name, problem; // "" when the folder is used
    };
    const Case cases[] = {{"new", ""},
                          {"target", ""},
                          {"open", "may be reached by other users (its mode is not 0700)"},
                          {"link", "is a symbolic link"},
                          {"file", "is not a folder"},
                          {"theirs", root ? "belongs to another user" : ""}};
    for (const Case& c : cases) {
        std::string why;
        const auto folder = privateFolder(base, c.name, ::getuid(), why);
        if (c.problem.empty()) {
            EXPECT_EQ(folder, at(c.name)) << why;
            struct stat st {};
            EXPECT_EQ(::lstat(at(c.name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << c.name;
        } else {
            EXPECT_EQ(folder, std::nullopt) << c.name;
            EXPECT_EQ(why, at(c.name) + " " + c.problem) << c.name;
        }
    }
    fs::remove_all(base);
}

} // namespace
