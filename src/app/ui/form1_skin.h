#pragma once
// The main window as the skin sees it, and the skin engine of this build.
#include "app/skin.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace tablora::ui {

class Form1;

// The colour a stored colour stands for: a fixed 0x00BBGGRR value, or system colour 15 (button
// face) from the application's palette.
QColor resolveColor(app::OleColor color);

class Form1SkinWindow : public app::SkinnableWindow {
public:
    explicit Form1SkinWindow(Form1* form);
    app::OleColor backColor() const override { return back_; }
    void setBackColor(app::OleColor color) override;
    int controlCount() const override { return static_cast<int>(controls_.size()); }
    app::ControlKind controlKind(int index) const override;
    app::OleColor controlBackColor(int index) const override;
    void setControlBackColor(int index, app::OleColor color) override;
    std::int64_t handle() const override;

private:
    struct Control {
        QPointer<QWidget> widget;
        app::ControlKind kind;
        app::OleColor color;
    };
    QPointer<QWidget> form_;
    app::OleColor back_ = app::kColorWhite;
    std::vector<Control> controls_;
};

// This build has no skin engine: the recolouring is the whole skin. Loading reports failure,
// the option bits are kept, the switches and the window call do nothing.
class NoSkinEngine : public app::SkinEngine {
public:
    bool loadSkin(const std::string&, const std::string&) override { return false; }
    std::int32_t applyOptions() const override { return options_; }
    void setApplyOptions(std::int32_t bits) override { options_ = bits; }
    void setSwitch(int, bool) override {}
    void applyWindow(std::int64_t) override {}

private:
    std::int32_t options_ = 0;
};

} // namespace tablora::ui
