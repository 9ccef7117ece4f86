#include "app/ui/picture_button.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace tablora::ui {

PictureButton::PictureButton(const QString& text, const QPixmap& picture, QWidget* parent)
    : QPushButton(text, parent)
    , picture_(picture) {}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    constexpr int gap = 4, margin = 3;
    const QRect textArea(margin, 0, width() - 2 * margin, height());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect textSize = fontMetrics().boundingRect(textArea, flags, text());
    const QSize pic = picture_.isNull() ? QSize(0, 0) : picture_.deviceIndependentSize().toSize();
    const int total = pic.height() + gap + textSize.height();
    int top = (height() - total) / 2;
    const int shift = isDown() ? 1 : 0;
    if (!pic.isEmpty())
        p.drawPixmap(QRect(QPoint((width() - pic.width()) / 2 + shift, top + shift), pic), picture_);
    top += pic.height() + gap;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(margin + shift, top + shift, width() - 2 * margin, textSize.height()), flags, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace tablora::ui
