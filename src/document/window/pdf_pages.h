#pragma once
// Pages of a PDF to paint on, written by Qt's PDF engine with each drawn word beyond plain ASCII
// marked with the characters it stands for (ActualText): a reader takes the word's characters
// from there rather than from its glyphs, which do not always lead back to them (an ideograph
// whose glyph a radical shares, Arabic letters in their joined forms, Devanagari conjuncts).
// Needs a QGuiApplication.
#include <QPaintDevice>
#include <QSizeF>
#include <QString>
#include <memory>

class QIODevice;

namespace tablora::doc::window {

class PdfPages : public QPaintDevice {
public:
    // Pages of `sizePt` written to `out` (which must outlive the pages), one painter unit a
    // point; the document's title is `title`, its producer and creator Tablora.
    PdfPages(QIODevice& out, QSizeF sizePt, const QString& title);
    ~PdfPages() override;
    QPaintEngine* paintEngine() const override;
    // Ends the page being painted and starts the next.
    void newPage();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace tablora::doc::window
