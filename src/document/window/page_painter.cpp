#include "document/window/page_painter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <map>
#include <tuple>

namespace tablora::doc::window {

namespace {

using layout::PlacedCell;
using layout::PlacedLine;
using layout::PlacedRow;

constexpr double kIndentPt = 9.0;
const sheet::CellStyle kDefaultStyle{};

QColor rgb(sheet::Rgb c) {
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

QString fromUtf8(std::string_view s) {
    QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    // Control characters other than tabs have no picture.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    return text;
}

const sheet::CellStyle& styleOf(const sheet::CopiedRange& r, std::uint32_t style) {
    if (r.styles.empty()) return kDefaultStyle;
    return r.styles[style < r.styles.size() ? style : 0];
}

// Where a line sits across its cell: General puts numbers right, logical values and errors in
// the middle, text left, or right when it reads right to left.
Qt::Alignment horizontal(const sheet::CellStyle& s, const sheet::RangeCell* cell, bool rightToLeft) {
    switch (s.hAlign) {
    case sheet::HAlign::General:
        if (cell) switch (cell->kind) {
            case sheet::CellKind::Number: return Qt::AlignRight;
            case sheet::CellKind::Boolean:
            case sheet::CellKind::Error: return Qt::AlignHCenter;
            default: break;
            }
        return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    case sheet::HAlign::Center:
    case sheet::HAlign::CenterContinuous: return Qt::AlignHCenter;
    case sheet::HAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// A border line: its pen and how many strokes (a double line has two).
struct Line {
    double width = 0;
    Qt::PenStyle style = Qt::SolidLine;
    bool doubled = false;
};

Line borderLine(sheet::BorderStyle s) {
    using B = sheet::BorderStyle;
    switch (s) {
    case B::None: return {};
    case B::Thin: return {0.5};
    case B::Medium: return {1.5};
    case B::Thick: return {2.25};
    case B::Double: return {0.5, Qt::SolidLine, true};
    case B::Hair: return {0.25};
    case B::Dotted: return {0.5, Qt::DotLine};
    case B::Dashed: return {0.5, Qt::DashLine};
    case B::MediumDashed: return {1.5, Qt::DashLine};
    case B::DashDot: return {0.5, Qt::DashDotLine};
    case B::MediumDashDot:
    case B::SlantDashDot: return {1.5, Qt::DashDotLine};
    case B::DashDotDot: return {0.5, Qt::DashDotDotLine};
    case B::MediumDashDotDot: return {1.5, Qt::DashDotDotLine};
    }
    return {};
}

// The border lines of a page, gathered by pen and drawn together: one path per pen.
class Borders {
public:
    // `scale`: a fitted table's, which thins its lines too.
    void add(const sheet::Border& b, QPointF from, QPointF to, double scale) {
        const Line l = borderLine(b.style);
        if (l.width <= 0) return;
        const Key key{b.color ? *b.color & 0xFFFFFF : 0, l.width * scale, l.style};
        auto& lines = lines_[key];
        if (!l.doubled) {
            lines.append(QLineF(from, to));
            return;
        }
        const QPointF shift = from.y() == to.y() ? QPointF(0, 0.5) : QPointF(0.5, 0);
        lines.append(QLineF(from - shift, to - shift));
        lines.append(QLineF(from + shift, to + shift));
    }
    void draw(QPainter& p) const {
        for (const auto& [key, lines] : lines_) {
            p.setPen(QPen(rgb(key.color), key.width, key.style, Qt::FlatCap));
            p.drawLines(lines);
        }
    }

private:
    struct Key {
        sheet::Rgb color;
        double width;
        Qt::PenStyle style;
        bool operator<(const Key& o) const {
            return std::tie(color, width, style) < std::tie(o.color, o.width, o.style);
        }
    };
    std::map<Key, QList<QLineF>> lines_;
};

// Draws lines of text, changing the painter's font and colour only when they change.
// Left-to-right text without tabs that fits is drawn from its baseline, the quickest way; other
// text goes through a text option that knows tab stops and direction, clipped to its cell: the
// clip narrows the painter's own (the page's, in the window) and is gone once the line is drawn.
class TextPen {
public:
    explicit TextPen(QPainter& p)
        : p_(p) {
        option_.setWrapMode(QTextOption::NoWrap);
        option_.setTabStopDistance(layout::kTabStopPt);
    }
    void set(const QFont& font, const QColor& color) {
        if (&font != font_) {
            p_.setFont(font);
            font_ = &font;
        }
        if (color != color_ || !colorSet_) {
            p_.setPen(color);
            color_ = color;
            colorSet_ = true;
        }
    }
    // The clip of the next lines when they are wider than their room; an empty rect for none.
    void clipTo(const QRectF& clip) { clip_ = clip; }
    void draw(const QString& text, const sheet::Font& font, const layout::TextMeasure& measure, double left,
              double width, const PlacedLine& line, double top, Qt::Alignment h, bool measured) {
        const bool rtl = text.isRightToLeft();
        const bool tabs = text.contains(u'\t');
        double w = line.widthPt;
        if (!measured && !rtl && !tabs && w <= 0) {
            const QByteArray utf8 = text.toUtf8();
            w = measure.advancePt(font,
                                  std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        }
        const bool clipped = (rtl || tabs || w > width + 0.01) && !clip_.isNull();
        if (clipped) {
            p_.save();
            p_.setClipRect(clip_, Qt::IntersectClip);
        }
        if (!rtl && !tabs) {
            double x = left;
            if (h == Qt::AlignRight)
                x = left + width - w;
            else if (h == Qt::AlignHCenter)
                x = left + (width - w) / 2;
            p_.drawText(QPointF(x, top + line.ascentPt), text);
        } else {
            option_.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            option_.setAlignment(Qt::AlignAbsolute | h | Qt::AlignTop);
            p_.drawText(QRectF(left, top, width, line.heightPt), text, option_);
        }
        if (clipped) p_.restore();
    }

private:
    QPainter& p_;
    QTextOption option_;
    const QFont* font_ = nullptr;
    QColor color_;
    bool colorSet_ = false;
    QRectF clip_;
};

// The part of a cell on the page.
QRectF visibleRect(const PlacedRow& row, const PlacedCell& cell) {
    const double top = std::max(row.topPt, row.clipTopPt);
    const double bottom = std::min(row.topPt + cell.heightPt, cell.clipBottomPt);
    return QRectF(cell.xPt, top, cell.grid.widthPt, std::max(0.0, bottom - top));
}

class Fonts {
public:
    explicit Fonts(double scale)
        : scale_(scale) {}
    // The font of a style for `text`: shaped when the text needs it.
    const QFont& get(const sheet::CopiedRange* range, std::uint32_t style, const sheet::Font& f,
                     const QString& text) {
        const bool shaping = needsShaping(text);
        auto [it, added] = fonts_.try_emplace({range, style, shaping});
        if (added) it->second = qtFont(f, scale_, shaping);
        return it->second;
    }

private:
    double scale_;
    std::map<std::tuple<const sheet::CopiedRange*, std::uint32_t, bool>, QFont> fonts_;
};

} // namespace

PagePainter::PagePainter(std::shared_ptr<const Document> document)
    : document_(std::move(document))
    , layout_(*document_, measure_) {}

PagePainter::~PagePainter() = default;

QSizeF PagePainter::pageSizePt() const {
    const PageSetup& s = layout_.pageSetup();
    return QSizeF(s.widthPt, s.heightPt);
}

void PagePainter::paintPage(QPainter& p, std::size_t index) const {
    const PageSetup& setup = layout_.pageSetup();
    p.save();
    p.fillRect(QRectF(0, 0, setup.widthPt, setup.heightPt), Qt::white);
    if (index >= layout_.pageCount()) {
        p.restore();
        return;
    }
    const layout::PageContent page = layout_.page(index);
    // Fonts are sized for the device: one unit of the painter is one point.
    const int dpi = p.device() ? p.device()->logicalDpiY() : 72;
    const double scale = dpi > 0 ? 72.0 / dpi : 1.0;
    Fonts fonts(scale);
    TextPen pen(p);

    const sheet::Font body;
    for (const PlacedLine& l : page.lines) {
        if (l.text.empty()) continue;
        const QString text = fromUtf8(l.text);
        pen.set(fonts.get(nullptr, 0, body, text), Qt::black);
        pen.draw(text, body, measure_, setup.marginLeftPt, setup.textWidthPt(), l, l.topPt, Qt::AlignLeft,
                 true);
    }

    // Fills, then text, then borders over both.
    for (const PlacedRow& row : page.rows)
        for (const PlacedCell& cell : row.cells) {
            if (cell.heightPt <= 0) continue;
            const sheet::CellStyle& s = styleOf(*row.range, cell.grid.style);
            if (s.fill) p.fillRect(visibleRect(row, cell), rgb(*s.fill));
        }
    for (const PlacedRow& row : page.rows)
        for (const PlacedCell& cell : row.cells) {
            if (cell.heightPt <= 0 || cell.lines.empty()) continue;
            const sheet::CellStyle& s = styleOf(*row.range, cell.grid.style);
            const QRectF clip = visibleRect(row, cell);
            const QColor color = s.font.color ? rgb(*s.font.color) : QColor(Qt::black);
            const double indent = kIndentPt * s.indent * row.scale;
            const double padding = kCellPaddingPt * row.scale;
            sheet::Font font = s.font; // as the layout measured it: scaled with a fitted table
            font.sizePt *= row.scale;
            for (const PlacedLine& l : cell.lines) {
                const double top = row.topPt + l.topPt;
                const double mid = top + l.heightPt / 2;
                if (mid < clip.top() || mid > clip.bottom() || l.text.empty()) continue;
                const QString text = fromUtf8(l.text);
                const Qt::Alignment h = horizontal(s, cell.grid.cell, text.isRightToLeft());
                const double left = cell.xPt + padding + (h == Qt::AlignLeft ? indent : 0);
                const double width =
                    std::max(0.0, cell.grid.widthPt - 2 * padding - (h == Qt::AlignHCenter ? 0 : indent));
                pen.set(fonts.get(row.range, cell.grid.style, font, text), color);
                pen.clipTo(clip);
                pen.draw(text, font, measure_, left, width, l, top, h, cell.measured);
            }
        }
    Borders borders;
    for (const PlacedRow& row : page.rows)
        for (const PlacedCell& cell : row.cells) {
            if (cell.heightPt <= 0) continue;
            const sheet::CellStyle& s = styleOf(*row.range, cell.grid.style);
            if (s.left.style == sheet::BorderStyle::None && s.right.style == sheet::BorderStyle::None &&
                s.top.style == sheet::BorderStyle::None && s.bottom.style == sheet::BorderStyle::None)
                continue;
            const QRectF r = visibleRect(row, cell);
            const bool topHere = !cell.continued && row.topPt >= row.clipTopPt - 1e-6;
            const bool bottomHere = row.topPt + cell.heightPt <= cell.clipBottomPt + 1e-6;
            if (topHere) borders.add(s.top, r.topLeft(), r.topRight(), row.scale);
            if (bottomHere) borders.add(s.bottom, r.bottomLeft(), r.bottomRight(), row.scale);
            borders.add(s.left, r.topLeft(), r.bottomLeft(), row.scale);
            borders.add(s.right, r.topRight(), r.bottomRight(), row.scale);
        }
    borders.draw(p);
    p.restore();
}

} // namespace tablora::doc::window
