#pragma once
#include <QPixmap>
#include <QPushButton>

namespace tablora::ui {

// A push button that shows its picture centred above its (wrapped) text.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QString& text, const QPixmap& picture, QWidget* parent = nullptr);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

} // namespace tablora::ui
