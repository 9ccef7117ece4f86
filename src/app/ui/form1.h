#pragma once
// The main window: the file list, the formatting options, the buttons and the progress bar.
// Every handler is a slot named after its control and event; the work itself is done by the
// program's logic (src/app, src/filelist, src/import) through the platform adapters below.
#include "app/shell_routines.h"
#include "app/skin.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/ui/skin_engine.h"
#include "app/ui/splash_window.h"
#include "filelist/drop.h"
#include "filelist/file_list.h"
#include "filelist/list_editing.h"
#include "import/import_run.h"
#include "platform/posix_file_system.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_form_controls.h"
#include "platform/qt/qt_list_control.h"
#include "platform/qt/qt_services.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QMimeData;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tablora::ui {

// Client area, in twips.
inline constexpr int kClientWidthTwips = 8040;
inline constexpr int kClientHeightTwips = 6750;

inline constexpr const char* kListToolTip = "Drag and drop files here. Double-click item to remove it. "
                                            "Move bar to right and out of window to reveal full names.";

// The application icon (32, 48, 128 and 256 pixels).
QIcon applicationIcon();

class Form1 : public QWidget, private app::StartupForm {
    Q_OBJECT
public:
    // `programFolder`: where the files beside the program are looked up; "" = the folder of
    // the executable.
    explicit Form1(std::string programFolder = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // Controls, named as the program names them.
    QTreeWidget* ListView1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton7 = nullptr;

    // The main window and its controls as the program's logic sees them.
    platform::qt::QtWindow& window() { return window_; }
    platform::qt::QtListControl& list() { return *list_; }
    platform::qt::QtOpenFileDialog& CommonDialog1() { return commonDialog_; }
    platform::MessageBox& messageBox() { return messageBox_; }
    platform::InputBox& inputBox() { return inputBox_; }
    platform::FolderDialog& folderDialog() { return folderDialog_; }
    platform::FileSystem& fileSystem() { return fileSystem_; }
    platform::EventPump& events() { return events_; }
    platform::SettingsStore& settings() { return settings_; }
    platform::Shell& shell() { return *shell_; }
    platform::Clipboard& clipboard() { return clipboard_; }
    const platform::Screen& screen() const { return screen_; }
    platform::OptionGroup& options() { return *options_; }
    platform::TextBox& separatorBox() { return *separatorBox_; }
    platform::ProgressBar& progressBar() { return *progress_; }
    const std::string& programFolder() const { return programFolder_; }
    // What the list adders reach.
    filelist::FileListContext fileListContext();

    // The start-up steps: the skin (x/o.cjs beside the program), the splash (Splash/ beside the
    // program) and the Word check (through the automation, see setAutomation). A step given
    // here replaces the built-in one; null restores it. Not owned.
    void setSkinStep(app::SkinStep* step) { skin_ = step ? step : skinStep_.get(); }
    void setSplashStep(app::SplashStep* step) { splash_ = step ? step : splashStep_.get(); }
    void setWordCheckStep(app::WordCheckStep* step) { wordCheckOverride_ = step; }
    // The splash window.
    app::ui::SplashWindowQt* splashWindow() const { return splashWindow_.get(); }

    // The word processor and the spreadsheet application the import run and the Word check
    // drive. Until they are given, "Start Importing To Word" does nothing and the Word check is
    // skipped. Not owned; they must outlive the window.
    void setAutomation(platform::WordServer* word, platform::ExcelServer* excel);
    // Replaces the shell and the random source (tests). Not owned.
    void setShell(platform::Shell* shell) { shell_ = shell ? shell : &qtShell_; }
    void setRandomSource(app::RandomSource* random) { random_ = random ? random : &stdRandom_; }

    // The load step: runs the start-up sequence, with the window still hidden.
    void Form_Load();

public slots:
    void PushButton1_Click(); // Add Excel File(s)
    void PushButton2_Click(); // Start Importing To Word
    void PushButton3_Click(); // Clear List
    void PushButton4_Click(); // Add All Excel File(s) In Folder
    void PushButton5_Click(); // Move Up
    void PushButton6_Click(); // Move Down
    void PushButton7_Click(); // Load Sample/Example Files

    void ListView1_KeyDown(int keyCode, int shift);
    void ListView1_DblClick();
    void ListView1_ItemClick();
    void ListView1_MouseDown();
    void ListView1_MouseMove(int x, int y);
    void ListView1_MouseUp();
    // Whether a drag over the list is taken (only lists of local files are).
    filelist::DropEffect ListView1_OLEDragOver(const QMimeData* dragged);
    // The dropped paths, in the order the drag offered them.
    void ListView1_OLEDragDrop(const std::vector<std::string>& paths);
    // Takes a drop without handling it: the drag source is answered at once, and the drop is
    // handled from the event loop after the drops taken before it.
    void takeDrop(std::vector<std::string> paths);
    // Called each time the drops taken so far have all been handled.
    void setDropsHandled(std::function<void()> handled) { dropsHandled_ = std::move(handled); }
    // Shows the window in front of the others (a later start of the program asks for it).
    void bringToFront();
    // F1: the user guide.
    void Form_Help();

    void PushButton_MouseMove(); // any of the seven buttons
    void Frame1_MouseMove();
    void Form_MouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // app::StartupForm
    void clearSeparator() override;
    void loadCustomCursor(const std::string& path) override;
    void setApplicationIcon() override;
    void addListColumn(const std::string& header, int widthTwips) override;

    void buildControls();
    bool listEvent(QEvent* event);

    std::string programFolder_;
    platform::qt::QtWindow window_;
    platform::qt::QtScreen screen_;
    std::unique_ptr<platform::qt::QtListControl> list_;
    platform::qt::QtMessageBox messageBox_;
    platform::qt::QtInputBox inputBox_;
    platform::qt::QtOpenFileDialog commonDialog_;
    platform::qt::QtFolderDialog folderDialog_;
    platform::qt::QtSettingsStore settings_;
    platform::qt::QtShell qtShell_;
    platform::qt::QtEventPump events_;
    platform::qt::QtClipboard clipboard_;
    platform::PosixFileSystem fileSystem_;
    platform::Shell* shell_ = &qtShell_;
    app::StdRandomSource stdRandom_;
    app::RandomSource* random_ = &stdRandom_;
    app::SystemTimeOfDay clock_;
    app::NoStep noStep_;

    // The built-in skin and splash steps (the skin engine is the Qt one: a skin file is a style sheet).
    std::unique_ptr<app::ui::SkinnableWidget> skinWindow_;
    app::ui::SkinEngineQt skinEngine_;
    std::unique_ptr<app::Skin> skinStep_;
    std::unique_ptr<app::ui::SplashWindowQt> splashWindow_;
    app::SteadyElapsedClock elapsed_;
    std::unique_ptr<app::Splash> splashStep_;
    app::SkinStep* skin_ = nullptr;
    app::SplashStep* splash_ = nullptr;
    app::WordCheckStep* wordCheckOverride_ = nullptr;
    std::unique_ptr<filelist::ListDrag> drag_;
    filelist::DropQueue drops_;
    std::function<void()> dropsHandled_;
    std::unique_ptr<platform::qt::QtOptionGroup> options_;
    std::unique_ptr<platform::qt::QtTextBox> separatorBox_;
    std::unique_ptr<platform::qt::QtProgressBar> progress_;
    platform::WordServer* word_ = nullptr;
    platform::ExcelServer* excel_ = nullptr;
    std::unique_ptr<import::ImportRun> importRun_;
    std::unique_ptr<app::WordCheckStep> automationWordCheck_;
};

} // namespace tablora::ui
