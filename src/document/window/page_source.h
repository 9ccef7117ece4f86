#pragma once
// What a paged view shows: a number of pages of one size, each painted on request. The layout
// of the document provides it; the window, the PDF export and printing consume it.
#include <QSizeF>

#include <cstddef>

class QPainter;

namespace tablora::doc::window {

class PageSource {
public:
    virtual ~PageSource() = default;
    // Pages known so far. A source that lays out in the background may grow; finished() says
    // when it no longer will.
    virtual std::size_t pageCount() const = 0;
    virtual bool finished() const = 0;
    // The page's size in points (1/72 inch), margins included.
    virtual QSizeF pageSizePt() const = 0;
    // Paints page `index` (0-based) with its top-left corner at the painter's origin, one unit
    // of the painter being one point. Paints the white paper too.
    virtual void paintPage(QPainter& painter, std::size_t index) const = 0;
};

} // namespace tablora::doc::window
