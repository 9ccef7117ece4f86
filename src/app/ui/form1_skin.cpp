#include "app/ui/form1_skin.h"

#include "app/ui/form1.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace tablora::ui {

QColor resolveColor(app::OleColor color) {
    if (color & app::kSystemColorFlag) {
        // Only the button face is in use; other system colours fall back to the window colour.
        return (color & 0xffu) == 15u ? QApplication::palette().color(QPalette::Button)
                                      : QApplication::palette().color(QPalette::Window);
    }
    return QColor(static_cast<int>(color & 0xffu), static_cast<int>((color >> 8) & 0xffu),
                  static_cast<int>((color >> 16) & 0xffu));
}

namespace {
void paint(QWidget* w, app::OleColor color) {
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, resolveColor(color));
    w->setPalette(p);
}
} // namespace

Form1SkinWindow::Form1SkinWindow(Form1* form)
    : form_(form) {
    using K = app::ControlKind;
    auto add = [&](QWidget* w, K kind, app::OleColor color) { controls_.push_back({w, kind, color}); };
    add(form->ListView1, K::ListView, app::kColorWhite);
    add(form->Frame1, K::Frame, app::kColorWhite);
    for (QWidget* option : {form->Option1, form->Option2, form->Option3, form->Option4})
        add(option, K::OptionButton, app::kColorWhite);
    add(form->Text1, K::TextBox, app::kColorWhite);
    for (QWidget* button : {form->PushButton1, form->PushButton2, form->PushButton3, form->PushButton4,
                            form->PushButton5, form->PushButton6, form->PushButton7})
        add(button, K::PushButton, app::kSystemColorFlag | 15u);
    add(form->ProgressBar1, K::ProgressBar, app::kSystemColorFlag | 15u);
}

void Form1SkinWindow::setBackColor(app::OleColor color) {
    back_ = color;
    paint(form_, color);
}

app::ControlKind Form1SkinWindow::controlKind(int index) const {
    return index >= 0 && index < controlCount() ? controls_[static_cast<std::size_t>(index)].kind
                                                : app::ControlKind::Other;
}

app::OleColor Form1SkinWindow::controlBackColor(int index) const {
    return index >= 0 && index < controlCount() ? controls_[static_cast<std::size_t>(index)].color : 0;
}

void Form1SkinWindow::setControlBackColor(int index, app::OleColor color) {
    if (index < 0 || index >= controlCount()) return;
    Control& c = controls_[static_cast<std::size_t>(index)];
    c.color = color;
    paint(c.widget, color);
}

std::int64_t Form1SkinWindow::handle() const {
    return form_ ? static_cast<std::int64_t>(form_->winId()) : 0;
}

} // namespace tablora::ui
