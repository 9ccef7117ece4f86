#include "platform/qt/html_reader_qt.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <map>
#include <stdexcept>
#include <tuple>

namespace tablora::platform::qt {

namespace {

sheet::Rgb toRgb(const QColor& c) {
    return static_cast<sheet::Rgb>(c.red()) << 16 | static_cast<sheet::Rgb>(c.green()) << 8 |
           static_cast<sheet::Rgb>(c.blue());
}

// The text of a block, line separators as line feeds.
std::string blockText(const QTextBlock& block) {
    QString t = block.text();
    t.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    t.replace(QChar::Nbsp, u' ');
    return t.toStdString();
}

// The first fragment's character format of a cell (or of the cell itself when it is empty).
QTextCharFormat firstFormat(const QTextTableCell& cell) {
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        for (auto f = b.begin(); b.isValid() && !f.atEnd(); ++f)
            if (f.fragment().isValid() && f.fragment().length() > 0) return f.fragment().charFormat();
    }
    return cell.format();
}

sheet::Font fontOf(const QTextCharFormat& f, const QFont& base) {
    sheet::Font font;
    const QStringList families = f.fontFamilies().toStringList();
    font.name = (!families.isEmpty() ? families.front() : base.family()).toStdString();
    const double size = f.fontPointSize();
    font.sizePt = size > 0 ? size : (base.pointSizeF() > 0 ? base.pointSizeF() : 11.0);
    font.bold = f.fontWeight() >= QFont::DemiBold;
    font.italic = f.fontItalic();
    font.strike = f.fontStrikeOut();
    font.underline = f.fontUnderline() ? sheet::Underline::Single : sheet::Underline::None;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        font.color = toRgb(f.foreground().color());
    return font;
}

class StyleTable {
public:
    explicit StyleTable(sheet::CopiedRange& range)
        : range_(range) {}
    std::uint32_t index(const sheet::CellStyle& s) {
        const auto key = std::make_tuple(s.font.name, s.font.sizePt, s.font.bold, s.font.italic,
                                         s.font.strike, s.font.underline, s.font.color.value_or(0x1000000),
                                         s.fill.value_or(0x1000000), s.hAlign, s.vAlign);
        auto [it, added] = known_.try_emplace(key, static_cast<std::uint32_t>(range_.styles.size()));
        if (added) range_.styles.push_back(s);
        return it->second;
    }

private:
    using Key = std::tuple<std::string, double, bool, bool, bool, sheet::Underline, std::uint32_t,
                           std::uint32_t, sheet::HAlign, sheet::VAlign>;
    sheet::CopiedRange& range_;
    std::map<Key, std::uint32_t> known_;
};

std::shared_ptr<const sheet::CopiedRange> readTable(QTextTable& table, const QFont& base) {
    auto range = std::make_shared<sheet::CopiedRange>();
    const int rows = table.rows(), cols = table.columns();
    if (rows <= 0 || cols <= 0) return nullptr;
    if (static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) > QtHtmlReader::kMaxTableCells)
        throw std::runtime_error("The HTML table is too large.");
    range->rows = static_cast<std::uint32_t>(rows);
    range->cols = static_cast<std::uint32_t>(cols);
    range->sheetName = "Sheet1";
    range->styles = {sheet::CellStyle{}};
    StyleTable styles(*range);

    // Column widths the HTML fixes, in points (Qt keeps pixels at 96 per inch).
    const QList<QTextLength> widths = table.format().columnWidthConstraints();
    if (widths.size() == cols) {
        bool any = false;
        std::vector<double> pts;
        for (const QTextLength& w : widths) {
            const bool fixed = w.type() == QTextLength::FixedLength && w.rawValue() > 0;
            pts.push_back(fixed ? w.rawValue() * 0.75 : 48.0);
            any = any || fixed;
        }
        if (any) range->colWidthsPt = std::move(pts);
    }

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c) continue; // inside a merge
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                range->merges.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                                         static_cast<std::uint32_t>(r + cell.rowSpan() - 1),
                                         static_cast<std::uint32_t>(c + cell.columnSpan() - 1)});
            std::string text;
            bool firstBlock = true;
            Qt::Alignment align;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock b = it.currentBlock();
                if (!b.isValid()) continue; // a nested frame's blocks are visited through it
                if (firstBlock) align = b.blockFormat().alignment();
                if (!firstBlock) text += '\n';
                text += blockText(b);
                firstBlock = false;
            }
            sheet::CellStyle style;
            style.font = fontOf(firstFormat(cell), base);
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                style.fill = toRgb(cf.background().color());
            if (align & Qt::AlignHCenter)
                style.hAlign = sheet::HAlign::Center;
            else if (align & Qt::AlignRight)
                style.hAlign = sheet::HAlign::Right;
            else if (align & Qt::AlignJustify)
                style.hAlign = sheet::HAlign::Justify;
            switch (cf.verticalAlignment()) {
            case QTextCharFormat::AlignTop: style.vAlign = sheet::VAlign::Top; break;
            case QTextCharFormat::AlignMiddle: style.vAlign = sheet::VAlign::Center; break;
            default: break;
            }
            const std::uint32_t s = styles.index(style);
            if (text.empty() && s == 0) continue;
            range->addCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), text, s,
                           text.empty() ? sheet::CellKind::Empty : sheet::CellKind::Text);
        }
    }
    return range;
}

void readFrame(QTextFrame& frame, const QFont& base, std::vector<doc::Block>& out) {
    for (auto it = frame.begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child)) {
                if (auto range = readTable(*table, base)) out.emplace_back(doc::Table(std::move(range)));
            } else {
                readFrame(*child, base, out);
            }
        } else if (const QTextBlock b = it.currentBlock(); b.isValid()) {
            out.emplace_back(doc::Paragraph{blockText(b)});
        }
    }
}

} // namespace

std::vector<doc::Block> QtHtmlReader::read(const std::string& html) {
    if (html.size() > kMaxHtmlBytes) throw std::runtime_error("The HTML is too large to paste.");
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    std::vector<doc::Block> read;
    readFrame(*document.rootFrame(), document.defaultFont(), read);
    // Qt keeps an empty block at each side of a table (and at the start and end): those are no
    // paragraphs of the content.
    std::vector<doc::Block> blocks;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto* p = std::get_if<doc::Paragraph>(&read[i]);
        const bool structural =
            p && p->text.empty() &&
            (i == 0 || i + 1 == read.size() || doc::isTable(read[i - 1]) || doc::isTable(read[i + 1]));
        if (!structural) blocks.push_back(std::move(read[i]));
    }
    return blocks;
}

} // namespace tablora::platform::qt
