#pragma once
// The document's page between Qt's page layouts (printers, the Page Setup dialog) and the user's
// settings, where the last page the user set up is kept for the documents to come.
#include "document/page_setup.h"
#include "platform/settings.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>

namespace tablora::doc::window {

// The settings key of the page the user last set up, as pageSetupText writes it.
inline constexpr const char* kPageSetupKey = "PageSetup";

// The page the user last set up; without one (or with one that cannot be read), the locale's
// paper, portrait, with one-inch margins.
PageSetup savedPageSetup(const platform::SettingsStore& settings);
void keepPageSetup(platform::SettingsStore& settings, const PageSetup& page);

// A page of the size, in points, with the margins: an upright paper turned to landscape when the
// page is wider than tall, as printers take it.
QPageLayout pageLayoutOf(QSizeF sizePt, QMarginsF marginsPt = {});
QPageLayout pageLayoutOf(const PageSetup& page);
// The page a layout describes, in points, turned as the layout is.
PageSetup pageSetupOf(const QPageLayout& layout);

} // namespace tablora::doc::window
