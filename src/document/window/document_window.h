#pragma once
// The document window: what making the word processor visible shows. It lays the document out
// read-only and offers Save As (.docx, .html, .txt), Export as PDF and Open in the default
// application. It is a top-level window of its own (no parent): it stays open after the main
// window closes, and an unsaved document is never closed without asking.
#include "document/document.h"
#include "document/window/document_render.h"
#include "platform/document_presenter.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextDocument;
class QTextEdit;

namespace tablora::doc::window {

// The questions and outside effects of the window, so tests can answer them.
class DocumentWindowDialogs {
public:
    enum class UnsavedAnswer { Save, Discard, Cancel };
    virtual ~DocumentWindowDialogs() = default;
    // The path to save to, or nothing when the user cancels. `suggested` is a full path.
    virtual std::optional<std::string> askSavePath(QWidget* parent, const std::string& suggested) = 0;
    virtual std::optional<std::string> askPdfPath(QWidget* parent, const std::string& suggested) = 0;
    virtual UnsavedAnswer askUnsaved(QWidget* parent, const std::string& documentName) = 0;
    virtual void showError(QWidget* parent, const std::string& text) = 0;
    // Opens a file with the desktop's default application, without waiting.
    virtual bool openExternally(const std::string& path) = 0;
};

// File dialogs, message boxes and QDesktopServices.
class QtDocumentWindowDialogs : public DocumentWindowDialogs {
public:
    std::optional<std::string> askSavePath(QWidget* parent, const std::string& suggested) override;
    std::optional<std::string> askPdfPath(QWidget* parent, const std::string& suggested) override;
    UnsavedAnswer askUnsaved(QWidget* parent, const std::string& documentName) override;
    void showError(QWidget* parent, const std::string& text) override;
    bool openExternally(const std::string& path) override;
};

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    DocumentWindow(std::shared_ptr<Document> document, DocumentWindowDialogs& dialogs,
                   const RenderLimits& limits = {});
    ~DocumentWindow() override;

    const std::shared_ptr<Document>& document() const { return document_; }
    QTextDocument* textDocument() const;
    QTextEdit* view() const { return view_; }
    const RenderStats& renderStats() const { return stats_; }

    // True while the document has changes no save holds.
    bool unsaved() const;
    // Saves the document to `path` (format by extension). False, after telling the user, when
    // it fails.
    bool saveTo(const std::string& path);
    // Writes the shown layout as PDF. False, after telling the user, when it fails.
    bool exportPdf(const std::string& path);
    // The menu commands.
    bool saveAs();
    void exportAsPdf();
    void openInDefaultApplication();
    // Lays the document out again when it has changed since it was shown.
    void refresh();

    // Called once, when the window has closed.
    std::function<void(const std::shared_ptr<Document>&)> onClosed;

    // "Document1 - Tablora"
    static QString titleFor(const Document& document);
    // Where Save As starts: the user's documents folder and the document's name.
    static std::string suggestedPath(const Document& document, const char* extension);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    std::shared_ptr<Document> document_;
    DocumentWindowDialogs& dialogs_;
    RenderLimits limits_;
    RenderStats stats_;
    QTextEdit* view_;
    std::uint64_t shownRevision_ = 0;
    std::optional<std::uint64_t> savedRevision_;
    bool closedReported_ = false;
};

// Opens one document window per presented document. Windows delete themselves when closed.
class DocumentWindows : public platform::DocumentPresenter {
public:
    // Without dialogs the Qt ones are used.
    explicit DocumentWindows(DocumentWindowDialogs* dialogs = nullptr, RenderLimits limits = {});
    ~DocumentWindows() override;

    void present(std::shared_ptr<Document> document) override;
    // Told when the user has closed a document's window (the word engine's documentClosed).
    void setDocumentClosed(std::function<void(const std::shared_ptr<Document>&)> handler);

    // Windows open now.
    std::vector<DocumentWindow*> windows() const;

private:
    std::unique_ptr<DocumentWindowDialogs> ownDialogs_;
    DocumentWindowDialogs* dialogs_;
    RenderLimits limits_;
    std::function<void(const std::shared_ptr<Document>&)> closed_;
    std::vector<QPointer<DocumentWindow>> windows_;
};

} // namespace tablora::doc::window
