// Tablora: gathers the used range of many workbooks into one document.
#include "app/command_line.h"
#include "app/ui/form1.h"
#include "document/atomic_file.h"
#include "document/window/document_window.h"
#include "document/window/page_settings.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/qt/html_reader_qt.h"
#include "platform/qt/qt_instance_channel.h"
#include "platform/qt/qt_services.h"
#include "sheet/sheet_common.h"

#include <QApplication>
#include <QFont>
#include <QSaveFile>
#include <filesystem>
#include <iostream>

namespace {

std::string workingFolder() {
    std::error_code error;
    const auto here = std::filesystem::current_path(error);
    return error ? std::string("/") : here.string();
}

// For tests of the program as a whole: with TABLORA_LIST_DUMP set to a file name, the list is
// written there, one path a line, each time the drops taken so far have been handled.
void dumpList(const QString& file, tablora::platform::ListControl& list) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    for (int i = 1; i <= list.count(); ++i) {
        out.write(QByteArray::fromStdString(list.text(list.item(i))));
        out.write("\n");
    }
    out.commit();
}

} // namespace

int main(int argc, char** argv) {
    using namespace tablora;
    const app::CommandLine line =
        app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), workingFolder());
    if (auto status = app::answerWithoutWindow(line, TABLORA_VERSION, std::cout, std::cerr)) return *status;
    // A window is open already: it takes the paths (or just comes to the front).
    platform::qt::QtInstanceChannel channel;
    if (channel.handOver(line.paths)) return 0;

    std::vector<std::string> toolkitArgs{argc > 0 ? argv[0] : "tablora"};
    toolkitArgs.insert(toolkitArgs.end(), line.toolkitArguments.begin(), line.toolkitArguments.end());
    std::vector<char*> toolkitArgv;
    for (auto& a : toolkitArgs) toolkitArgv.push_back(a.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgs.size());
    QApplication app(toolkitArgc, toolkitArgv.data());
    // A save cut short by a signal leaves no temporary file beside the document.
    doc::installSaveSignalHandlers();
    QApplication::setApplicationName(QStringLiteral("Tablora"));
    QApplication::setApplicationVersion(QString::fromLatin1(TABLORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quenwick.Tablora"));
    // Every window of the program, the documents' and the dialogs' too, shows its icon.
    QApplication::setWindowIcon(ui::applicationIcon());
    // Closing the main window ends the program; hidden windows (the splash) do not keep it alive.
    // Documents the user still has open in their own windows stay until they are closed, and an
    // import under way finishes first (Form1::PushButton2_Click), so its document shows too.
    QApplication::setQuitOnLastWindowClosed(true);
    // Arial metrics: where no Arial is installed, Liberation Sans has the same widths.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    platform::qt::QtSettingsStore settings;
    doc::window::DocumentWindows documents(nullptr, &settings);
    ui::Form1 form;
    documents.setMainWindow(&form);
    // What the readers say of the files they read (formulas they could not calculate, a text cut
    // short) shows with the run's document.
    sheet::readingNotice() = [&documents](const std::string& text) { documents.addNotice(text); };
    platform::qt::QtHtmlReader html;
    // Cells show with the regional settings of the environment, as other programs' numbers do.
    platform::engine::ExcelEngine excel(form.clipboard(), sheet::Locale::fromEnvironment());
    platform::engine::WordEngine word(form.clipboard(), documents, &html);
    // Each import's document is laid out on the page the user last set up in a document window.
    word.setPageSetup([&settings] { return doc::window::savedPageSetup(settings); });
    documents.setDocumentClosed([&word](const std::shared_ptr<doc::Document>& d) { word.documentClosed(d); });
    form.setAutomation(&word, &excel);
    const QString dump = qEnvironmentVariable("TABLORA_LIST_DUMP");
    if (!dump.isEmpty()) form.setDropsHandled([&form, dump] { dumpList(dump, form.list()); });

    // Later starts reach this one from now on; what they bring waits for the window.
    app::ArrivingPaths arriving([&form](const std::vector<std::string>& paths) { form.takeDrop(paths); },
                                [&form] { form.bringToFront(); });
    channel.listen([&arriving](const std::vector<std::string>& paths) { arriving.handedOver(paths); });

    form.Form_Load();
    form.show();
    arriving.windowReady(line.paths);
    const int status = QApplication::exec();
    channel.close();
    return status;
}
