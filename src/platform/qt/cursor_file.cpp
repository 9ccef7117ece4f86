#include "platform/qt/cursor_file.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tablora::platform::qt {

namespace {

constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kMaxSide = 256;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("Invalid picture: ") + what);
}

class Reader {
public:
    explicit Reader(const std::string& bytes)
        : b_(bytes) {}
    std::size_t size() const { return b_.size(); }
    std::uint8_t u8(std::size_t at) const {
        need(at, 1);
        return static_cast<std::uint8_t>(b_[at]);
    }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    void need(std::size_t at, std::size_t n) const {
        if (at > b_.size() || n > b_.size() - at) fail("truncated");
    }

private:
    const std::string& b_;
};

QImage decodeBitmap(const Reader& r, std::size_t at, std::size_t length) {
    const std::uint32_t headerSize = r.u32(at);
    if (headerSize < 40 || headerSize > length) fail("bad bitmap header");
    const auto width = static_cast<std::int32_t>(r.u32(at + 4));
    const auto doubledHeight = static_cast<std::int32_t>(r.u32(at + 8));
    const int bpp = r.u16(at + 14);
    const std::uint32_t compression = r.u32(at + 16);
    const std::uint32_t colorsUsed = r.u32(at + 32);
    if (compression != 0) fail("compressed bitmap");
    if (width < 1 || width > kMaxSide || doubledHeight < 2 || doubledHeight > 2 * kMaxSide)
        fail("bad bitmap size");
    const int w = width, h = doubledHeight / 2;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) fail("unsupported depth");

    std::size_t pos = at + headerSize;
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        std::uint32_t n = colorsUsed ? colorsUsed : (1u << bpp);
        if (n > (1u << bpp)) fail("bad palette");
        r.need(pos, n * 4);
        for (std::uint32_t i = 0; i < n; ++i)
            palette.push_back(qRgb(r.u8(pos + i * 4 + 2), r.u8(pos + i * 4 + 1), r.u8(pos + i * 4)));
        pos += n * 4;
    }
    const std::size_t colorStride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    const std::size_t maskAt = pos + colorStride * h;
    r.need(pos, colorStride * h);
    const bool haveMask = maskAt + maskStride * h <= r.size();

    QImage image(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        const std::size_t row = pos + colorStride * static_cast<std::size_t>(h - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = 0;
            if (bpp == 32) {
                const std::size_t p = row + static_cast<std::size_t>(x) * 4;
                c = qRgba(r.u8(p + 2), r.u8(p + 1), r.u8(p), r.u8(p + 3));
                anyAlpha = anyAlpha || r.u8(p + 3) != 0;
            } else if (bpp == 24) {
                const std::size_t p = row + static_cast<std::size_t>(x) * 3;
                c = qRgb(r.u8(p + 2), r.u8(p + 1), r.u8(p));
            } else {
                const int perByte = 8 / bpp;
                const std::uint8_t byte = r.u8(row + static_cast<std::size_t>(x / perByte));
                const int shift = 8 - bpp * (x % perByte + 1);
                const unsigned index = (byte >> shift) & ((1u << bpp) - 1);
                c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
            }
            out[x] = c;
        }
    }
    if (bpp == 32 && anyAlpha) return image;
    // Transparency from the AND mask: a set bit is a transparent pixel.
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::size_t row = maskAt + maskStride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            bool transparent = haveMask && ((r.u8(row + static_cast<std::size_t>(x / 8)) >> (7 - x % 8)) & 1);
            out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xff000000u);
        }
    }
    return image;
}

} // namespace

CursorImage decodeCursorData(const std::string& bytes) {
    if (bytes.size() > kMaxFileBytes) fail("file too large");
    Reader r(bytes);
    const std::uint16_t reserved = r.u16(0), type = r.u16(2), count = r.u16(4);
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) fail("not a cursor or icon file");
    r.need(6, static_cast<std::size_t>(count) * 16);

    // The entry nearest to 32 x 32 (a side of 0 stands for 256).
    int best = 0, bestScore = -1;
    for (int i = 0; i < count; ++i) {
        int side = r.u8(6 + static_cast<std::size_t>(i) * 16);
        if (side == 0) side = 256;
        const int score = 1000 - (side > 32 ? side - 32 : 2 * (32 - side));
        if (score > bestScore) bestScore = score, best = i;
    }
    const std::size_t entry = 6 + static_cast<std::size_t>(best) * 16;
    const std::uint16_t hotX = r.u16(entry + 4), hotY = r.u16(entry + 6);
    const std::uint32_t length = r.u32(entry + 8), offset = r.u32(entry + 12);
    r.need(offset, length);
    if (length < 8) fail("empty image");

    CursorImage out;
    static const char png[] = "\x89PNG\r\n\x1a\n";
    if (bytes.compare(offset, 8, png, 8) == 0) {
        out.image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data() + offset),
                                     static_cast<int>(length), "PNG");
        if (out.image.isNull() || out.image.width() > kMaxSide || out.image.height() > kMaxSide)
            fail("bad PNG image");
        out.image = out.image.convertToFormat(QImage::Format_ARGB32);
    } else {
        out.image = decodeBitmap(r, offset, length);
    }
    if (type == 2)
        out.hotSpot =
            QPoint(std::min<int>(hotX, out.image.width() - 1), std::min<int>(hotY, out.image.height() - 1));
    else
        out.hotSpot = QPoint(out.image.width() / 2, out.image.height() / 2);
    return out;
}

QCursor loadCursorFile(const std::string& path) {
    const QString name = QString::fromStdString(path);
    // Only a regular file: opening a device or FIFO could block.
    if (!QFileInfo(name).isFile()) throw std::runtime_error("Invalid picture");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Invalid picture");
    if (file.size() > static_cast<qint64>(kMaxFileBytes)) throw std::runtime_error("Invalid picture");
    const QByteArray data = file.read(static_cast<qint64>(kMaxFileBytes) + 1);
    try {
        const CursorImage c = decodeCursorData(data.toStdString());
        return QCursor(QPixmap::fromImage(c.image), c.hotSpot.x(), c.hotSpot.y());
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Invalid picture");
    }
}

} // namespace tablora::platform::qt
