#include "document/window/page_view.h"
#include "window_qt_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tablora::doc::window {
namespace {

using test::qtApp;

// Letter pages, each painted as a black bar whose height tells its number apart from its
// neighbours'; it notes which pages it was asked for.
class FakePages : public PageSource {
public:
    explicit FakePages(std::size_t pages, bool laidOut = true)
        : count(pages)
        , done(laidOut) {}
    std::size_t count;
    bool done;
    mutable std::vector<std::size_t> painted;

    std::size_t pageCount() const override { return count; }
    bool finished() const override { return done; }
    QSizeF pageSizePt() const override { return {612, 792}; }
    void paintPage(QPainter& painter, std::size_t index) const override {
        painted.push_back(index);
        painter.fillRect(QRectF(72, 72, 468, 10.0 + double(index % 5) * 10), Qt::black);
    }
};

class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(700, 500);
        view.show();
        QApplication::processEvents();
    }
    // What the view shows now, painted as the screen would.
    QImage shown() {
        pages.painted.clear();
        return view.viewport()->grab().toImage();
    }
    QApplication& app = qtApp();
    FakePages pages{100000};
    PageView view;
};

TEST_F(PageViewTest, PagesOnGreyWithShadowsOneAboveTheOther) {
    view.resize(900, 500);
    view.setSource(&pages);
    QApplication::processEvents();
    const QImage image = shown();
    const QRect first = view.pageRect(0);
    const QRect second = view.pageRect(1);
    EXPECT_EQ(first.size(), QSize(816, 1056)) << "a Letter page at 100% on a 96 dpi screen";
    EXPECT_EQ(second.top(), first.bottom() + 1 + PageView::kGap);
    EXPECT_EQ(second.left(), first.left());
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0xE3, 0xE3, 0xE3)) << "grey around the pages";
    EXPECT_EQ(image.pixelColor(first.left() + 20, first.top() + 20), QColor(Qt::white)) << "white paper";
    EXPECT_EQ(image.pixelColor(first.left() + 200, first.top() + 100), QColor(Qt::black))
        << "what the page paints, at its place";
    ASSERT_LT(first.right() + 2, image.width());
    EXPECT_LT(image.pixelColor(first.right() + 2, first.top() + 40).lightness(), 0xE3)
        << "a shadow beside the page";
    EXPECT_EQ(pages.painted, (std::vector<std::size_t>{0})) << "only the page that shows is painted";
}

TEST_F(PageViewTest, ScrollingPaintsOnlyThePagesThatShow) {
    view.setSource(&pages);
    QScrollBar* bar = view.verticalScrollBar();
    for (const int value : {bar->maximum(), bar->maximum() / 2, bar->maximum() / 3 + 700, 0}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        shown();
        EXPECT_GE(pages.painted.size(), 1u);
        EXPECT_LE(pages.painted.size(), 2u);
        EXPECT_EQ(pages.painted, view.visiblePages());
    }
    bar->setValue(bar->maximum());
    shown();
    EXPECT_EQ(pages.painted.back(), 99999u) << "the last page shows at the end";
}

TEST_F(PageViewTest, StatusNamesThePageAndTheCount) {
    view.setSource(&pages);
    EXPECT_EQ(view.pageStatus(), "Page 1 of 100000");
    view.goToPage(49999);
    EXPECT_EQ(view.visiblePages().front(), 49999u);
    EXPECT_EQ(view.pageStatus(), "Page 50000 of 100000");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.pageStatus(), "Page 100000 of 100000");
    view.goToPage(0);
    EXPECT_EQ(view.pageStatus(), "Page 1 of 100000");
}

TEST_F(PageViewTest, KeysScrollPageByPageAndToEitherEnd) {
    view.setSource(&pages);
    view.setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view, &end);
    EXPECT_EQ(view.currentPage(), 99999u);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(&view, &home);
    EXPECT_EQ(view.currentPage(), 0u);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&view, &down);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.viewport()->height());
}

