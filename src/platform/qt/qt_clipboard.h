#pragma once
// The system clipboard over QClipboard. A content this process puts there is offered lazily:
// each format is produced only when a reader asks for it.
#include "platform/clipboard.h"

#include <QMimeData>

namespace tablora::platform::qt {

// QMimeData over a ClipboardContent; formats are produced when retrieved.
class ContentMimeData : public QMimeData {
public:
    explicit ContentMimeData(std::shared_ptr<const ClipboardContent> content);
    const std::shared_ptr<const ClipboardContent>& content() const { return content_; }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<const ClipboardContent> content_;
    QStringList formats_;
};

class QtClipboard : public Clipboard {
public:
    void setContent(std::shared_ptr<const ClipboardContent> content) override;
    // This process's own content as it was put there (no copy); another program's content as
    // its plain text, HTML and range formats.
    std::shared_ptr<const ClipboardContent> content() override;
};

} // namespace tablora::platform::qt
