#include "document/window/page_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace tablora::doc::window {

namespace {

const QColor kBackground(0xE3, 0xE3, 0xE3);
const QColor kShadow(0, 0, 0, 70);
const QColor kEdge(0xB4, 0xB4, 0xB4);
constexpr int kShadowOffset = 3;
// The zoom steps of Ctrl+plus and Ctrl+minus.
constexpr std::array<double, 12> kSteps{0.1, 0.25, 0.5, 0.75, 0.9, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 5.0};

// The next zoom step up or down from `zoom`.
double steppedZoom(double zoom, bool in) {
    if (in) {
        const auto next = std::upper_bound(kSteps.begin(), kSteps.end(), zoom + 1e-6);
        return next == kSteps.end() ? PageView::kMaxZoom : *next;
    }
    const auto next = std::lower_bound(kSteps.begin(), kSteps.end(), zoom - 1e-6);
    return next == kSteps.begin() ? PageView::kMinZoom : *std::prev(next);
}

int clampToInt(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, 0, INT_MAX));
}

} // namespace

PageView::PageView(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    updateScrollBars();
}

void PageView::setSource(const PageSource* source) {
    source_ = source;
    if (fitWidth_) {
        fitWidth();
        return;
    }
    updateScrollBars();
    viewport()->update();
    emitStatusIfChanged();
}

void PageView::pagesAdded() {
    // The pages that show stay as they were; only pages new to the view are painted.
    const std::vector<std::size_t> before = visiblePages();
    updateScrollBars();
    if (visiblePages() != before) viewport()->update();
    emitStatusIfChanged();
}

double PageView::scale() const {
    return zoom_ * logicalDpiY() / 72.0;
}

QSize PageView::pagePixels() const {
    if (!source_) return {};
    const QSizeF pt = source_->pageSizePt();
    return QSize(std::max(1, static_cast<int>(std::lround(pt.width() * scale()))),
                 std::max(1, static_cast<int>(std::lround(pt.height() * scale()))));
}

qint64 PageView::pageStride() const {
    return pagePixels().height() + kGap;
}

qint64 PageView::contentHeight() const {
    const qint64 pages = source_ ? static_cast<qint64>(source_->pageCount()) : 0;
    return kGap + pages * pageStride();
}

int PageView::contentWidth() const {
    return pagePixels().width() + 2 * kGap;
}

int PageView::pageLeft() const {
    const int width = pagePixels().width();
    if (contentWidth() <= viewport()->width()) return (viewport()->width() - width) / 2;
    return kGap - horizontalScrollBar()->value();
}

void PageView::updateScrollBars() {
    const QSize view = viewport()->size();
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(view.height());
    v->setRange(0, clampToInt(contentHeight() - view.height()));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(view.width());
    h->setRange(0, std::max(0, contentWidth() - view.width()));
}

QRect PageView::pageRect(std::size_t index) const {
    const qint64 top = kGap + static_cast<qint64>(index) * pageStride() - verticalScrollBar()->value();
    return QRect(QPoint(pageLeft(), clampToInt(top + INT_MAX / 2) - INT_MAX / 2), pagePixels());
}

std::vector<std::size_t> PageView::visiblePages() const {
    std::vector<std::size_t> out;
    if (!source_ || source_->pageCount() == 0) return out;
    const qint64 top = verticalScrollBar()->value();
    const qint64 bottom = top + viewport()->height();
    const qint64 stride = pageStride();
    const qint64 pageHeight = pagePixels().height();
    const auto count = static_cast<qint64>(source_->pageCount());
    for (qint64 i = std::max<qint64>(0, (top - kGap) / stride); i < count; ++i) {
        const qint64 pageTop = kGap + i * stride;
        if (pageTop >= bottom) break;
        if (pageTop + pageHeight > top) out.push_back(static_cast<std::size_t>(i));
    }
    return out;
}

std::size_t PageView::currentPage() const {
    if (!source_ || source_->pageCount() == 0) return 0;
    const std::size_t last = source_->pageCount() - 1;
    const QScrollBar* v = verticalScrollBar();
    if (v->value() == 0) return 0;
    if (v->value() >= v->maximum()) return last;
    const qint64 y = v->value() + viewport()->height() / 3 - kGap;
    return std::min(last, static_cast<std::size_t>(std::max<qint64>(0, y / pageStride())));
}

