#pragma once
// The skin engine `SkinFramework1` on Qt, and the main window's controls as the skin sees them.
// A skin file is a Qt style sheet; the engine applies it to the window it is asked to skin.
#include "app/skin.h"

#include <QColor>
#include <QString>
#include <vector>

class QWidget;

namespace tablora::app::ui {

// The colour a stored colour stands for now (system colours follow the application palette).
QColor resolveOleColor(OleColor color);

class SkinEngineQt : public SkinEngine {
public:
    // Skin files larger than this are not used.
    static constexpr qint64 kMaxSkinBytes = 1 << 20;

    bool loadSkin(const std::string& path, const std::string& iniName) override;
    std::int32_t applyOptions() const override { return options_; }
    void setApplyOptions(std::int32_t bits) override { options_ = bits; }
    void setSwitch(int dispatchId, bool on) override;
    void applyWindow(std::int64_t handle) override;

    bool loaded() const { return !styleSheet_.isEmpty(); }
    const QString& styleSheet() const { return styleSheet_; }
    bool switchOn(int dispatchId) const;

    // Whether a text can serve as a skin: printable text with balanced blocks and comments.
    static bool usableStyleSheet(const QString& text);

private:
    QString styleSheet_;
    std::int32_t options_ = 0;
    std::vector<int> switchesOn_;
};

// A top-level widget and its controls. Controls are the widgets inside it, looked for through
// plain containers and frames (group boxes); the insides of lists, text boxes and other compound
// controls are not controls of their own.
class SkinnableWidget : public SkinnableWindow {
public:
    explicit SkinnableWidget(QWidget* window);

    OleColor backColor() const override;
    void setBackColor(OleColor color) override;
    int controlCount() const override { return static_cast<int>(controls_.size()); }
    ControlKind controlKind(int index) const override;
    OleColor controlBackColor(int index) const override;
    void setControlBackColor(int index, OleColor color) override;
    std::int64_t handle() const override;

    QWidget* control(int index) const { return controls_.at(index); }
    static ControlKind kindOf(const QWidget* widget);
    static OleColor colorOf(const QWidget* widget);
    static void paint(QWidget* widget, OleColor color);

private:
    QWidget* window_;
    std::vector<QWidget*> controls_;
};

} // namespace tablora::app::ui
