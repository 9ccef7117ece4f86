#include "app/ui/splash_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace tablora::app::ui {

namespace {
constexpr int px(int twips) {
    return twips / SplashWindowQt::kTwipsPerPixel;
}
constexpr int twips(int pixels) {
    return pixels * SplashWindowQt::kTwipsPerPixel;
}
} // namespace

SplashWindowQt::SplashWindowQt(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , image_(new QLabel(this))
    , check_(new QCheckBox(QStringLiteral("Hide this at next startup"), this)) {
    setObjectName(QStringLiteral("Splash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    image_->setObjectName(QStringLiteral("Image1"));
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image_->setScaledContents(false);

    check_->setObjectName(QStringLiteral("Check1"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    check_->setFont(font);
    check_->setPalette(white);
    check_->setAutoFillBackground(true);
    check_->setGeometry(px(kCheckLeft), 0, px(kCheckWidth), px(kCheckHeight));
    connect(check_, &QCheckBox::clicked, this, [this](bool ticked) {
        if (clickHandler_) clickHandler_(ticked);
    });

    for (int i = 0; i < 4; ++i) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        QPalette p = line->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::WindowText));
        line->setPalette(p);
        line->setAutoFillBackground(true);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines_[i] = line;
    }
}

platform::TwipRect SplashWindowQt::frame() const {
    const QRect r = frameGeometry();
    return {twips(r.x()), twips(r.y()), twips(r.width()), twips(r.height())};
}

void SplashWindowQt::move(int left, int top) {
    QWidget::move(px(left), px(top));
}

void SplashWindowQt::setCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::optional<TwipSize> SplashWindowQt::loadPicture(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QImage picture = reader.read(); // Qt's allocation limit guards against hostile sizes
    if (picture.isNull()) {
        image_->clear();
        return std::nullopt;
    }
    image_->setPixmap(QPixmap::fromImage(picture));
    image_->resize(picture.size());
    return TwipSize{twips(picture.width()), twips(picture.height())};
}

void SplashWindowQt::setImageRect(const platform::TwipRect& r) {
    image_->setGeometry(px(r.left), px(r.top), px(r.width), px(r.height));
}

void SplashWindowQt::setSize(int width, int height) {
    setFixedSize(px(width), px(height));
}

void SplashWindowQt::setCheckTop(int top) {
    check_->move(check_->x(), px(top));
}

void SplashWindowQt::setChecked(bool ticked) {
    check_->setChecked(ticked);
}

void SplashWindowQt::setCheckClickHandler(std::function<void(bool)> handler) {
    clickHandler_ = std::move(handler);
}

void SplashWindowQt::setLine(int index, int x1, int y1, int x2, int y2) {
    lineTwips_.at(index - 1) = {x1, y1, x2, y2};
    placeLines();
}

void SplashWindowQt::placeLines() {
    // One pixel wide, cut off at the window's edge.
    for (int i = 0; i < 4; ++i) {
        const TwipLine& l = lineTwips_[i];
        QRect r(QPoint(px(std::min(l.x1, l.x2)), px(std::min(l.y1, l.y2))),
                QPoint(px(std::max(l.x1, l.x2)), px(std::max(l.y1, l.y2))));
        r = r.intersected(rect());
        lines_[i]->setGeometry(r);
        lines_[i]->setVisible(!r.isEmpty());
        lines_[i]->raise();
    }
}

void SplashWindowQt::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLines();
}

void SplashWindowQt::show() {
    QWidget::show();
    raise();
}

void SplashWindowQt::hide() {
    QWidget::hide();
}

} // namespace tablora::app::ui
