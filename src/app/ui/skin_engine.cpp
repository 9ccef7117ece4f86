#include "app/ui/skin_engine.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTextEdit>
#include <QVariant>
#include <algorithm>

namespace tablora::app::ui {

namespace {
// The property that keeps a widget's stored colour (a system colour stays a reference).
constexpr const char* kBackColorProperty = "tabloraBackColor";

// System colour table entries the program may meet, by index.
QPalette::ColorRole systemRole(unsigned index) {
    switch (index) {
    case 5: return QPalette::Base;       // window background
    case 8: return QPalette::Text;       // window text
    case 13: return QPalette::Highlight; // selection
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;     // button face
    case 18: return QPalette::ButtonText; // button text
    default: return QPalette::Window;
    }
}
} // namespace

QColor resolveOleColor(OleColor color) {
    if (color & kSystemColorFlag) return QApplication::palette().color(systemRole(color & 0xFFu));
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

bool SkinEngineQt::usableStyleSheet(const QString& text) {
    if (text.trimmed().isEmpty()) return false;
    int depth = 0;
    bool inComment = false;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull() || (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t'))
            return false;
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (inComment) {
            if (c == u'*' && next == u'/') {
                inComment = false;
                ++i;
            }
        } else if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'/' && next == u'*') {
            inComment = true;
            ++i;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'{') {
            if (++depth > 1) return false; // style sheets have no nested blocks
        } else if (c == u'}') {
            if (--depth < 0) return false;
        }
    }
    return depth == 0 && !inComment && quote.isNull();
}

bool SkinEngineQt::loadSkin(const std::string& path, const std::string& /*iniName*/) {
    styleSheet_.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinBytes) return false;
    const QByteArray bytes = file.read(kMaxSkinBytes + 1);
    if (bytes.size() > kMaxSkinBytes) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError() || !usableStyleSheet(text)) return false;
    styleSheet_ = text;
    return true;
}

void SkinEngineQt::setSwitch(int dispatchId, bool on) {
    std::erase(switchesOn_, dispatchId);
    if (on) switchesOn_.push_back(dispatchId);
}

bool SkinEngineQt::switchOn(int dispatchId) const {
    return std::find(switchesOn_.begin(), switchesOn_.end(), dispatchId) != switchesOn_.end();
}

void SkinEngineQt::applyWindow(std::int64_t handle) {
    if (styleSheet_.isEmpty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && static_cast<std::int64_t>(w->internalWinId()) == handle) {
            w->setStyleSheet(styleSheet_);
            // A style sheet puts back the palettes widgets had when they were first styled:
            // colours the window set before keep their place.
            for (QWidget* child : w->findChildren<QWidget*>()) {
                const QVariant stored = child->property(kBackColorProperty);
                if (stored.isValid()) SkinnableWidget::paint(child, stored.value<OleColor>());
            }
            return;
        }
    }
}

SkinnableWidget::SkinnableWidget(QWidget* window)
    : window_(window) {
    // Controls in creation order, looking inside containers only.
    std::vector<QWidget*> pending{window};
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        pending = {main->centralWidget()};
    for (std::size_t at = 0; at < pending.size(); ++at) {
        for (QObject* child : pending[at]->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow()) continue;
            const bool container =
                w->metaObject() == &QWidget::staticMetaObject || w->metaObject() == &QFrame::staticMetaObject;
            if (!container) controls_.push_back(w);
            if (container || qobject_cast<QGroupBox*>(w)) pending.push_back(w);
        }
    }
}

ControlKind SkinnableWidget::kindOf(const QWidget* w) {
    if (qobject_cast<const QRadioButton*>(w)) return ControlKind::OptionButton;
    if (qobject_cast<const QCheckBox*>(w)) return ControlKind::CheckBox;
    if (qobject_cast<const QGroupBox*>(w)) return ControlKind::Frame;
    if (qobject_cast<const QLabel*>(w)) return ControlKind::Label;
    if (qobject_cast<const QAbstractItemView*>(w)) return ControlKind::ListView;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QComboBox*>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QAbstractButton*>(w)) return ControlKind::PushButton;
    if (qobject_cast<const QProgressBar*>(w)) return ControlKind::ProgressBar;
    return ControlKind::Other;
}

OleColor SkinnableWidget::colorOf(const QWidget* w) {
    const QVariant stored = w->property(kBackColorProperty);
    if (stored.isValid()) return stored.value<OleColor>();
    const QColor c = w->palette().color(w->backgroundRole());
    return static_cast<OleColor>(c.red()) | static_cast<OleColor>(c.green()) << 8 |
           static_cast<OleColor>(c.blue()) << 16;
}

void SkinnableWidget::paint(QWidget* w, OleColor color) {
    w->setProperty(kBackColorProperty, QVariant::fromValue(color));
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), resolveOleColor(color));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

OleColor SkinnableWidget::backColor() const {
    return colorOf(window_);
}
void SkinnableWidget::setBackColor(OleColor color) {
    paint(window_, color);
}
ControlKind SkinnableWidget::controlKind(int index) const {
    return kindOf(controls_.at(index));
}
OleColor SkinnableWidget::controlBackColor(int index) const {
    return colorOf(controls_.at(index));
}
void SkinnableWidget::setControlBackColor(int index, OleColor color) {
    paint(controls_.at(index), color);
}
std::int64_t SkinnableWidget::handle() const {
    return static_cast<std::int64_t>(window_->winId());
}

} // namespace tablora::app::ui
