#include "document/window/pdf_pages.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <algorithm>
#include <private/qpdf_p.h>
#include <private/qtextengine_p.h>

namespace tablora::doc::window {

namespace {

// The device behind a page's content stream. Qt keeps it private and does not export the
// stream's writers, so it is reached the one way C++ allows: an explicit instantiation may name
// a private member.
QIODevice* pageDevice(QPdfPage& page);
template <QIODevice* QPdf::ByteStream::*Device> struct PageDevice {
    friend QIODevice* pageDevice(QPdfPage& page) { return page.*Device; }
};
template struct PageDevice<&QPdf::ByteStream::dev>;

const QString kCreator = QStringLiteral("Tablora");

// The PDF string of a text in UTF-16, as the engine writes its document information.
QByteArray pdfString(const QString& text) {
    QByteArray out("(\xFE\xFF");
    for (const QChar c : text)
        for (const char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xFF)}) {
            if (byte == '(' || byte == ')' || byte == '\\') out += '\\';
            out += byte;
        }
    return out + ')';
}

// The engine's output on its way to the file: the producer it names in the document information
// (itself, just after the creator) becomes Tablora, padded to the same length so that every
// offset in the file holds.
class ProducerDevice : public QIODevice {
public:
    explicit ProducerDevice(QIODevice& out)
        : out_(out) {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        static const QByteArray creator = pdfString(kCreator);
        static const QByteArray qt = pdfString(QStringLiteral("Qt " QT_VERSION_STR));
        static const QByteArray ours = creator.leftJustified(qt.size(), ' ');
        const QByteArrayView bytes(data, n);
        if (state_ == Creator && bytes == qt) {
            state_ = Done;
            return out_.write(ours) == n ? n : -1;
        }
        if (state_ == Start && bytes == creator) state_ = Creator;
        return out_.write(data, n);
    }

private:
    QIODevice& out_;
    enum { Start, Creator, Done } state_ = Start;
};

// What a span of text stands for: its characters in UTF-16 big-endian, as a marked-content
// sequence's ActualText.
QByteArray actualText(QStringView text) {
    QByteArray out("/Span <</ActualText <FEFF");
    for (const QChar c : text) out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1);
    return out + ">>> BDC\n";
}

// A right-to-left text in the order its glyphs are set, from the left: readers take a span's
// characters in that order, as they take glyphs, and set right-to-left runs back.
QString visualOrder(QStringView text) {
    QList<uint> ucs4 = text.toUcs4();
    std::reverse(ucs4.begin(), ucs4.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), ucs4.size());
}

} // namespace

// Qt's PDF engine, drawing each word of a text as a marked span (spaces between them unmarked,
// so a reader still finds the words apart and where they are).
class PdfPages::Engine : public QPdfEngine {
public:
    Engine(QIODevice& out, const QString& title)
        : out_(out) {
        QPdfEnginePrivate& d = data();
        d.outDevice = &out_;
        d.title = title;
        d.creator = kCreator;
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        QPdfEnginePrivate& d = data();
        const auto& ti = static_cast<const QTextItemInt&>(item);
        if (!d.hasPen || (d.clipEnabled && d.allClipped)) return;
        // The glyphs of each word are found through the characters' clusters: in the characters'
        // order, as shaping leaves them, counted from the first character's (a text in several
        // fonts comes in parts).
        if (d.stroker.matrix.type() >= QTransform::TxProject || !ti.logClusters || ti.num_chars <= 0 ||
            !std::is_sorted(ti.logClusters, ti.logClusters + ti.num_chars) ||
            ti.logClusters[ti.num_chars - 1] - ti.logClusters[0] >= ti.glyphs.numGlyphs)
            return QPdfEngine::drawTextItem(p, item);
        const auto cluster = [&](int c) { return ti.logClusters[c] - ti.logClusters[0]; };
        if (mapsBack(ti, cluster)) return QPdfEngine::drawTextItem(p, item);
        const bool rtl = ti.flags & QTextItem::RightToLeft;
        const QStringView text(ti.chars, ti.num_chars);
        QFixed total, done;
        for (int g = 0; g < ti.glyphs.numGlyphs; ++g) total += ti.glyphs.effectiveAdvance(g);
        // Each run of letters or of spaces on its own, with the glyphs of its characters' clusters,
        // from where the glyphs set before it end (to its right when right to left).
        for (int from = 0; from < text.size();) {
            const bool space = text[from].isSpace();
            int to = from + 1;
            while (to < text.size() && text[to].isSpace() == space) ++to;
            const int first = cluster(from);
            const int end = to < text.size() ? cluster(to) : ti.glyphs.numGlyphs;
            QFixed width;
            for (int g = first; g < end; ++g) width += ti.glyphs.effectiveAdvance(g);
            const QFixed x = rtl ? total - done - width : done;
            done += width;
            const QStringView part = text.mid(from, to - from);
            if (first < end)
                drawRun(QPointF(p.x() + x.toReal(), p.y()), ti, first, end - first, part,
                        space ? QString()
                        : rtl ? visualOrder(part)
                              : part.toString());
            from = to;
        }
    }

private:
    // Whether the glyphs lead back to the text without a mark: printable ASCII, each character
    // its font's own glyph. (No other character has a lower code, which the engine's map from
    // glyphs back to characters would take instead.)
    template <class Cluster> static bool mapsBack(const QTextItemInt& ti, Cluster cluster) {
        if (ti.glyphs.numGlyphs != ti.num_chars) return false;
        for (int i = 0; i < ti.num_chars; ++i) {
            const char16_t c = ti.chars[i].unicode();
            if (c < 0x20 || c > 0x7E || cluster(i) != i ||
                ti.glyphs.glyphs[i] != ti.fontEngine->glyphIndex(c))
                return false;
        }
        return true;
    }

