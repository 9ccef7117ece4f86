#pragma once
// Shows the pages of a PageSource the way a word processor's print layout does: pages one above
// the other on a grey background, each with a shadow, at a zoom the user picks. Only the pages
// that show are painted, so a document of thousands of pages scrolls like a one-page one.
#include "document/window/page_source.h"

#include <QAbstractScrollArea>
#include <cstddef>
#include <vector>

namespace tablora::doc::window {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 5.0;
    // Grey around the pages and between them, in pixels.
    static constexpr int kGap = 16;

    explicit PageView(QWidget* parent = nullptr);

    // The pages to show; not owned, and kept alive by the caller while shown. Null shows none.
    void setSource(const PageSource* source);
    const PageSource* source() const { return source_; }
    // Tells the view that the source has laid out more pages: the scroll range and the page
    // count follow, and new pages that come into view are painted.
    void pagesAdded();

    // 1.0 shows a page at its printed size on the screen.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // Zooms so a page fills the view's width, and keeps it filled as the view is resized, until
    // another zoom is chosen.
    void fitWidth();
    bool fitsWidth() const { return fitWidth_; }

    // The page the reader is at (0-based): the one at the middle of the view, the last one when
    // scrolled to the end.
    std::size_t currentPage() const;
    // Scrolls so the page's top shows at the top of the view.
    void goToPage(std::size_t index);
    // "Page N of M".
    QString pageStatus() const;
    // "100%".
    QString zoomStatus() const;

    // Where page `index` is, in viewport pixels.
    QRect pageRect(std::size_t index) const;
    // The pages that show in the viewport now, first to last.
    std::vector<std::size_t> visiblePages() const;

signals:
    // The page status or the zoom status changed.
    void statusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Pixels per point at the current zoom.
    double scale() const;
    QSize pagePixels() const;
    qint64 pageStride() const;
    qint64 contentHeight() const;
    int contentWidth() const;
    // Left edge of the pages in viewport pixels.
    int pageLeft() const;
    void updateScrollBars();
    // Changes the zoom keeping the document point under `anchor` (viewport pixels) in place.
    void zoomAround(double zoom, QPoint anchor);
    void emitStatusIfChanged();

    const PageSource* source_ = nullptr;
    double zoom_ = 1.0;
    bool fitWidth_ = false;
    QString lastStatus_;
};

} // namespace tablora::doc::window