void PageView::goToPage(std::size_t index) {
    if (!source_ || source_->pageCount() == 0) return;
    index = std::min(index, source_->pageCount() - 1);
    verticalScrollBar()->setValue(clampToInt(static_cast<qint64>(index) * pageStride() + kGap / 2));
}

QString PageView::pageStatus() const {
    const std::size_t count = source_ ? source_->pageCount() : 0;
    return QStringLiteral("Page %1 of %2")
        .arg(count ? currentPage() + 1 : 0)
        .arg(static_cast<qulonglong>(count));
}

QString PageView::zoomStatus() const {
    return QStringLiteral("%1%").arg(std::lround(zoom_ * 100));
}

void PageView::emitStatusIfChanged() {
    const QString status = pageStatus() + u'\n' + zoomStatus();
    if (status == lastStatus_) return;
    lastStatus_ = status;
    emit statusChanged();
}

void PageView::zoomAround(double zoom, QPoint anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == zoom_) return;
    // The anchor as a fraction of pages down and of a page's width across.
    const double stride = static_cast<double>(pageStride());
    const double down = (verticalScrollBar()->value() + anchor.y() - kGap) / stride;
    const double across = (anchor.x() - pageLeft()) / std::max(1.0, double(pagePixels().width()));
    zoom_ = zoom;
    updateScrollBars();
    verticalScrollBar()->setValue(
        static_cast<int>(std::clamp<double>(kGap + down * pageStride() - anchor.y(), 0, INT_MAX)));
    if (contentWidth() > viewport()->width())
        horizontalScrollBar()->setValue(static_cast<int>(kGap + across * pagePixels().width() - anchor.x()));
    viewport()->update();
    emitStatusIfChanged();
}

void PageView::setZoom(double zoom) {
    fitWidth_ = false;
    zoomAround(zoom, QPoint(viewport()->width() / 2, 0));
}

void PageView::zoomIn() {
    setZoom(steppedZoom(zoom_, true));
}

void PageView::zoomOut() {
    setZoom(steppedZoom(zoom_, false));
}

void PageView::fitWidth() {
    fitWidth_ = true;
    double zoom = zoom_;
    if (source_ && source_->pageSizePt().width() > 0) {
        // Leave room for the vertical scroll bar when it is about to show.
        int width = viewport()->width();
        if (!verticalScrollBar()->isVisible() && contentHeight() > viewport()->height())
            width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        zoom = (width - 2 * kGap) / (source_->pageSizePt().width() * logicalDpiY() / 72.0);
    }
    zoomAround(zoom, QPoint(viewport()->width() / 2, 0));
    updateScrollBars();
    viewport()->update();
    emitStatusIfChanged();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    if (!source_) return;
    const QSizeF pt = source_->pageSizePt();
    if (pt.width() <= 0 || pt.height() <= 0) return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const std::size_t i : visiblePages()) {
        const QRect page = pageRect(i);
        if (!page.adjusted(0, 0, kShadowOffset, kShadowOffset).intersects(event->rect())) continue;
        painter.fillRect(page.translated(kShadowOffset, kShadowOffset), kShadow);
        painter.fillRect(page, Qt::white);
        painter.save();
        painter.setClipRect(page);
        painter.translate(page.topLeft());
        painter.scale(page.width() / pt.width(), page.height() / pt.height());
        source_->paintPage(painter, i);
        painter.restore();
        painter.setPen(kEdge);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(page.adjusted(0, 0, -1, -1));
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (fitWidth_) {
        fitWidth();
        return;
    }
    updateScrollBars();
    emitStatusIfChanged();
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    fitWidth_ = false;
    zoomAround(steppedZoom(zoom_, delta > 0), event->position().toPoint());
    event->accept();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home: v->setValue(0); return;
    case Qt::Key_End: v->setValue(v->maximum()); return;
    case Qt::Key_Space:
        v->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                : QAbstractSlider::SliderPageStepAdd);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
    emitStatusIfChanged();
}

} // namespace tablora::doc::window
