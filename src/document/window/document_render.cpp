#include "document/window/document_render.h"

#include "document/table_walk.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

namespace tablora::doc::window {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

QColor rgb(sheet::Rgb c) {
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Line ends inside a cell or paragraph become line breaks within the block.
QString blockText(std::string_view s) {
    QString text = fromUtf8(s);
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\v')}) text.replace(c, QChar::LineSeparator);
    // Other control characters (tabs aside) have no picture: they are left out of the view.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    return text;
}

QTextFrameFormat::BorderStyle borderStyle(sheet::BorderStyle s) {
    using B = sheet::BorderStyle;
    switch (s) {
    case B::None: return QTextFrameFormat::BorderStyle_None;
    case B::Dotted:
    case B::Hair: return QTextFrameFormat::BorderStyle_Dotted;
    case B::Dashed:
    case B::MediumDashed: return QTextFrameFormat::BorderStyle_Dashed;
    case B::DashDot:
    case B::MediumDashDot:
    case B::SlantDashDot: return QTextFrameFormat::BorderStyle_DotDash;
    case B::DashDotDot:
    case B::MediumDashDotDot: return QTextFrameFormat::BorderStyle_DotDotDash;
    case B::Double: return QTextFrameFormat::BorderStyle_Double;
    case B::Thin:
    case B::Medium:
    case B::Thick: return QTextFrameFormat::BorderStyle_Solid;
    }
    return QTextFrameFormat::BorderStyle_Solid;
}

double borderWidth(sheet::BorderStyle s) {
    using B = sheet::BorderStyle;
    switch (s) {
    case B::None: return 0;
    case B::Medium:
    case B::MediumDashed:
    case B::MediumDashDot:
    case B::MediumDashDotDot:
    case B::SlantDashDot: return 2;
    case B::Thick:
    case B::Double: return 3;
    default: return 1;
    }
}

QTextCharFormat charFormat(const sheet::Font& f) {
    QTextCharFormat cf;
    if (!f.name.empty()) cf.setFontFamilies({QString::fromStdString(f.name)});
    cf.setFontPointSize(f.sizePt > 0 && f.sizePt < 410 ? f.sizePt : 11.0);
    if (f.bold) cf.setFontWeight(QFont::Bold);
    cf.setFontItalic(f.italic);
    cf.setFontStrikeOut(f.strike);
    // Qt draws single underlines only; a double underline shows as one line.
    if (f.underline != sheet::Underline::None) cf.setFontUnderline(true);
    if (f.color) cf.setForeground(rgb(*f.color));
    return cf;
}

QTextTableCellFormat cellFormat(const sheet::CellStyle& s) {
    QTextTableCellFormat cf;
    cf.merge(charFormat(s.font));
    if (s.fill) cf.setBackground(rgb(*s.fill));
    const auto side = [](const sheet::Border& b, auto setWidth, auto setStyle, auto setBrush) {
        setWidth(borderWidth(b.style));
        setStyle(borderStyle(b.style));
        setBrush(QBrush(b.color ? rgb(*b.color) : QColor(Qt::black)));
    };
    side(
        s.top, [&](double w) { cf.setTopBorder(w); },
        [&](QTextFrameFormat::BorderStyle st) { cf.setTopBorderStyle(st); },
        [&](const QBrush& br) { cf.setTopBorderBrush(br); });
    side(
        s.bottom, [&](double w) { cf.setBottomBorder(w); },
        [&](QTextFrameFormat::BorderStyle st) { cf.setBottomBorderStyle(st); },
        [&](const QBrush& br) { cf.setBottomBorderBrush(br); });
    side(
        s.left, [&](double w) { cf.setLeftBorder(w); },
        [&](QTextFrameFormat::BorderStyle st) { cf.setLeftBorderStyle(st); },
        [&](const QBrush& br) { cf.setLeftBorderBrush(br); });
    side(
        s.right, [&](double w) { cf.setRightBorder(w); },
        [&](QTextFrameFormat::BorderStyle st) { cf.setRightBorderStyle(st); },
        [&](const QBrush& br) { cf.setRightBorderBrush(br); });
    cf.setLeftPadding(2);
    cf.setRightPadding(2);
    switch (s.vAlign) {
    case sheet::VAlign::Top: cf.setVerticalAlignment(QTextCharFormat::AlignTop); break;
    case sheet::VAlign::Bottom: cf.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    default: cf.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    }
    if (s.indent) cf.setLeftPadding(2 + 9.0 * s.indent * kPixelsPerPoint);
    return cf;
}

Qt::Alignment alignment(const sheet::CellStyle& s, const sheet::RangeCell* cell) {
    switch (s.hAlign) {
    case sheet::HAlign::General:
        if (!cell) return Qt::AlignLeft;
        switch (cell->kind) {
        case sheet::CellKind::Number: return Qt::AlignRight;
        case sheet::CellKind::Boolean:
        case sheet::CellKind::Error: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
        }
    case sheet::HAlign::Center:
    case sheet::HAlign::CenterContinuous: return Qt::AlignHCenter;
    case sheet::HAlign::Right: return Qt::AlignRight;
    case sheet::HAlign::Justify:
    case sheet::HAlign::Distributed: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

struct Budget {
    std::uint64_t cellsLeft;
};

void renderTable(QTextCursor& cursor, const sheet::CopiedRange& range, const RenderLimits& limits,
                 Budget& budget, RenderStats& stats) {
    TableWalk walk(range);
    if (!walk.hasContent()) return;
    const std::uint32_t allCols = static_cast<std::uint32_t>(walk.columnWidthsPt().size());
    const std::uint32_t cols = std::min(allCols, std::max<std::uint32_t>(1, limits.columnsPerTable));
    std::uint64_t rowsWanted = std::min<std::uint64_t>(walk.visibleRowCount(), limits.rowsPerTable);
    rowsWanted = std::min<std::uint64_t>(rowsWanted, std::max<std::uint64_t>(1, budget.cellsLeft / cols));
    const std::uint64_t omitted = walk.visibleRowCount() - rowsWanted;
    const int tableRows = static_cast<int>(rowsWanted + (omitted ? 1 : 0));

    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    tf.setAlignment(Qt::AlignLeft);
    QList<QTextLength> widths;
    for (std::uint32_t c = 0; c < cols; ++c)
        widths.append(QTextLength(QTextLength::FixedLength, walk.columnWidthsPt()[c] * kPixelsPerPoint));
    tf.setColumnWidthConstraints(widths);
    QTextTable* table = cursor.insertTable(tableRows, static_cast<int>(cols), tf);

    // One format per style; merged areas are joined once their content is in.
    std::vector<std::optional<QTextTableCellFormat>> formats(range.styles.size());
    const auto formatOf = [&](std::uint32_t style) -> const QTextTableCellFormat& {
        if (style >= formats.size()) style = 0;
        if (formats.empty()) formats.resize(1);
        if (!formats[style])
            formats[style] = cellFormat(range.styles.empty() ? sheet::CellStyle{} : range.styles[style]);
        return *formats[style];
    };
    struct Span {
        int row, col, rows, cols;
    };
    std::vector<Span> spans;
    std::vector<GridCell> cells;
    for (int r = 0; r < static_cast<int>(rowsWanted) && walk.nextRow(cells); ++r) {
        std::uint32_t col = 0;
        for (const GridCell& g : cells) {
            const std::uint32_t at = col;
            col += g.span;
            if (at >= cols) break;
            if (g.vmerge == GridCell::VMerge::Continue) continue;
            const sheet::CellStyle& style = range.styles.empty()
                                                ? sheet::CellStyle{}
                                                : range.styles[g.style < range.styles.size() ? g.style : 0];
            QTextTableCell cell = table->cellAt(r, static_cast<int>(at));
            const QTextTableCellFormat& f = formatOf(g.style);
            cell.setFormat(f);
            QTextCursor cc = cell.firstCursorPosition();
            QTextBlockFormat bf;
            bf.setAlignment(alignment(style, g.cell));
            bf.setNonBreakableLines(!style.wrap);
            cc.setBlockFormat(bf);
            if (g.cell && g.cell->textOffset <= range.textPool.size()) {
                QTextCharFormat text = f;
                if (g.cell->hasTextColor) text.setForeground(rgb(g.cell->textColor));
                cc.insertText(blockText(range.text(*g.cell)), text);
            }
            const int spanCols = static_cast<int>(std::min(g.span, cols - at));
            const int spanRows = g.vmerge == GridCell::VMerge::Restart
                                     ? static_cast<int>(std::min<std::uint64_t>(g.rowSpan, rowsWanted - r))
                                     : 1;
            if (spanCols > 1 || spanRows > 1) spans.push_back({r, static_cast<int>(at), spanRows, spanCols});
        }
    }
    for (const Span& s : spans) table->mergeCells(s.row, s.col, s.rows, s.cols);
    if (omitted) {
        const int last = tableRows - 1;
        table->mergeCells(last, 0, 1, static_cast<int>(cols));
        QTextTableCellFormat nf;
        nf.setBackground(QColor(0xF3, 0xF3, 0xF3));
        nf.setTopBorder(1);
        nf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        nf.setTopBorderBrush(QColor(0x99, 0x99, 0x99));
        table->cellAt(last, 0).setFormat(nf);
        QTextCharFormat note;
        note.setFontItalic(true);
        note.setForeground(QColor(0x55, 0x55, 0x55));
        table->cellAt(last, 0).firstCursorPosition().insertText(
            QString::fromStdString(omittedRowsNote(omitted)), note);
    }
    budget.cellsLeft -= std::min(budget.cellsLeft, rowsWanted * cols);
    stats.renderedRows += rowsWanted;
    stats.omittedRows += omitted;
    stats.omittedColumns += allCols - cols;
    ++stats.tables;
}

} // namespace

std::string omittedRowsNote(std::uint64_t omitted) {
    return "\xE2\x80\xA6 " + std::to_string(omitted) + (omitted == 1 ? " more row" : " more rows") +
           " (saved in full)";
}

RenderStats renderDocument(const Document& document, QTextDocument& out, const RenderLimits& limits) {
    RenderStats stats;
    out.clear();
    out.setUndoRedoEnabled(false);
    QFont base(QStringLiteral("Calibri"));
    base.setFamilies(
        {QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("Liberation Sans")});
    base.setPointSizeF(11);
    out.setDefaultFont(base);
    out.setDocumentMargin(24);

    Budget budget{limits.cellsPerDocument};
    QTextCursor cursor(&out);
    cursor.beginEditBlock();
    bool first = true;
    for (const Block& block : document.blocks()) {
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            if (!first) cursor.insertBlock();
            cursor.insertText(blockText(p->text));
            ++stats.paragraphs;
        } else if (const auto& table = std::get<Table>(block)) {
            renderTable(cursor, *table, limits, budget, stats);
            cursor.movePosition(QTextCursor::End);
            // insertTable leaves an empty block after the table: the next paragraph goes there.
            first = true;
            continue;
        }
        first = false;
    }
    cursor.endEditBlock();
    return stats;
}

} // namespace tablora::doc::window
