#pragma once
// The document window: what making the word processor visible shows. It shows the document's
// pages read-only, as a word processor's print layout does, and offers Save and Save As (.docx,
// .html, .txt, or a PDF export), Export as PDF, Page Setup, Print and Open in the default application. It is
// a top-level window of its own (no parent): it stays open after the main window closes, and an unsaved
// document is never closed without asking.
#include "document/document.h"
#include "platform/document_presenter.h"
#include "platform/settings.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPrinter;
class QTimer;

namespace tablora::doc::window {

class PagePainter;
class PageSource;
class PageView;

// The name a save dialog gives: as typed when its extension names a format (.docx, .html, .htm,
// .txt, .pdf, any case), else with the extension of the file type chosen (".docx", ".pdf"...).
std::string withSaveExtension(const std::string& path, const std::string& typeExtension);

// The questions and outside effects of the window, so tests can answer them.
class DocumentWindowDialogs {
public:
    enum class UnsavedAnswer { Save, Discard, Cancel };
    virtual ~DocumentWindowDialogs() = default;
    // The path to save to (see withSaveExtension), or nothing when the user cancels. `suggested`
    // is a full path.
    virtual std::optional<std::string> askSavePath(QWidget* parent, const std::string& suggested) = 0;
    virtual std::optional<std::string> askPdfPath(QWidget* parent, const std::string& suggested) = 0;
    virtual UnsavedAnswer askUnsaved(QWidget* parent, const std::string& documentName) = 0;
    // Lets the user pick a printer and its settings. False when the user cancels.
    virtual bool askPrint(QWidget* parent, QPrinter& printer) = 0;
    // Lets the user change the printer's page layout (paper, orientation, margins). False when
    // the user cancels.
    virtual bool askPageSetup(QWidget* parent, QPrinter& printer) = 0;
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
    bool askPrint(QWidget* parent, QPrinter& printer) override;
    bool askPageSetup(QWidget* parent, QPrinter& printer) override;
    void showError(QWidget* parent, const std::string& text) override;
    bool openExternally(const std::string& path) override;
};

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // The settings keep the folder the user last saved in and the page last set up.
    DocumentWindow(std::shared_ptr<Document> document, DocumentWindowDialogs& dialogs,
                   platform::SettingsStore& settings);
    ~DocumentWindow() override;

    const std::shared_ptr<Document>& document() const { return document_; }
    PageView* view() const { return view_; }
    // The pages shown: the document as it was when last laid out.
    const PageSource& pages() const;
    // What the status bar says: "Page 3 of 120", "100%".
    QString pageStatus() const;
    QString zoomStatus() const;

    // True while the document has changes no save holds.
    bool unsaved() const;
    // Saves the document to `path` (format by extension); the window is titled with its name
    // and Save writes to it from then on. False, after telling the user, when it fails.
    bool saveTo(const std::string& path);
    // The file the document was last saved to, or empty.
    const std::string& savedPath() const { return savedPath_; }
    // Writes the shown layout as PDF, titled with savedName(). False, after telling the user, when
    // it fails.
    bool exportPdf(const std::string& path);
    // The menu commands. Save writes to the file of the last save, and asks for one the first
    // time. Save As to a .pdf name exports the PDF and leaves the document unsaved. True when
    // the document is saved.
    bool save();
    bool saveAs();
    void print();
    // Lets the user change the document's page; the pages are laid out again on it, and the
    // settings keep it for the documents to come (see page_settings.h).
    void pageSetup();
    // Lays out the pages not laid out yet and shows the last one.
    void goToLastPage();
    // Scales tables wider than the page down to fit it, or gives them back the sheet's widths.
    void setFitWideTables(bool on);
    void exportAsPdf();
    void openInDefaultApplication();
    // Lays the document out again when it has changed since it was shown.
    void refresh();

    // Called once, when the window has closed.
    std::function<void(const std::shared_ptr<Document>&)> onClosed;

    // "Document1 - Tablora", "report.docx - Tablora" once saved.
    QString title() const;
    // Where a save dialog starts: the folder of the last save (remembered in the settings) or
    // the user's documents folder, and the document's name with `extension`.
    std::string suggestedPath(const char* extension) const;
    // The name of the file last saved to without its extension, else the document's name.
    std::string savedName() const;
    // The settings key of the folder last saved in.
    static constexpr const char* kFolderKey = "DocumentFolder";

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    // Lays out more pages in the background, a slice at a time.
    void layoutSome();
    void showStatus();
    // Remembers where a file was saved, for the next save dialog.
    void rememberFolder(const std::string& path);

    std::shared_ptr<Document> document_;
    DocumentWindowDialogs& dialogs_;
    platform::SettingsStore& settings_;
    std::unique_ptr<PagePainter> pages_;
    PageView* view_;
    QLabel* pageLabel_;
    QLabel* zoomLabel_;
    QTimer* layoutTimer_;
    QAction* fitWideTables_;
    std::uint64_t shownRevision_ = 0;
    std::optional<std::uint64_t> savedRevision_;
    std::string savedPath_;
    bool closedReported_ = false;
};

// Opens one document window per presented document. Windows delete themselves when closed.
class DocumentWindows : public platform::DocumentPresenter {
public:
    // Without dialogs the Qt ones are used, without settings the user's.
    explicit DocumentWindows(DocumentWindowDialogs* dialogs = nullptr,
                             platform::SettingsStore* settings = nullptr);
    ~DocumentWindows() override;

    void present(std::shared_ptr<Document> document) override;
    // Told when the user has closed a document's window (the word engine's documentClosed).
    void setDocumentClosed(std::function<void(const std::shared_ptr<Document>&)> handler);

    // New windows open centred on this window (the program's main window) while it shows;
    // otherwise where the desktop puts them. Not owned.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // Windows open now.
    std::vector<DocumentWindow*> windows() const;
    // What the import run noted ("3 formulas on 'Sheet1' could not be calculated: WEBSERVICE"):
    // the next document presented shows it in its status bar.
    void addNote(const std::string& note) { notes_.push_back(note); }

private:
    std::vector<std::string> notes_;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<DocumentWindowDialogs> ownDialogs_;
    DocumentWindowDialogs* dialogs_;
    std::unique_ptr<platform::SettingsStore> ownSettings_;
    platform::SettingsStore* settings_;
    std::function<void(const std::shared_ptr<Document>&)> closed_;
    std::vector<QPointer<DocumentWindow>> windows_;
};

} // namespace tablora::doc::window
