#include "platform/qt/cursor_file.h"
#include "qt_test_app.h"

#include <QBuffer>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

using tablora::platform::qt::decodeCursorData;
using tablora::platform::qt::loadCursorFile;

namespace {

std::string readFile(const char* path) {
    QFile f(QString::fromLatin1(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return f.readAll().toStdString();
}

void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A file of one image: ICONDIR, one entry, then the payload.
std::string iconFile(int type, int side, unsigned d1, unsigned d2, const std::string& payload) {
    std::string s;
    put16(s, 0);
    put16(s, static_cast<unsigned>(type));
    put16(s, 1);
    s.push_back(static_cast<char>(side & 0xff));
    s.push_back(static_cast<char>(side & 0xff));
    s.push_back(0);
    s.push_back(0);
    put16(s, d1);
    put16(s, d2);
    put32(s, static_cast<unsigned>(payload.size()));
    put32(s, 22);
    return s + payload;
}

// An 8 x 8 two-colour bitmap: palette black/red, left half red, top row transparent by mask.
std::string monoBitmap() {
    std::string s;
    put32(s, 40);
    put32(s, 8);
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    for (int i = 0; i < 6; ++i) put32(s, 0);
    put32(s, 0x00000000);                                            // black
    put32(s, 0x00ff0000);                                            // red (BGRx: r in the third byte)
    for (int row = 0; row < 8; ++row) put32(s, 0xf0);                // colour rows: left 4 pixels = 1
    for (int row = 0; row < 8; ++row) put32(s, row == 7 ? 0xff : 0); // bottom-up: last is the top
    return s;
}

TEST(CursorFile, OwnHandCursorHasItsHotSpotAndTransparency) {
    const auto c = decodeCursorData(readFile(TABLORA_SOURCE_DIR "/resources/HAND-M.CUR"));
    EXPECT_EQ(c.image.size(), QSize(32, 32));
    EXPECT_EQ(c.hotSpot, QPoint(12, 2));
    EXPECT_EQ(qAlpha(c.image.pixel(0, 31)), 0);
    EXPECT_EQ(c.image.pixel(12, 10), qRgba(255, 255, 255, 255)); // inside the finger
    tablora::testing::qtTestApp();
    EXPECT_EQ(loadCursorFile(TABLORA_SOURCE_DIR "/resources/HAND-M.CUR").hotSpot(), QPoint(12, 2));
}

TEST(CursorFile, IconsUseTheirCentreAsHotSpot) {
    const auto c = decodeCursorData(readFile(TABLORA_SOURCE_DIR "/resources/drag.ico"));
    EXPECT_EQ(c.hotSpot, QPoint(16, 16));
}

TEST(CursorFile, PalettedBitmapWithAndMask) {
    const auto c = decodeCursorData(iconFile(2, 8, 3, 4, monoBitmap()));
    EXPECT_EQ(c.hotSpot, QPoint(3, 4));
    EXPECT_EQ(qAlpha(c.image.pixel(0, 0)), 0); // masked
    EXPECT_EQ(c.image.pixel(0, 1), qRgba(255, 0, 0, 255));
    EXPECT_EQ(c.image.pixel(7, 1), qRgba(0, 0, 0, 255));
}

TEST(CursorFile, PngPayload) {
    tablora::testing::qtTestApp();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 255, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto c = decodeCursorData(iconFile(2, 16, 40, 40, png.toStdString()));
    EXPECT_EQ(c.image.size(), QSize(16, 16));
    EXPECT_EQ(c.hotSpot, QPoint(15, 15)); // clamped into the picture
    EXPECT_EQ(qAlpha(c.image.pixel(5, 5)), 200);
}

TEST(CursorFile, MalformedFilesAreRefused) {
    std::string huge = monoBitmap();
    huge[4] = '\x00', huge[5] = '\x10'; // width 4096
    std::string compressed = monoBitmap();
    compressed[16] = 1;
    std::string badOffset = iconFile(2, 8, 0, 0, monoBitmap());
    badOffset[18] = '\x7f';
    const std::string cases[] = {
        "",
        std::string("\0\0\2\0", 4),
        iconFile(3, 8, 0, 0, monoBitmap()),               // not a cursor or icon
        iconFile(2, 8, 0, 0, monoBitmap()).substr(0, 60), // truncated pixels
        iconFile(2, 8, 0, 0, huge),
        iconFile(2, 8, 0, 0, compressed),
        badOffset,
        iconFile(2, 8, 0, 0, std::string("\x89PNG\r\n\x1a\n garbage", 17)),
    };
    tablora::testing::qtTestApp();
    for (const auto& bytes : cases) EXPECT_THROW(decodeCursorData(bytes), std::runtime_error) << bytes.size();
    EXPECT_THROW(loadCursorFile("/nonexistent/HAND-M.CUR"), std::runtime_error);
    EXPECT_THROW(loadCursorFile("/dev/null"), std::runtime_error);
    EXPECT_THROW(loadCursorFile(TABLORA_SOURCE_DIR "/resources"), std::runtime_error);
}

TEST(CursorFile, DamagedCopiesNeverCrash) {
    tablora::testing::qtTestApp();
    const std::string original = readFile(TABLORA_SOURCE_DIR "/resources/HAND-M.CUR");
    std::mt19937 rng(20261207);
    int decoded = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // Damage mostly the header, entry and bitmap header, where the sizes live.
            const std::size_t at = (rng() % 4 == 0) ? rng() % bytes.size() : rng() % 70;
            bytes[at] = static_cast<char>(rng() & 0xff);
        }
        if (rng() % 5 == 0) bytes.resize(rng() % bytes.size());
        try {
            const auto c = decodeCursorData(bytes);
            EXPECT_FALSE(c.image.isNull());
            EXPECT_TRUE(QRect(QPoint(0, 0), c.image.size()).contains(c.hotSpot));
            ++decoded;
        } catch (const std::runtime_error&) {
            ++refused;
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
