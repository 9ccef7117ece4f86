#pragma once
// The pages of a document, laid out by layout::PageLayout and painted with QPainter: the paper,
// the paragraphs' lines, and the tables' cells with their fonts, colours, fills, borders,
// alignment and merged areas. Text is drawn as text, so a PDF of the pages keeps it selectable.
// Needs a QGuiApplication.
#include "document/document.h"
#include "document/layout/page_layout.h"
#include "document/window/page_source.h"
#include "document/window/qt_text_measure.h"

#include <memory>

namespace tablora::doc::window {

class PagePainter : public PageSource {
public:
    // Keeps the document; it must not change while the pages are in use.
    explicit PagePainter(std::shared_ptr<const Document> document);
    ~PagePainter() override;

    // Lays out up to `pages` more pages; true when the whole document is laid out.
    bool layoutMore(std::size_t pages) { return layout_.layoutMore(pages); }
    void layoutAll() { layout_.layoutAll(); }
    const layout::PageLayout& layout() const { return layout_; }

    std::size_t pageCount() const override { return layout_.pageCount(); }
    bool finished() const override { return layout_.finished(); }
    QSizeF pageSizePt() const override;
    void paintPage(QPainter& painter, std::size_t index) const override;

private:
    std::shared_ptr<const Document> document_;
    QtTextMeasure measure_;
    layout::PageLayout layout_;
};

} // namespace tablora::doc::window