TEST_F(PageViewTest, CountGrowsWhileTheSourceLaysOut) {
    FakePages growing(3, false);
    view.setSource(&growing);
    int status = 0;
    QObject::connect(&view, &PageView::statusChanged, [&] { ++status; });
    EXPECT_EQ(view.pageStatus(), "Page 1 of 3");
    const int before = view.verticalScrollBar()->maximum();
    growing.count = 40;
    view.pagesAdded();
    EXPECT_EQ(view.pageStatus(), "Page 1 of 40");
    EXPECT_GT(view.verticalScrollBar()->maximum(), before);
    EXPECT_EQ(status, 1);

    // Pages laid out below the ones that show cost no painting.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    growing.painted.clear();
    growing.count = 80;
    view.pagesAdded();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(growing.painted.empty());

    // The first page, once there, shows.
    FakePages empty(0, false);
    view.setSource(&empty);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    empty.count = 1;
    view.pagesAdded();
    // The repaint it asks for comes through the event loop, which a busy machine may delay.
    QElapsedTimer waited;
    waited.start();
    while (empty.painted.empty() && waited.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(empty.painted, (std::vector<std::size_t>{0}));
}

TEST_F(PageViewTest, NoSourceOrNoPagesShowsGreyOnly) {
    EXPECT_EQ(view.pageStatus(), "Page 0 of 0");
    FakePages none(0);
    view.setSource(&none);
    const QImage image = shown();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_TRUE(view.visiblePages().empty());
    EXPECT_EQ(view.pageStatus(), "Page 0 of 0");
}

TEST_F(PageViewTest, ZoomSteps) {
    view.setSource(&pages);
    struct Step {
        void (PageView::*command)();
        const char* status;
    };
    const Step steps[] = {{&PageView::zoomIn, "125%"},  {&PageView::zoomIn, "150%"},
                          {&PageView::zoomOut, "125%"}, {&PageView::zoomOut, "100%"},
                          {&PageView::zoomOut, "90%"},  {&PageView::zoomOut, "75%"}};
    for (const Step& s : steps) {
        (view.*s.command)();
        EXPECT_EQ(view.zoomStatus(), s.status);
    }
    EXPECT_EQ(view.pageRect(0).width(), 612);
    for (int i = 0; i < 20; ++i) view.zoomOut();
    EXPECT_DOUBLE_EQ(view.zoom(), PageView::kMinZoom);
    for (int i = 0; i < 20; ++i) view.zoomIn();
    EXPECT_DOUBLE_EQ(view.zoom(), PageView::kMaxZoom);
}

TEST_F(PageViewTest, CtrlWheelZoomsAroundThePointer) {
    view.setSource(&pages);
    view.goToPage(10);
    const QPoint at(view.viewport()->width() / 2, 200);
    const auto pageAt = [&](QPoint p) {
        for (const std::size_t i : view.visiblePages())
            if (view.pageRect(i).contains(p)) return i;
        return std::size_t(-1);
    };
    const std::size_t under = pageAt(at);
    const int fromTop = at.y() - view.pageRect(under).top();
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(view.zoomStatus(), "125%");
    EXPECT_EQ(pageAt(at), under) << "the same page stays under the pointer";
    EXPECT_NEAR(at.y() - view.pageRect(under).top(), fromTop * 1.25, 3);

    QWheelEvent plain(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const int before = view.verticalScrollBar()->value();
    QApplication::sendEvent(view.viewport(), &plain);
    EXPECT_EQ(view.zoomStatus(), "125%") << "without Ctrl the wheel scrolls";
    EXPECT_GT(view.verticalScrollBar()->value(), before);
}

TEST_F(PageViewTest, FitWidthFollowsTheViewsWidth) {
    view.setSource(&pages);
    view.fitWidth();
    QApplication::processEvents(); // the scroll bars settle
    EXPECT_TRUE(view.fitsWidth());
    const auto fills = [&] {
        const QRect page = view.pageRect(0);
        EXPECT_NEAR(page.width(), view.viewport()->width() - 2 * PageView::kGap, 2);
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << "nothing to scroll across";
    };
    fills();
    view.resize(1100, 600);
    QApplication::processEvents();
    fills();
    view.zoomIn();
    EXPECT_FALSE(view.fitsWidth()) << "another zoom ends fitting";
}

} // namespace
} // namespace tablora::doc::window
