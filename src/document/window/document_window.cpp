#include "document/window/document_window.h"

#include "document/save.h"
#include "platform/qt/qt_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <exception>

namespace tablora::doc::window {

namespace {
const QString kDocxFilter = QStringLiteral("Word Document (*.docx)");
const QString kHtmlFilter = QStringLiteral("Web Page (*.html *.htm)");
const QString kTextFilter = QStringLiteral("Plain Text (*.txt)");

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

// --- dialogs ------------------------------------------------------------------------------------

std::optional<std::string> QtDocumentWindowDialogs::askSavePath(QWidget* parent,
                                                                const std::string& suggested) {
    QString filter = kDocxFilter;
    QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), qs(suggested),
                                     kDocxFilter + ";;" + kHtmlFilter + ";;" + kTextFilter, &filter);
    if (path.isEmpty()) return std::nullopt;
    // A name without an extension gets the one of the chosen file type.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == kHtmlFilter ? ".html" : filter == kTextFilter ? ".txt" : ".docx";
    return path.toStdString();
}

std::optional<std::string> QtDocumentWindowDialogs::askPdfPath(QWidget* parent,
                                                               const std::string& suggested) {
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export as PDF"), qs(suggested),
                                                QStringLiteral("PDF Document (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
    return path.toStdString();
}

DocumentWindowDialogs::UnsavedAnswer QtDocumentWindowDialogs::askUnsaved(QWidget* parent,
                                                                         const std::string& documentName) {
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("Tablora"),
        QStringLiteral("Do you want to save the changes to %1?").arg(qs(documentName)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    return answer == QMessageBox::Save      ? UnsavedAnswer::Save
           : answer == QMessageBox::Discard ? UnsavedAnswer::Discard
                                            : UnsavedAnswer::Cancel;
}

bool QtDocumentWindowDialogs::askPrint(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtDocumentWindowDialogs::showError(QWidget* parent, const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("Tablora"), qs(text));
}

bool QtDocumentWindowDialogs::openExternally(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

// --- window -------------------------------------------------------------------------------------

QString DocumentWindow::title() const {
    const QString name = savedPath_.empty() ? qs(document_->name()) : QFileInfo(qs(savedPath_)).fileName();
    return name + QStringLiteral(" - Tablora");
}

std::string DocumentWindow::suggestedPath(const char* extension) const {
    QString folder;
    if (const auto last = settings_.get(kFolderKey); last && QFileInfo(qs(*last)).isDir()) folder = qs(*last);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString name =
        savedPath_.empty() ? qs(document_->name()) : QFileInfo(qs(savedPath_)).completeBaseName();
    return QDir(folder).filePath(name + QString::fromLatin1(extension)).toStdString();
}

void DocumentWindow::rememberFolder(const std::string& path) {
    settings_.set(kFolderKey, QFileInfo(qs(path)).absolutePath().toStdString());
}

DocumentWindow::DocumentWindow(std::shared_ptr<Document> document, DocumentWindowDialogs& dialogs,
                               platform::SettingsStore& settings, const RenderLimits& limits)
    : QMainWindow(nullptr)
    , document_(std::move(document))
    , dialogs_(dialogs)
    , settings_(settings)
    , limits_(limits)
    , view_(new QTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title());
    setWindowIcon(QApplication::windowIcon());
    view_->setReadOnly(true);
    view_->setUndoRedoEnabled(false);
    view_->setLineWrapMode(QTextEdit::NoWrap);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCentralWidget(view_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QToolBar* tools = addToolBar(QStringLiteral("File"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto command = [&](const char* name, const QString& text, QStyle::StandardPixmap icon,
                             const char* keys, auto slot) {
        QAction* a = file->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(a, &QAction::triggered, this, slot);
        tools->addAction(a);
        return a;
    };
    command("save", QStringLiteral("&Save"), QStyle::SP_DialogSaveButton, "Ctrl+S", [this] { save(); });
    command("saveAs", QStringLiteral("Save &As..."), QStyle::SP_DriveFDIcon, "Ctrl+Shift+S",
            [this] { saveAs(); });
    command("exportPdf", QStringLiteral("&Export as PDF..."), QStyle::SP_FileIcon, "Ctrl+E",
            [this] { exportAsPdf(); });
    command("print", QStringLiteral("&Print..."), QStyle::SP_FileDialogDetailedView, "Ctrl+P",
            [this] { print(); });
    command("openExternally", QStringLiteral("&Open in Default Application"), QStyle::SP_DirOpenIcon,
            "Ctrl+Shift+O", [this] { openInDefaultApplication(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(close, &QAction::triggered, this, &QWidget::close);

    render();
    resize(900, 650);
}

DocumentWindow::~DocumentWindow() = default;

QTextDocument* DocumentWindow::textDocument() const {
    return view_->document();
}

void DocumentWindow::render() {
    shownRevision_ = document_->revision();
    // Laid out away from the view, so the view lays it out once, not after every cell.
    auto* fresh = new QTextDocument(view_);
    stats_ = renderDocument(*document_, *fresh, limits_);
    // The view deletes a document of its own making; one of ours goes once replaced.
    QTextDocument* old = view_->document();
    const bool ours = old && old->parent() == view_;
    view_->setDocument(fresh);
    if (ours) delete old;
    if (stats_.omittedRows || stats_.omittedColumns) {
        QString note = QStringLiteral("Showing part of a large document: ");
        QStringList parts;
        if (stats_.omittedRows) parts << QStringLiteral("%1 rows not shown").arg(stats_.omittedRows);
        if (stats_.omittedColumns) parts << QStringLiteral("%1 columns not shown").arg(stats_.omittedColumns);
        statusBar()->showMessage(note + parts.join(QStringLiteral(", ")) +
                                 QStringLiteral(". Saving writes every row and column."));
    } else {
        statusBar()->clearMessage();
    }
}

void DocumentWindow::refresh() {
    if (document_->revision() != shownRevision_) render();
}

void DocumentWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
}

bool DocumentWindow::unsaved() const {
    return savedRevision_ != document_->revision();
}

bool DocumentWindow::saveTo(const std::string& path) {
    try {
        doc::save(*document_, path);
    } catch (const std::exception& e) {
        dialogs_.showError(this, e.what());
        return false;
    }
    savedRevision_ = document_->revision();
    savedPath_ = path;
    setWindowTitle(title());
    statusBar()->showMessage(QStringLiteral("Saved to %1").arg(qs(path)), 5000);
    return true;
}

bool DocumentWindow::save() {
    return savedPath_.empty() ? saveAs() : saveTo(savedPath_);
}

bool DocumentWindow::saveAs() {
    const auto path = dialogs_.askSavePath(this, savedPath_.empty() ? suggestedPath(".docx") : savedPath_);
    if (!path || !saveTo(*path)) return false;
    rememberFolder(*path);
    return true;
}

bool DocumentWindow::exportPdf(const std::string& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(qs(path));
    printer.setDocName(qs(document_->name()));
    printer.setCreator(QStringLiteral("Tablora"));
    if (!printer.isValid()) {
        dialogs_.showError(this, "Cannot write the PDF file " + path + ".");
        return false;
    }
    // print() lays out a copy for the page size; the window's own layout stays as it is.
    textDocument()->print(&printer);
    if (printer.printerState() == QPrinter::Error || !QFileInfo::exists(qs(path))) {
        dialogs_.showError(this, "Cannot write the PDF file " + path + ".");
        return false;
    }
    return true;
}

void DocumentWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qs(document_->name()));
    if (!dialogs_.askPrint(this, printer)) return;
    textDocument()->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        dialogs_.showError(this, "The document could not be printed.");
}

void DocumentWindow::exportAsPdf() {
    if (const auto path = dialogs_.askPdfPath(this, suggestedPath(".pdf")); path && exportPdf(*path))
        rememberFolder(*path);
}

void DocumentWindow::openInDefaultApplication() {
    // A copy in a folder of its own under the temporary folder; it is left for the application
    // that opens it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tablora-XXXXXX"));
    if (!dir.isValid()) {
        dialogs_.showError(this, "Cannot create a temporary folder for the document.");
        return;
    }
    dir.setAutoRemove(false);
    const std::string path = (dir.path() + "/" + qs(document_->name()) + ".docx").toStdString();
    try {
        doc::save(*document_, path);
    } catch (const std::exception& e) {
        dialogs_.showError(this, e.what());
        return;
    }
    if (!dialogs_.openExternally(path))
        dialogs_.showError(this, "No application could open " + path + ". The document was saved there.");
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (unsaved()) {
        switch (dialogs_.askUnsaved(this, document_->name())) {
        case DocumentWindowDialogs::UnsavedAnswer::Save:
            if (!save()) {
                event->ignore();
                return;
            }
            break;
        case DocumentWindowDialogs::UnsavedAnswer::Discard: break;
        case DocumentWindowDialogs::UnsavedAnswer::Cancel: event->ignore(); return;
        }
    }
    event->accept();
    if (!closedReported_) {
        closedReported_ = true;
        if (onClosed) onClosed(document_);
    }
}

// --- presenter ----------------------------------------------------------------------------------

DocumentWindows::DocumentWindows(DocumentWindowDialogs* dialogs, platform::SettingsStore* settings,
                                 RenderLimits limits)
    : ownDialogs_(dialogs ? nullptr : std::make_unique<QtDocumentWindowDialogs>())
    , dialogs_(dialogs ? dialogs : ownDialogs_.get())
    , ownSettings_(settings ? nullptr : std::make_unique<platform::qt::QtSettingsStore>())
    , settings_(settings ? settings : ownSettings_.get())
    , limits_(limits) {}

DocumentWindows::~DocumentWindows() {
    // Windows still open outlive nothing they need but the dialogs: close them without asking
    // only when the presenter itself goes (the program is ending).
    for (const QPointer<DocumentWindow>& w : windows_)
        if (w) {
            w->onClosed = nullptr;
            delete w.data();
        }
}

void DocumentWindows::present(std::shared_ptr<Document> document) {
    if (!document) return;
    auto* w = new DocumentWindow(std::move(document), *dialogs_, *settings_, limits_);
    w->onClosed = [this](const std::shared_ptr<Document>& d) {
        if (closed_) closed_(d);
    };
    std::erase_if(windows_, [](const QPointer<DocumentWindow>& p) { return p.isNull(); });
    windows_.emplace_back(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void DocumentWindows::setDocumentClosed(std::function<void(const std::shared_ptr<Document>&)> handler) {
    closed_ = std::move(handler);
}

std::vector<DocumentWindow*> DocumentWindows::windows() const {
    std::vector<DocumentWindow*> out;
    for (const QPointer<DocumentWindow>& w : windows_)
        if (w) out.push_back(w.data());
    return out;
}

} // namespace tablora::doc::window
