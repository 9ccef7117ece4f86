#pragma once
// The page layout's measure with Qt's font metrics, one QFont and its metrics kept per font.
// Needs a QGuiApplication.
#include "document/layout/text_measure.h"

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tablora::doc::window {

// Whether a text may need shaping to show right: letters that join or combine, as in Arabic,
// Hebrew's points, Indic scripts and Thai. Latin, Greek, Cyrillic and Armenian (everything
// below U+0590) are set letter by letter, without ligatures, so that a PDF's text is extracted
// as it was typed and measuring them stays quick.
bool needsShaping(std::string_view utf8);
bool needsShaping(const QString& text);

// The Qt font of a sheet's font at `pointScale` times its size (painters on a device of D dots
// per inch whose one unit is one point need 72 / D), for text that needs shaping or not.
QFont qtFont(const sheet::Font& font, double pointScale = 1.0, bool shaping = false);

class QtTextMeasure : public layout::TextMeasure {
public:
    QtTextMeasure();
    ~QtTextMeasure() override;
    double advancePt(const sheet::Font& font, std::string_view utf8) const override;
    layout::LineMetrics lineMetrics(const sheet::Font& font) const override;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Entry {
        QFontMetricsF metrics;       // text that needs no shaping
        QFontMetricsF shapedMetrics; // text that does
        std::unordered_map<std::string, double, Hash, std::equal_to<>> widths;
        // Printable ASCII characters' advances (< 0: not measured yet): text made of them alone
        // is set letter by letter, so its width is their sum.
        std::array<double, 128> ascii;
    };
    const Entry& entry(const sheet::Font& font) const;

    mutable std::unordered_map<std::string, std::unique_ptr<Entry>> cache_;
    mutable std::string key_, lastKey_;
    mutable Entry* last_ = nullptr;
};

} // namespace tablora::doc::window
