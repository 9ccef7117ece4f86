#pragma once
// Message box, input box, open-file dialog and folder dialog over Qt's dialogs.
#include "platform/dialogs.h"
#include "platform/message_box.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class QMessageBox;
class QInputDialog;
class QFileDialog;

namespace tablora::platform::qt {

// The text as a box shows it: CR LF and lone CR become line breaks.
QString boxDisplayText(const std::string& text);

// A box is owned by its parent window while that window is shown, and stands alone otherwise.
class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr)
        : parent_(parent) {}
    // The box as it will be shown, not yet open (for inspection).
    std::unique_ptr<QMessageBox> build(const std::string& text, Buttons buttons, Icon icon,
                                       const std::string& title) const;

protected:
    Answer showResolved(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) override;

private:
    QPointer<QWidget> parent_;
};

class QtInputBox : public InputBox {
public:
    explicit QtInputBox(QWidget* parent = nullptr)
        : parent_(parent) {}
    std::unique_ptr<QInputDialog> build(const std::string& prompt, const std::string& defaultAnswer,
                                        const std::string& title) const;

protected:
    std::string askResolved(const std::string& prompt, const std::string& defaultAnswer,
                            const std::string& title) override;

private:
    QPointer<QWidget> parent_;
};

// "Description|pattern|..." as Qt name filters: a description that names its patterns in brackets
// stays as it is ("All Excel Files (*.xl*)|*.xl*|" gives "All Excel Files (*.xl*)"), any other
// gets its patterns added ("Text|*.txt;*.csv" gives "Text (*.txt *.csv)").
QStringList qtNameFilters(const std::string& filter);

// The answer string for the files a dialog returned: "" for none, the path for one, and the
// folder, NUL, name, NUL, name ... for several (names relative to the first file's folder).
std::string openDialogAnswer(const QStringList& files);

// The open dialog is the program's own file dialog, which matches patterns without regard to case.
class QtOpenFileDialog : public OpenFileDialog {
public:
    explicit QtOpenFileDialog(QWidget* parent = nullptr)
        : parent_(parent) {}
    void setFileName(const std::string& name) override { fileName_ = name; }
    std::string fileName() const override { return fileName_; }
    void setFlags(std::uint32_t flags) override { flags_ = flags; }
    void setDialogTitle(const std::string& title) override { title_ = title; }
    void setFilter(const std::string& filter) override { filter_ = filter; }
    void showOpen() override;
    // The dialog as showOpen() opens it, not yet shown (for inspection).
    std::unique_ptr<QFileDialog> build() const;

private:
    QPointer<QWidget> parent_;
    std::string fileName_, title_, filter_;
    std::uint32_t flags_ = 0;
};

class QtFolderDialog : public FolderDialog {
public:
    explicit QtFolderDialog(QWidget* parent = nullptr)
        : parent_(parent) {}
    std::string browseForFolder(const std::string& prompt) override;

private:
    QPointer<QWidget> parent_;
};

// A chosen folder as the program uses it: "/" for the root, no trailing "/" otherwise.
std::string folderAnswer(const QString& chosen);

} // namespace tablora::platform::qt
