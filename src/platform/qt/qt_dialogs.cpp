#include "platform/qt/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace tablora::platform::qt {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

QString boxDisplayText(const std::string& text) {
    QString s = q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

std::unique_ptr<QMessageBox> QtMessageBox::build(const std::string& text, Buttons buttons, Icon icon,
                                                 const std::string& title) const {
    // A window that has been closed while work goes on owns no box: the box stands on its own.
    QWidget* owner = parent_ && parent_->isVisible() ? parent_.data() : nullptr;
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(q(title));
    box->setTextFormat(Qt::PlainText);
    box->setText(boxDisplayText(text));
    box->setIcon(icon == Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

Answer QtMessageBox::showResolved(const std::string& text, Buttons buttons, Icon icon,
                                  const std::string& title) {
    auto box = build(text, buttons, icon, title);
    const int result = box->exec();
    if (buttons == Buttons::Ok) return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::unique_ptr<QInputDialog> QtInputBox::build(const std::string& prompt, const std::string& defaultAnswer,
                                                const std::string& title) const {
    auto dialog = std::make_unique<QInputDialog>(parent_.data());
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(q(title));
    dialog->setLabelText(boxDisplayText(prompt));
    dialog->setTextValue(q(defaultAnswer));
    return dialog;
}

std::string QtInputBox::askResolved(const std::string& prompt, const std::string& defaultAnswer,
                                    const std::string& title) {
    auto dialog = build(prompt, defaultAnswer, title);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->textValue().toStdString();
}

QStringList qtNameFilters(const std::string& filter) {
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        if (patterns.isEmpty()) continue;
        // A description that names its patterns in brackets is shown as it is.
        if (description.endsWith(QLatin1Char(')')) && description.lastIndexOf(QLatin1Char('(')) > 0)
            out << description;
        else
            out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

std::string openDialogAnswer(const QStringList& files) {
    if (files.isEmpty()) return {};
    if (files.size() == 1) return files.first().toStdString();
    const QString folder = QFileInfo(files.first()).absolutePath();
    const QDir dir(folder);
    std::string answer = folder.toStdString();
    for (const QString& file : files) {
        answer.push_back('\0');
        answer += dir.relativeFilePath(file).toStdString();
    }
    return answer;
}

std::unique_ptr<QFileDialog> QtOpenFileDialog::build() const {
    auto dialog = std::make_unique<QFileDialog>(parent_.data(), q(title_));
    // The program's own dialog matches the filter's patterns without regard to case, as the
    // desktop's dialogs do not all do.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Several files can only be picked among existing ones; one name may be anything typed.
    dialog->setFileMode((flags_ & kAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(filter_);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (!fileName_.empty()) dialog->selectFile(q(fileName_));
    return dialog;
}

void QtOpenFileDialog::showOpen() {
    auto dialog = build();
    if (dialog->exec() != QDialog::Accepted) {
        fileName_.clear();
        return;
    }
    fileName_ = openDialogAnswer(dialog->selectedFiles());
}

std::string folderAnswer(const QString& chosen) {
    if (chosen.isEmpty()) return {};
    QString path = QDir::cleanPath(chosen);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path.toStdString();
}

std::string QtFolderDialog::browseForFolder(const std::string& prompt) {
    return folderAnswer(QFileDialog::getExistingDirectory(parent_.data(), q(prompt)));
}

} // namespace tablora::platform::qt
