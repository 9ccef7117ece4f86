#include "document/window/document_window.h"

#include "document/save.h"
#include "document/window/page_painter.h"
#include "document/window/page_settings.h"
#include "document/window/page_view.h"
#include "document/window/pdf_export.h"
#include "platform/qt/qt_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <exception>

namespace tablora::doc::window {

namespace {
const QString kDocxFilter = QStringLiteral("Word Document (*.docx)");
const QString kHtmlFilter = QStringLiteral("Web Page (*.html *.htm)");
const QString kTextFilter = QStringLiteral("Plain Text (*.txt)");
const QString kPdfFilter = QStringLiteral("PDF Document (*.pdf)");
// Pages laid out at once: enough to show the first screen.
constexpr std::size_t kFirstPages = 4;
// How long one slice of background layout may keep the window from answering.
constexpr qint64 kSliceMs = 30;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

bool isPdfName(const std::string& path) {
    return QFileInfo(qs(path)).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}
} // namespace

std::string withSaveExtension(const std::string& path, const std::string& typeExtension) {
    return doc::namedFormat(path) || isPdfName(path) ? path : path + typeExtension;
}

// --- dialogs ------------------------------------------------------------------------------------

std::optional<std::string> QtDocumentWindowDialogs::askSavePath(QWidget* parent,
                                                                const std::string& suggested) {
    QString filter = kDocxFilter;
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Save As"), qs(suggested),
        kDocxFilter + ";;" + kHtmlFilter + ";;" + kTextFilter + ";;" + kPdfFilter, &filter);
    if (path.isEmpty()) return std::nullopt;
    return withSaveExtension(path.toStdString(), filter == kHtmlFilter   ? ".html"
                                                 : filter == kTextFilter ? ".txt"
                                                 : filter == kPdfFilter  ? ".pdf"
                                                                         : ".docx");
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
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tablora"),
                    QStringLiteral("Do you want to save the changes to %1?").arg(qs(documentName)),
                    QMessageBox::NoButton, parent);
    // Alt+S and Alt+D answer from the keyboard; Escape cancels.
    QPushButton* saveButton = box.addButton(QStringLiteral("&Save"), QMessageBox::AcceptRole);
    QPushButton* discardButton = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(saveButton);
    box.exec();
    return box.clickedButton() == saveButton      ? UnsavedAnswer::Save
           : box.clickedButton() == discardButton ? UnsavedAnswer::Discard
                                                  : UnsavedAnswer::Cancel;
}

bool QtDocumentWindowDialogs::askPrint(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // The pages the user may choose from: those the printer's range spans.
    if (printer.toPage() > 0) dialog.setMinMax(1, printer.toPage());
    return dialog.exec() == QDialog::Accepted;
}

bool QtDocumentWindowDialogs::askPageSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtDocumentWindowDialogs::showError(QWidget* parent, const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("Tablora"), qs(text));
}

bool QtDocumentWindowDialogs::openExternally(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

namespace {

// Where the copies that "Open in Default Application" hands to other programs are kept: the user's
// cache; empty when there is no home to hold one.
QString openedCopiesFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/opened");
}

void removeOldCopies(const QString& folder) {
    if (folder.isEmpty()) return;
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& copy : entries)
        if (!copy.isSymLink() && copy.lastModified() < dayAgo) QDir(copy.filePath()).removeRecursively();
}

} // namespace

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
    return QDir(folder).filePath(qs(savedName()) + QString::fromLatin1(extension)).toStdString();
}

std::string DocumentWindow::savedName() const {
    return savedPath_.empty() ? document_->name()
                              : QFileInfo(qs(savedPath_)).completeBaseName().toStdString();
}

void DocumentWindow::rememberFolder(const std::string& path) {
    settings_.set(kFolderKey, QFileInfo(qs(path)).absolutePath().toStdString());
}

