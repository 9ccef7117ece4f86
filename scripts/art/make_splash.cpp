// Draws the splash picture resources/Splash/tablora-splash.png: the product name beside a stack
// of spreadsheets flowing into one document page with a table. Run through make-splash.sh.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

void sheet(QPainter& p, QRectF r, QColor accent) {
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(r.translated(3, 4), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xB8, 0xC7, 0xD6), 1));
    p.drawRoundedRect(r, 4, 4);
    // Column header strip and grid.
    QRectF head(r.left() + 6, r.top() + 8, r.width() - 12, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(head);
    p.setPen(QPen(QColor(0xD0, 0xD8, 0xE0), 1));
    for (int i = 1; i <= 5; ++i) {
        const double y = head.bottom() + i * 9;
        p.drawLine(QPointF(head.left(), y), QPointF(head.right(), y));
    }
    for (int i = 1; i < 3; ++i) {
        const double x = head.left() + i * head.width() / 3;
        p.drawLine(QPointF(x, head.top()), QPointF(x, head.bottom() + 45));
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_splash OUTPUT.png\n");
        return 2;
    }
    const int w = 480, h = 300;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(0x12, 0x3A, 0x63));
    bg.setColorAt(0.6, QColor(0x1F, 0x5A, 0x96));
    bg.setColorAt(1, QColor(0x2E, 0x86, 0xC1));
    p.fillRect(img.rect(), bg);

    // Soft circles for depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QPointF(420, 40), 150, 150);
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QPointF(60, 280), 120, 120);

    // Three workbooks, fanned, on the left of the motif.
    const QColor accents[] = {QColor(0x21, 0x73, 0x46), QColor(0x2B, 0x9E, 0x5F), QColor(0x5C, 0xB8, 0x7E)};
    for (int i = 0; i < 3; ++i) sheet(p, QRectF(250 + i * 14, 62 + i * 16, 70, 78), accents[i]);

    // The arrow into the document.
    QPainterPath arrow;
    arrow.moveTo(342, 150);
    arrow.cubicTo(362, 150, 364, 130, 380, 128);
    p.setPen(QPen(QColor(0xFF, 0xD1, 0x66), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPolygonF head;
    head << QPointF(378, 119) << QPointF(392, 127) << QPointF(379, 136);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD1, 0x66));
    p.drawPolygon(head);

    // The document page with a folded corner, a title, text lines and a table.
    QRectF page(392, 44, 68, 92);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRect(page.translated(3, 4));
    QPainterPath sheetPath;
    sheetPath.moveTo(page.topLeft());
    sheetPath.lineTo(page.right() - 14, page.top());
    sheetPath.lineTo(page.right(), page.top() + 14);
    sheetPath.lineTo(page.bottomRight());
    sheetPath.lineTo(page.bottomLeft());
    sheetPath.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(sheetPath);
    p.setBrush(QColor(0xD6, 0xE4, 0xF0));
    QPolygonF fold;
    fold << QPointF(page.right() - 14, page.top()) << QPointF(page.right() - 14, page.top() + 14)
         << QPointF(page.right(), page.top() + 14);
    p.drawPolygon(fold);
    p.setBrush(QColor(0x1F, 0x5A, 0x96));
    p.drawRect(QRectF(page.left() + 7, page.top() + 9, 34, 5));
    p.setBrush(QColor(0xB0, 0xBE, 0xCC));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(page.left() + 7, page.top() + 20 + i * 6, 52 - i * 9, 2.5));
    QRectF table(page.left() + 7, page.top() + 42, 54, 40);
    p.setBrush(QColor(0x1F, 0x5A, 0x96));
    p.drawRect(QRectF(table.left(), table.top(), table.width(), 8));
    p.setBrush(QColor(0xEA, 0xF1, 0xF8));
    p.drawRect(QRectF(table.left(), table.top() + 16, table.width(), 8));
    p.drawRect(QRectF(table.left(), table.top() + 32, table.width(), 8));
    p.setPen(QPen(QColor(0x9D, 0xB3, 0xC8), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(table);
    for (int i = 1; i < 5; ++i)
        p.drawLine(QPointF(table.left(), table.top() + i * 8), QPointF(table.right(), table.top() + i * 8));
    for (int i = 1; i < 3; ++i)
        p.drawLine(QPointF(table.left() + i * 18, table.top()),
                   QPointF(table.left() + i * 18, table.bottom()));

    // Name and tagline.
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(56);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(name);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(QPointF(30 + 2, 128 + 3), QStringLiteral("Tablora"));
    p.setPen(Qt::white);
    p.drawText(QPointF(30, 128), QStringLiteral("Tablora"));
    p.setBrush(QColor(0xFF, 0xD1, 0x66));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(32, 142, 64, 4), 2, 2);

    QFont tag(QStringLiteral("Liberation Sans"));
    tag.setPixelSize(17);
    p.setFont(tag);
    p.setPen(QColor(0xE3, 0xEE, 0xF8));
    p.drawText(QPointF(32, 174), QStringLiteral("Many workbooks."));
    p.drawText(QPointF(32, 196), QStringLiteral("One document."));

    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(QColor(0xB9, 0xD0, 0xE6));
    p.drawText(QPointF(32, 252),
               QStringLiteral("Spreadsheet tables gathered into one word-processor document"));

    // A light strip along the bottom edge, under the check box.
    p.fillRect(QRectF(0, h - 8, w, 8), QColor(0xF4, 0xF7, 0xFA));
    p.end();
    return img.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
