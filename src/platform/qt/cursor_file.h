#pragma once
// Windows cursor (.cur) and icon (.ico) files as pointers. Qt reads neither as a cursor with its
// hot spot, so the program reads them itself.
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <string>

namespace tablora::platform::qt {

struct CursorImage {
    QImage image; // ARGB32
    QPoint hotSpot;
};

// Decodes the bytes of a .cur or .ico file: the entry closest to 32 x 32, with a PNG or a
// bitmap (1, 4, 8, 24 or 32 bits per pixel, with its AND mask) payload. A cursor's hot spot
// comes from the file, an icon's is its centre. Throws std::runtime_error on malformed data.
CursorImage decodeCursorData(const std::string& bytes);

// Loads a .cur or .ico file as a pointer. Throws std::runtime_error("Invalid picture") when
// the file cannot be read or decoded.
QCursor loadCursorFile(const std::string& path);

} // namespace tablora::platform::qt
