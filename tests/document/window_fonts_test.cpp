// Text of every script a workbook may hold renders with real glyphs: Qt's font fallback, through
// fontconfig, finds an installed font for each character, whatever font the cell asks for.
#include "document/window/qt_text_measure.h"
#include "window_qt_app.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace tablora::doc::window {
namespace {

using test::qtApp;

struct Script {
    const char* name;
    const char* text;
};

const Script kScripts[] = {
    {"Japanese", "東京都 大阪市 札幌"}, {"Chinese", "北京 上海 广州"}, {"Korean", "서울 부산"},
    {"Arabic", "مرحبا بالعالم"},        {"Hebrew", "שלום עולם"},       {"Cyrillic", "Привет, мир"},
    {"Greek", "Καλημέρα κόσμε"},        {"Thai", "สวัสดีชาวโลก"},        {"Devanagari", "नमस्ते दुनिया"},
};

// The characters of `text` that none of the fonts Qt picked to show it covers, and whether a
// missing-glyph box is among the glyphs.
struct Coverage {
    QStringList uncovered;
    int boxes = 0;
};

Coverage coverage(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // Drawn once, as the window draws its text.
    QImage image(800, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();

    Coverage out;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs)
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0) ++out.boxes;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || QChar::isPunct(c)) continue;
        bool covered = false;
        for (const QGlyphRun& run : runs) covered = covered || run.rawFont().supportsCharacter(c);
        if (!covered) out.uncovered << QString::fromUcs4(&c, 1);
    }
    return out;
}

class WindowFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // As the program sets it up.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    }
};

TEST_F(WindowFontsTest, EveryScriptHasGlyphsWhateverFontTheCellAsksFor) {
    for (const char* family : {"Calibri", "Arial", "Times New Roman", "MS Gothic", ""}) {
        for (const Script& s : kScripts) {
            SCOPED_TRACE(std::string(family) + ", " + s.name);
            sheet::Font font;
            font.name = family;
            font.bold = s.name[0] == 'A'; // a bold face too
            // The font the pages are painted with.
            const Coverage c = coverage(QString::fromUtf8(s.text), qtFont(font));
            EXPECT_TRUE(c.uncovered.isEmpty()) << "no font shows " << c.uncovered.join(' ').toStdString();
            EXPECT_EQ(c.boxes, 0) << "missing-glyph boxes";
        }
    }
}

} // namespace
} // namespace tablora::doc::window