DocumentWindow::DocumentWindow(std::shared_ptr<Document> document, DocumentWindowDialogs& dialogs,
                               platform::SettingsStore& settings)
    : QMainWindow(nullptr)
    , document_(std::move(document))
    , dialogs_(dialogs)
    , settings_(settings)
    , view_(new PageView(this))
    , noticeLabel_(new QLabel(this))
    , pageLabel_(new QLabel(this))
    , zoomLabel_(new QLabel(this))
    , layoutTimer_(new QTimer(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title());
    setWindowIcon(QApplication::windowIcon());
    setCentralWidget(view_);
    statusBar()->addWidget(noticeLabel_, 1);
    statusBar()->addPermanentWidget(pageLabel_);
    statusBar()->addPermanentWidget(zoomLabel_);
    connect(view_, &PageView::statusChanged, this, &DocumentWindow::showStatus);
    // Pages after the first few are laid out while the window is idle.
    layoutTimer_->setInterval(0);
    connect(layoutTimer_, &QTimer::timeout, this, &DocumentWindow::layoutSome);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QToolBar* tools = addToolBar(QStringLiteral("File"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [this](QMenu* menu, const char* name, const QString& text, QStringList keys, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        QList<QKeySequence> shortcuts;
        for (const QString& k : keys) shortcuts << QKeySequence(k);
        a->setShortcuts(shortcuts);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const auto command = [&](const char* name, const QString& text, QStyle::StandardPixmap icon,
                             const char* keys, auto slot) {
        QAction* a = add(file, name, text, {QString::fromLatin1(keys)}, slot);
        a->setIcon(style()->standardIcon(icon));
        tools->addAction(a);
        return a;
    };
    command("save", QStringLiteral("&Save"), QStyle::SP_DialogSaveButton, "Ctrl+S", [this] { save(); });
    command("saveAs", QStringLiteral("Save &As..."), QStyle::SP_DriveFDIcon, "Ctrl+Shift+S",
            [this] { saveAs(); });
    command("exportPdf", QStringLiteral("&Export as PDF..."), QStyle::SP_FileIcon, "Ctrl+E",
            [this] { exportAsPdf(); });
    add(file, "pageSetup", QStringLiteral("Page Set&up..."), {}, [this] { pageSetup(); });
    command("print", QStringLiteral("&Print..."), QStyle::SP_FileDialogDetailedView, "Ctrl+P",
            [this] { print(); });
    command("openExternally", QStringLiteral("&Open in Default Application"), QStyle::SP_DirOpenIcon,
            "Ctrl+Shift+O", [this] { openInDefaultApplication(); });
    file->addSeparator();
    add(file, "close", QStringLiteral("&Close"), {QStringLiteral("Ctrl+W")}, [this] { close(); });

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    add(viewMenu, "zoomIn", QStringLiteral("Zoom &In"), {QStringLiteral("Ctrl++"), QStringLiteral("Ctrl+=")},
        [this] { view_->zoomIn(); });
    add(viewMenu, "zoomOut", QStringLiteral("Zoom &Out"), {QStringLiteral("Ctrl+-")},
        [this] { view_->zoomOut(); });
    add(viewMenu, "actualSize", QStringLiteral("&Actual Size"), {QStringLiteral("Ctrl+0")},
        [this] { view_->setZoom(1.0); });
    add(viewMenu, "fitWidth", QStringLiteral("Fit &Width"), {}, [this] { view_->fitWidth(); });
    viewMenu->addSeparator();
    add(viewMenu, "firstPage", QStringLiteral("&First Page"), {QStringLiteral("Ctrl+Home")},
        [this] { view_->goToPage(0); });
    add(viewMenu, "lastPage", QStringLiteral("&Last Page"), {QStringLiteral("Ctrl+End")},
        [this] { goToLastPage(); });
    viewMenu->addSeparator();
    fitWideTables_ = add(viewMenu, "fitWideTables", QStringLiteral("Fit Wide &Tables to Page"), {},
                         [this](bool on) { setFitWideTables(on); });
    fitWideTables_->setCheckable(true);

    render();
    resize(900, 650);
    // The keys that scroll and zoom work at once.
    view_->setFocus();
}

DocumentWindow::~DocumentWindow() {
    // The view must not paint pages that are gone.
    view_->setSource(nullptr);
}

const PageSource& DocumentWindow::pages() const {
    return *pages_;
}

QString DocumentWindow::pageStatus() const {
    return pageLabel_->text();
}

QString DocumentWindow::zoomStatus() const {
    return zoomLabel_->text();
}

void DocumentWindow::showNotices(const std::vector<std::string>& notices) {
    if (notices.empty()) return;
    QString text = qs(notices.front());
    if (notices.size() > 1) text += QStringLiteral(" (and %1 more)").arg(notices.size() - 1);
    QStringList all;
    for (const std::string& n : notices) all << qs(n);
    noticeLabel_->setText(text);
    noticeLabel_->setToolTip(all.join(u'\n'));
}

QString DocumentWindow::noticeStatus() const {
    return noticeLabel_->text();
}

void DocumentWindow::showStatus() {
    pageLabel_->setText(view_->pageStatus());
    zoomLabel_->setText(view_->zoomStatus());
}

void DocumentWindow::render() {
    shownRevision_ = document_->revision();
    fitWideTables_->setChecked(document_->fitWideTables());
    const std::size_t page = pages_ ? view_->currentPage() : 0;
    // The pages are laid out from a copy of the document as it is now: the copy shares the
    // tables and keeps the layout valid while the document goes on changing.
    auto fresh = std::make_unique<PagePainter>(std::make_shared<const Document>(*document_));
    fresh->layoutMore(kFirstPages);
    while (!fresh->finished() && fresh->pageCount() <= page) fresh->layoutMore(kFirstPages);
    view_->setSource(fresh.get());
    pages_ = std::move(fresh);
    if (page) view_->goToPage(page);
    showStatus();
    if (pages_->finished())
        layoutTimer_->stop();
    else
        layoutTimer_->start();
}

void DocumentWindow::layoutSome() {
    QElapsedTimer slice;
    slice.start();
    while (!pages_->finished() && slice.elapsed() < kSliceMs) pages_->layoutMore(kFirstPages);
    if (pages_->finished()) layoutTimer_->stop();
    view_->pagesAdded();
}

void DocumentWindow::goToLastPage() {
    if (!pages_->finished()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        pages_->layoutAll();
        QApplication::restoreOverrideCursor();
        layoutTimer_->stop();
        view_->pagesAdded();
    }
    view_->goToPage(pages_->pageCount() - 1);
}

void DocumentWindow::setFitWideTables(bool on) {
    document_->setFitWideTables(on);
    refresh();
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
    if (!path) return false;
    if (isPdfName(*path)) {
        // A PDF is an export, as Export as PDF writes it: the document's changes are still to save.
        if (exportPdf(*path)) rememberFolder(*path);
        return false;
    }
    if (!saveTo(*path)) return false;
    rememberFolder(*path);
    return true;
}

bool DocumentWindow::exportPdf(const std::string& path) {
    refresh();
    try {
        pages_->layoutAll();
        view_->pagesAdded();
        writePdf(*pages_, path, savedName());
    } catch (const std::exception& e) {
        dialogs_.showError(this, e.what());
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Exported as PDF to %1").arg(qs(path)), 5000);
    return true;
}

void DocumentWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qs(document_->name()));
    printer.setPageLayout(pageLayoutOf(document_->pageSetup()));
    refresh();
    pages_->layoutAll();
    view_->pagesAdded();
    // Every page, unless the user picks a range among them.
    printer.setFromTo(1, static_cast<int>(std::min<std::size_t>(pages_->pageCount(), INT_MAX)));
    if (!dialogs_.askPrint(this, printer)) return;
    if (!printPages(*pages_, printer) || printer.printerState() == QPrinter::Error)
        dialogs_.showError(this, "The document could not be printed.");
}

void DocumentWindow::pageSetup() {
    QPrinter printer;
    printer.setPageLayout(pageLayoutOf(document_->pageSetup()));
    if (!dialogs_.askPageSetup(this, printer)) return;
    const PageSetup chosen = pageSetupOf(printer.pageLayout());
    if (!chosen.usable()) {
        dialogs_.showError(this, "The margins leave no room for the text on that paper.");
        return;
    }
    document_->setPageSetup(chosen);
    keepPageSetup(settings_, chosen);
    refresh();
}

void DocumentWindow::exportAsPdf() {
    if (const auto path = dialogs_.askPdfPath(this, suggestedPath(".pdf")); path && exportPdf(*path))
        rememberFolder(*path);
}

void DocumentWindow::openInDefaultApplication() {
    // A copy in a folder of its own in the user's cache, left for the application that opens it;
    // copies made more than a day ago are cleared away first.
    const QString copies = openedCopiesFolder();
    removeOldCopies(copies);
    if (!copies.isEmpty()) QDir().mkpath(copies);
    QTemporaryDir dir(copies.isEmpty() ? QDir::tempPath() + QStringLiteral("/tablora-XXXXXX")
                                       : copies + QStringLiteral("/XXXXXX"));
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

DocumentWindows::DocumentWindows(DocumentWindowDialogs* dialogs, platform::SettingsStore* settings)
    : ownDialogs_(dialogs ? nullptr : std::make_unique<QtDocumentWindowDialogs>())
    , dialogs_(dialogs ? dialogs : ownDialogs_.get())
    , ownSettings_(settings ? nullptr : std::make_unique<platform::qt::QtSettingsStore>())
    , settings_(settings ? settings : ownSettings_.get()) {}

DocumentWindows::~DocumentWindows() {
    removeOldCopies(openedCopiesFolder());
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
    auto* w = new DocumentWindow(std::move(document), *dialogs_, *settings_);
    w->onClosed = [this](const std::shared_ptr<Document>& d) {
        if (closed_) closed_(d);
    };
    std::erase_if(windows_, [](const QPointer<DocumentWindow>& p) { return p.isNull(); });
    windows_.emplace_back(w);
    w->showNotices(notices_);
    notices_.clear();
    if (mainWindow_ && mainWindow_->isVisible()) {
        QRect frame(QPoint(), w->size());
        frame.moveCenter(mainWindow_->frameGeometry().center());
        if (const QScreen* screen = mainWindow_->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(
                std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
            frame.moveTop(
                std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
        }
        w->move(frame.topLeft());
    }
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