    QPdfEnginePrivate& data() { return *static_cast<QPdfEnginePrivate*>(d_ptr.data()); }

    // Draws `count` glyphs of a text from `first`, standing for `chars`, as Qt's engine draws text:
    // marked with `actual` (unless empty) inside the text's graphics state, so a reader puts the
    // characters where the glyphs are, in their font. Right-to-left glyphs are set from the left,
    // so that the marked span starts at its first glyph on the left.
    void drawRun(const QPointF& p, const QTextItemInt& ti, int first, int count, QStringView chars,
                 const QString& actual) {
        QTextItemInt run(ti);
        run.chars = chars.data();
        run.num_chars = static_cast<int>(chars.size());
        run.logClusters = nullptr;
        run.glyphs = ti.glyphs.mid(first, count);
        QVarLengthGlyphLayoutArray leftToRight(ti.flags & QTextItem::RightToLeft ? count : 0);
        if (ti.flags & QTextItem::RightToLeft) {
            for (int k = 0, g = first + count - 1; k < count; ++k, --g) {
                leftToRight.offsets[k] = ti.glyphs.offsets[g];
                leftToRight.glyphs[k] = ti.glyphs.glyphs[g];
                leftToRight.advances[k] = ti.glyphs.advances[g];
                leftToRight.justifications[k] = ti.glyphs.justifications[g];
                leftToRight.attributes[k] = ti.glyphs.attributes[g];
            }
            run.glyphs = leftToRight;
            run.flags &= ~QTextItem::RenderFlags(QTextItem::RightToLeft);
        }
        QPdfEnginePrivate& d = data();
        const auto write = [&](const QByteArray& bytes) { pageDevice(*d.currentPage)->write(bytes); };
        write("q\n");
        if (d.needsTransform) {
            const QTransform& m = d.stroker.matrix;
            QByteArray cm;
            for (const qreal v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
                cm += QByteArray::number(v, 'f', 4) + ' ';
            write(cm + "cm\n");
        }
        const QBrush brush = d.brush;
        d.brush = d.pen.brush();
        d.hasPen = false;
        setBrush();
        if (!actual.isEmpty()) write(actualText(actual));
        d.drawTextItem(p, run);
        if (!actual.isEmpty()) write("EMC\n");
        write("Q\n");
        d.hasPen = true;
        d.brush = brush;
    }

    ProducerDevice out_;
};

PdfPages::PdfPages(QIODevice& out, QSizeF sizePt, const QString& title)
    : engine_(std::make_unique<Engine>(out, title)) {
    engine_->setResolution(72);
    engine_->setPageLayout(
        QPageLayout(QPageSize(sizePt, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

PdfPages::~PdfPages() = default;

QPaintEngine* PdfPages::paintEngine() const {
    return engine_.get();
}

void PdfPages::newPage() {
    engine_->newPage();
}

int PdfPages::metric(PaintDeviceMetric metric) const {
    return engine_->metric(metric);
}

} // namespace tablora::doc::window
