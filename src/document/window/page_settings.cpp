#include "document/window/page_settings.h"

#include <QPageSize>
#include <QRectF>

namespace tablora::doc::window {

PageSetup savedPageSetup(const platform::SettingsStore& settings) {
    if (const auto text = settings.get(kPageSetupKey))
        if (const auto page = pageSetupFromText(*text)) return *page;
    return pageSetupFor(localePaper());
}

void keepPageSetup(platform::SettingsStore& settings, const PageSetup& page) {
    settings.set(kPageSetupKey, pageSetupText(page));
}

QPageLayout pageLayoutOf(QSizeF sizePt, QMarginsF marginsPt) {
    const bool landscape = sizePt.width() > sizePt.height();
    return QPageLayout(QPageSize(landscape ? sizePt.transposed() : sizePt, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, marginsPt,
                       QPageLayout::Point);
}

QPageLayout pageLayoutOf(const PageSetup& page) {
    return pageLayoutOf(
        QSizeF(page.widthPt, page.heightPt),
        QMarginsF(page.marginLeftPt, page.marginTopPt, page.marginRightPt, page.marginBottomPt));
}

PageSetup pageSetupOf(const QPageLayout& layout) {
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    PageSetup page;
    page.widthPt = full.width();
    page.heightPt = full.height();
    page.marginTopPt = margins.top();
    page.marginRightPt = margins.right();
    page.marginBottomPt = margins.bottom();
    page.marginLeftPt = margins.left();
    return page;
}

} // namespace tablora::doc::window
