#include "app/ui/splash_form.h"

#include "platform/qt/twips.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace tablora::ui {

using platform::qt::pixelsToTwips;
using platform::qt::twipsToPixels;

SplashForm::SplashForm()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Splash"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->move(0, 0);

    Check1 = new QCheckBox(QString::fromLatin1(kSplashCheckText), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12); // 9 pt
    font.setBold(true);
    Check1->setFont(font);
    Check1->setPalette(white);
    Check1->setAutoFillBackground(true);
    Check1->setGeometry(twipsToPixels(120), 0, twipsToPixels(4215), twipsToPixels(375));

    for (std::size_t i = 0; i < Line.size(); ++i) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        QPalette ink = line->palette();
        ink.setColor(QPalette::Window, palette().color(QPalette::WindowText));
        line->setPalette(ink);
        line->setAutoFillBackground(true);
        line->setGeometry(0, 0, 0, 0);
        Line[i] = line;
    }
}

QtSplashWindow::QtSplashWindow(SplashForm* form)
    : form_(form) {
    QObject::connect(form->Check1, &QCheckBox::clicked, form->Check1, [this](bool ticked) {
        if (onClick_) onClick_(ticked);
    });
}

platform::TwipRect QtSplashWindow::frame() const {
    if (!form_) return {};
    const QRect r = form_->frameGeometry();
    return {pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()), pixelsToTwips(r.height())};
}

void QtSplashWindow::move(int left, int top) {
    if (form_) form_->move(twipsToPixels(left), twipsToPixels(top));
}

void QtSplashWindow::setCaption(const std::string& caption) {
    if (form_) form_->setWindowTitle(QString::fromStdString(caption));
}

std::optional<app::TwipSize> QtSplashWindow::loadPicture(const std::string& path) {
    if (!form_) return std::nullopt;
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QImage image = reader.read(); // Qt refuses pictures beyond its allocation limit
    if (image.isNull()) return std::nullopt;
    const QPixmap picture = QPixmap::fromImage(image);
    form_->Image1->setPixmap(picture);
    form_->Image1->resize(picture.size());
    return app::TwipSize{pixelsToTwips(picture.width()), pixelsToTwips(picture.height())};
}

void QtSplashWindow::setImageRect(const platform::TwipRect& rect) {
    if (form_)
        form_->Image1->setGeometry(twipsToPixels(rect.left), twipsToPixels(rect.top),
                                   twipsToPixels(rect.width), twipsToPixels(rect.height));
}

void QtSplashWindow::setSize(int width, int height) {
    if (form_) form_->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

int QtSplashWindow::checkHeight() const {
    return form_ ? pixelsToTwips(form_->Check1->height()) : 0;
}

void QtSplashWindow::setCheckTop(int top) {
    if (form_) form_->Check1->move(form_->Check1->x(), twipsToPixels(top));
}

void QtSplashWindow::setChecked(bool ticked) {
    if (form_) form_->Check1->setChecked(ticked);
}

void QtSplashWindow::setCheckClickHandler(std::function<void(bool)> handler) {
    onClick_ = std::move(handler);
}

void QtSplashWindow::setLine(int index, int x1, int y1, int x2, int y2) {
    if (!form_ || index < 1 || index > 4) return;
    const int left = twipsToPixels(std::min(x1, x2)), top = twipsToPixels(std::min(y1, y2));
    const int right = twipsToPixels(std::max(x1, x2)), bottom = twipsToPixels(std::max(y1, y2));
    // One pixel wide; the window cuts off what runs past its edge.
    form_->Line[static_cast<std::size_t>(index - 1)]->setGeometry(left, top, std::max(1, right - left),
                                                                  std::max(1, bottom - top));
    form_->Line[static_cast<std::size_t>(index - 1)]->raise();
}

void QtSplashWindow::show() {
    if (!form_) return;
    form_->show();
    form_->raise();
}

void QtSplashWindow::hide() {
    if (form_) form_->hide();
}

} // namespace tablora::ui
