#include "document/window/page_painter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <map>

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

void drawBorder(QPainter& p, const sheet::Border& b, QPointF from, QPointF to) {
    const Line l = borderLine(b.style);
    if (l.width <= 0) return;
    QPen pen(b.color ? rgb(*b.color) : QColor(Qt::black), l.width, l.style, Qt::FlatCap);
    p.setPen(pen);
    if (!l.doubled) {
        p.drawLine(from, to);
        return;
    }
    const bool horizontalLine = from.y() == to.y();
    const QPointF shift = horizontalLine ? QPointF(0, 0.5) : QPointF(0.5, 0);
    p.drawLine(from - shift, to - shift);
    p.drawLine(from + shift, to + shift);
}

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
    const QFont& get(const sheet::CopiedRange* range, std::uint32_t style, const sheet::Font& f) {
        auto [it, added] = fonts_.try_emplace({range, style});
        if (added) it->second = qtFont(f, scale_);
        return it->second;
    }

private:
    double scale_;
    std::map<std::pair<const sheet::CopiedRange*, std::uint32_t>, QFont> fonts_;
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
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(layout::kTabStopPt);

    const sheet::Font body;
    if (!page.lines.empty()) {
        p.setFont(fonts.get(nullptr, 0, body));
        p.setPen(Qt::black);
        for (const PlacedLine& l : page.lines) {
            if (l.text.empty()) continue;
            const QString text = fromUtf8(l.text);
            option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            option.setAlignment(Qt::AlignAbsolute | (text.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            p.drawText(QRectF(setup.marginLeftPt, l.topPt, setup.textWidthPt(), l.heightPt), text, option);
        }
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
            QColor color = s.font.color ? rgb(*s.font.color) : QColor(Qt::black);
            if (cell.grid.cell && cell.grid.cell->hasTextColor) color = rgb(cell.grid.cell->textColor);
            p.setFont(fonts.get(row.range, cell.grid.style, s.font));
            p.setPen(color);
            p.setClipRect(clip);
            const double indent = kIndentPt * s.indent;
            for (const PlacedLine& l : cell.lines) {
                const double top = row.topPt + l.topPt;
                const double mid = top + l.heightPt / 2;
                if (mid < clip.top() || mid > clip.bottom() || l.text.empty()) continue;
                const QString text = fromUtf8(l.text);
                const bool rtl = text.isRightToLeft();
                const Qt::Alignment h = horizontal(s, cell.grid.cell, rtl);
                const double left = cell.xPt + layout::kCellPadPt + (h == Qt::AlignLeft ? indent : 0);
                const double width =
                    cell.grid.widthPt - 2 * layout::kCellPadPt - (h == Qt::AlignHCenter ? 0 : indent);
                option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
                option.setAlignment(Qt::AlignAbsolute | h | Qt::AlignTop);
                p.drawText(QRectF(left, top, std::max(0.0, width), l.heightPt), text, option);
            }
            p.setClipping(false);
        }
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
            if (topHere) drawBorder(p, s.top, r.topLeft(), r.topRight());
            if (bottomHere) drawBorder(p, s.bottom, r.bottomLeft(), r.bottomRight());
            drawBorder(p, s.left, r.topLeft(), r.bottomLeft());
            drawBorder(p, s.right, r.topRight(), r.bottomRight());
        }
    p.restore();
}

} // namespace tablora::doc::window
