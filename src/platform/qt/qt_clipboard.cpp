#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <stdexcept>

namespace tablora::platform::qt {

ContentMimeData::ContentMimeData(std::shared_ptr<const ClipboardContent> content)
    : content_(std::move(content)) {
    if (content_)
        for (const auto& f : content_->formats()) formats_ << QString::fromStdString(f);
}

QStringList ContentMimeData::formats() const {
    return formats_;
}

bool ContentMimeData::hasFormat(const QString& mimeType) const {
    return formats_.contains(mimeType);
}

QVariant ContentMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!content_ || !formats_.contains(mimeType)) return {};
    // Another program asks through the event loop, which must see no exception: a format that
    // cannot be produced (a text too large, say) is offered empty, and the reason goes to stderr.
    std::string bytes;
    try {
        bytes = content_->data(mimeType.toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tablora: the clipboard's %s could not be produced: %s\n",
                     mimeType.toStdString().c_str(), e.what());
        return {};
    } catch (...) {
        std::fprintf(stderr, "Tablora: the clipboard's %s could not be produced.\n",
                     mimeType.toStdString().c_str());
        return {};
    }
    if (type.id() == QMetaType::QString)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {
QClipboard* systemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("The clipboard could not be opened");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("The clipboard could not be opened");
    return clipboard;
}
} // namespace

void QtClipboard::setContent(std::shared_ptr<const ClipboardContent> content) {
    systemClipboard()->setMimeData(new ContentMimeData(std::move(content)));
}

std::shared_ptr<const ClipboardContent> QtClipboard::content() {
    const QMimeData* data = systemClipboard()->mimeData();
    auto out = std::make_shared<StaticClipboardContent>();
    if (!data) return out;
    if (const auto* ours = dynamic_cast<const ContentMimeData*>(data); ours && ours->content())
        return ours->content();
    if (data->hasText()) out->add(mime::kText, data->text().toStdString());
    if (data->hasHtml()) out->add(mime::kHtml, data->html().toStdString());
    const QString range = QString::fromLatin1(mime::kRange);
    if (data->hasFormat(range)) {
        const QByteArray bytes = data->data(range);
        out->add(mime::kRange, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return out;
}

} // namespace tablora::platform::qt
