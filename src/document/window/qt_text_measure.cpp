#include "document/window/qt_text_measure.h"

#include <QImage>
#include <cmath>

namespace tablora::doc::window {

namespace {

// Metrics are taken on a device of 72 dots per inch, where a pixel is a point.
const QImage& pointDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(2835); // 72.009 dpi, which Qt rounds to 72
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return image;
}

} // namespace

bool needsShaping(std::string_view utf8) {
    // U+0590 and above start with a byte of 0xD6 or more.
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0xD6) return true;
    return false;
}

bool needsShaping(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0590) return true;
    return false;
}

QFont qtFont(const sheet::Font& f, double pointScale, bool shaping) {
    QFont font(f.name.empty() ? QStringLiteral("Calibri") : QString::fromStdString(f.name));
    const double size = std::isfinite(f.sizePt) && f.sizePt >= 1 && f.sizePt <= 409 ? f.sizePt : 11.0;
    font.setPointSizeF(size * pointScale);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStrikeOut(f.strike);
    // Qt draws single underlines only; a double underline shows as one line.
    font.setUnderline(f.underline != sheet::Underline::None);
    // The same advances on the screen, in the PDF and when measuring.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping, Arabic letters would not join nor Indic ones combine.
    if (!shaping) font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QtTextMeasure::QtTextMeasure() = default;
QtTextMeasure::~QtTextMeasure() = default;

const QtTextMeasure::Entry& QtTextMeasure::entry(const sheet::Font& f) const {
    // Only what changes a text's width: name, size, weight, slant.
    key_.assign(f.name);
    key_.push_back('\x1f');
    key_.append(reinterpret_cast<const char*>(&f.sizePt), sizeof f.sizePt);
    key_.push_back(f.bold ? 'b' : '-');
    key_.push_back(f.italic ? 'i' : '-');
    if (last_ && key_ == lastKey_) return *last_;
    auto it = cache_.find(key_);
    if (it == cache_.end()) {
        auto e = std::make_unique<Entry>(Entry{QFontMetricsF(qtFont(f), &pointDevice()),
                                               QFontMetricsF(qtFont(f, 1.0, true), &pointDevice()),
                                               {},
                                               {}});
        e->ascii.fill(-1);
        it = cache_.emplace(key_, std::move(e)).first;
    }
    lastKey_ = key_;
    last_ = it->second.get();
    return *last_;
}

double QtTextMeasure::advancePt(const sheet::Font& font, std::string_view utf8) const {
    Entry& e = const_cast<Entry&>(entry(font));
    // Tables repeat their words: each is shaped once (up to a bound on what is kept).
    constexpr std::size_t kMaxKept = 1 << 16;
    double sum = 0;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            sum = -1;
            break;
        }
        double& w = e.ascii[u];
        if (w < 0) w = e.metrics.horizontalAdvance(QChar(u));
        sum += w;
    }
    if (sum >= 0) return sum;
    if (auto it = e.widths.find(utf8); it != e.widths.end()) return it->second;
    const QFontMetricsF& metrics = needsShaping(utf8) ? e.shapedMetrics : e.metrics;
    const double w =
        metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    if (utf8.size() <= 64) {
        if (e.widths.size() >= kMaxKept) e.widths.clear();
        e.widths.emplace(std::string(utf8), w);
    }
    return w;
}

layout::LineMetrics QtTextMeasure::lineMetrics(const sheet::Font& font) const {
    const QFontMetricsF& m = entry(font).metrics;
    return {m.ascent() + m.descent(), m.ascent(), m.maxWidth()};
}

} // namespace tablora::doc::window
