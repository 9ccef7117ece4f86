#include "platform/qt/qt_services.h"

#include "platform/app_identity.h"
#include "platform/qt/twips.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace tablora::platform::qt {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QSettings userSettings() {
    return QSettings(QSettings::UserScope, QString::fromLatin1(kSettingsOrganisation),
                     QString::fromLatin1(kSettingsApplication));
}

} // namespace

std::optional<std::string> QtSettingsStore::get(const std::string& key) const {
    QSettings s = userSettings();
    s.beginGroup(QString::fromLatin1(kSettingsSection));
    const QString k = q(key);
    if (!s.contains(k)) return std::nullopt;
    return s.value(k).toString().toStdString();
}

void QtSettingsStore::set(const std::string& key, const std::string& value) {
    QSettings s = userSettings();
    s.beginGroup(QString::fromLatin1(kSettingsSection));
    s.setValue(q(key), q(value));
    s.endGroup();
    s.sync();
}

std::optional<std::string> explorerAddress(const std::string& commandLine) {
    QString line = q(commandLine).trimmed();
    static const QString word = QStringLiteral("explorer");
    if (!line.startsWith(word, Qt::CaseInsensitive)) return std::nullopt;
    QString rest = line.mid(word.size());
    if (!rest.isEmpty() && !rest.front().isSpace()) return std::nullopt;
    rest = rest.trimmed();
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
        rest = rest.mid(1, rest.size() - 2);
    if (rest.isEmpty()) return std::nullopt;
    return rest.toStdString();
}

QUrl addressUrl(const std::string& address) {
    const QString a = q(address);
    if (a.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(a);
    const QUrl url(a, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1) return url;
    return QUrl::fromLocalFile(a);
}

namespace {

// Waits for a started opener from the event loop, never blocking it: often at first, then
// seldom, until it ends (so it is never left a zombie). A failure reaches `failed`.
void watchOpener(pid_t pid, std::function<void()> failed) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto polls = std::make_shared<int>(0);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, polls, failed = std::move(failed)] {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == 0) {
            if (++*polls == 100) timer->setInterval(2000); // still running after 10 s: a browser
            return;
        }
        timer->deleteLater();
        timer->stop();
        const bool ok = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok && failed) failed();
    });
    timer->start();
}

// Opens the address with xdg-open, the desktop's opener, whose exit status says whether a
// program could open it. False when there is no xdg-open to start.
bool openWithDesktopOpener(const QUrl& url, std::function<void()> failedLater) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !QCoreApplication::instance()) return false;
    const QByteArray program = opener.toLocal8Bit();
    const QByteArray argument = url.isLocalFile() ? url.toLocalFile().toLocal8Bit() : url.toEncoded();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("File not found");
    watchOpener(pid, std::move(failedLater));
    return true;
}

} // namespace

void QtShell::startCommand(const std::string& commandLine, std::function<void()> failedLater) {
    if (const auto address = explorerAddress(commandLine)) {
        const QUrl url = addressUrl(*address);
        if (openWithDesktopOpener(url, std::move(failedLater))) return;
        if (!QDesktopServices::openUrl(url)) throw std::runtime_error("File not found");
        return;
    }
    QStringList args = QProcess::splitCommand(q(commandLine));
    if (args.isEmpty()) throw std::runtime_error("File not found");
    const QString program = args.takeFirst();
    if (!QProcess::startDetached(program, args)) throw std::runtime_error("File not found");
}

void QtShell::openFolder(const std::string& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)))) throw std::runtime_error("File not found");
}

void QtEventPump::doEvents() {
    QCoreApplication::processEvents();
}

void QtWindow::setMousePointer(Pointer pointer) {
    pointer_ = pointer;
    applyCursor();
}

void QtWindow::setCustomCursor(const QCursor& cursor) {
    custom_ = cursor;
    applyCursor();
}

QtWindow::~QtWindow() {
    if (overriding_) QGuiApplication::restoreOverrideCursor();
}

void QtWindow::applyCursor() {
    const bool busy = pointer_ == Pointer::Busy;
    if (busy && !overriding_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (!busy && overriding_) QGuiApplication::restoreOverrideCursor();
    overriding_ = busy;
    if (!widget_) return;
    switch (pointer_) {
    case Pointer::Default: widget_->unsetCursor(); break;
    case Pointer::Busy: widget_->setCursor(Qt::WaitCursor); break;
    case Pointer::Custom: widget_->setCursor(custom_ ? *custom_ : QCursor(Qt::ArrowCursor)); break;
    }
}

QMargins estimatedFrameMargins(const QWidget& widget) {
    if (widget.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    const QStyle* style = widget.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &widget);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget);
    return {border, title + border, border, border};
}

TwipRect QtWindow::frame() const {
    if (!widget_) return {};
    QRect r = widget_->frameGeometry();
    if (!widget_->isVisible()) {
        // No frame yet: the top-left corner is where the frame will begin.
        const QMargins m = estimatedFrameMargins(*widget_);
        r.setSize(widget_->size().grownBy(m));
    }
    return {pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()), pixelsToTwips(r.height())};
}

void QtWindow::move(int left, int top) {
    if (widget_) widget_->move(twipsToPixels(left), twipsToPixels(top));
}

void QtWindow::setCaption(const std::string& caption) {
    if (widget_) widget_->setWindowTitle(q(caption));
}

namespace {
QRect screenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
} // namespace

int QtScreen::width() const {
    return pixelsToTwips(screenRect().width());
}
int QtScreen::height() const {
    return pixelsToTwips(screenRect().height());
}
int QtScreen::cursorY() const {
    return QCursor::pos().y();
}

} // namespace tablora::platform::qt
