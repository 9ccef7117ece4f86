// The program put together as main() does: the main window over the in-process engines, with
// documents shown in their own windows. One import from start to finish.
#include "../platform/qt_test_app.h"
#include "app/ui/form1.h"
#include "document/text_writer.h"
#include "document/window/document_window.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/fake/fakes.h"
#include "platform/qt/html_reader_qt.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tablora;

namespace {

class NeverSeven : public app::RandomSource {
public:
    void seed(std::uint32_t) override {}
    double draw() override { return 0.5; }
};

// Answers every modal dialog until destroyed: message boxes with OK (questions with `yesNo`),
// input boxes with their default answer, the folder dialog with `folder`. Notes every box's text.
class BoxAnswerer {
public:
    std::vector<std::string> texts;
    QMessageBox::StandardButton yesNo = QMessageBox::Yes;
    QString folder;
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.push_back(box->text().toStdString());
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->button(yesNo)->click();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                input->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->setDirectory(folder);
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        timer_.start(20);
    }
    std::size_t count(const std::string& part) const {
        return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(part) != std::string::npos;
        }));
    }

private:
    QTimer timer_;
};

// The program as main() puts it together, with a shell that opens nothing and no splash.
struct Program {
    doc::window::DocumentWindows documents;
    ui::Form1 form{TABLORA_RUNTIME_DIR};
    platform::fake::FakeShell shell;
    NeverSeven random;
    app::NoStep noStep;
    platform::qt::QtHtmlReader html;
    platform::engine::ExcelEngine excel{form.clipboard()};
    platform::engine::WordEngine word{form.clipboard(), documents, &html};

    Program() {
        form.setShell(&shell);
        form.setRandomSource(&random);
        form.setSplashStep(&noStep);
        documents.setDocumentClosed(
            [this](const std::shared_ptr<doc::Document>& d) { word.documentClosed(d); });
        form.setAutomation(&word, &excel);
        form.Form_Load();
    }
    const doc::Document& lastDocument() { return *documents.windows().back()->document(); }
};

QString plainText(const doc::Document& document) {
    return QString::fromStdString(doc::documentText(document));
}

int tableCount(const doc::Document& document) {
    return static_cast<int>(document.tableCount());
}

void writeWorkbook(const std::string& path, const char* who, int qty) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_bg_color(bold, 0xDDEBF7);
    worksheet_write_string(ws, 0, 0, "Who", bold);
    worksheet_write_string(ws, 0, 1, "Qty", bold);
    worksheet_write_string(ws, 1, 0, who, nullptr);
    worksheet_write_number(ws, 1, 1, qty, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

TEST(Program, ImportsASampleIntoADocumentWindow) {
    tablora::testing::qtTestApp();
    BoxAnswerer boxes;
    Program p;
    EXPECT_TRUE(boxes.texts.empty()); // the word processor can be started
    EXPECT_EQ(p.word.instanceCount(), 0u);

    p.form.list().append(TABLORA_SOURCE_DIR "/resources/Samples/5 Inventory.csv");
    p.form.Option3->setChecked(true); // columns separated by a comma
    p.form.PushButton2->click();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Done."});
    ASSERT_EQ(p.documents.windows().size(), 1u);
    const QString text = plainText(p.lastDocument());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QLatin1Char(','))) << text.left(200).toStdString();
    EXPECT_EQ(p.form.ProgressBar1->value(), 0);
    EXPECT_EQ(p.form.list().count(), 1);
}

TEST(Program, ThreeWorkbooksAsTablesThenAsCommaLinesThenOneMissing) {
    tablora::testing::qtTestApp();
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.xlsx").toStdString(), b = dir.filePath("b.xlsx").toStdString(),
                      c = dir.filePath("c.xlsx").toStdString();
    writeWorkbook(a, "Ann", 1);
    writeWorkbook(b, "Bob", 2);
    writeWorkbook(c, "Cy", 3);
    Program p;
    BoxAnswerer boxes;
    for (const auto& path : {a, b, c}) p.form.list().append(path);
    p.form.PushButton2->click();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Done."});
    ASSERT_EQ(p.documents.windows().size(), 1u);
    EXPECT_EQ(tableCount(p.lastDocument()), 3);

    // A document is open now, so the run asks first; Yes goes on into a new document.
    p.form.Option3->setChecked(true);
    boxes.texts.clear();
    p.form.PushButton2->click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.count("Word may be open."), 1u);
    EXPECT_EQ(boxes.texts.back(), "Done.");
    ASSERT_EQ(p.documents.windows().size(), 2u);
    EXPECT_EQ(tableCount(p.lastDocument()), 0);
    const QString comma = plainText(p.lastDocument());
    EXPECT_TRUE(comma.startsWith(QStringLiteral("Who,Qty\nAnn,1\nWho,Qty\nBob,2\nWho,Qty\nCy,3")))
        << comma.toStdString();

    // A missing workbook is reported by the extraction and adds nothing in its place.
    p.form.list().add(2, dir.filePath("missing.xlsx").toStdString());
    boxes.texts.clear();
    p.form.PushButton2->click();
    EXPECT_EQ(boxes.count("in Tablorix11/7/2013.Excel1.CopyExcelFileToClipboard at line 104"), 1u);
    EXPECT_EQ(boxes.count("in Tablorix11/7/2013.Excel1.CopyExcelFileToClipboard at line 116"), 1u);
    EXPECT_EQ(boxes.texts.back(), "Done.");
    EXPECT_EQ(plainText(p.lastDocument()).count(QStringLiteral("Who,Qty")), 3);
}

TEST(Program, SamplesFillTheListAndImportCleanly) {
    tablora::testing::qtTestApp();
    Program p;
    BoxAnswerer boxes;
    boxes.yesNo = QMessageBox::No; // do not open the samples folder
    p.form.PushButton7->click();
    const auto samples = QDir(QStringLiteral(TABLORA_RUNTIME_DIR "/Samples"))
                             .entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_GE(samples.size(), 4);
    EXPECT_EQ(p.form.list().count(), samples.size());
    EXPECT_EQ(boxes.count("Would you like this software to open the folder"), 1u);
    EXPECT_TRUE(p.shell.openedFolders.empty());
    boxes.texts.clear();
    p.form.PushButton2->click();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Done."});
    ASSERT_EQ(p.documents.windows().size(), 1u);
    EXPECT_EQ(tableCount(p.lastDocument()), samples.size());
}

TEST(Program, FolderScanOfARealTreeWithTheDefaultAnswer) {
    tablora::testing::qtTestApp();
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* sub : {"Sub", "Sub/Deeper", ".hidden", "Another"}) root.mkpath(QLatin1String(sub));
    for (const char* name : {"Book1.xlsx", "~$Book1.xlsx", "notes.txt", "Sub/Data.XLS", "Sub/Deeper/x.xlsm",
                             ".hidden/secret.xlsx", "Another/y.xltx", ".Hidden.xlsx"}) {
        QFile f(root.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Program p;
    BoxAnswerer boxes;
    boxes.folder = dir.path();
    std::vector<platform::Pointer> pointers;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { pointers.push_back(p.form.window().mousePointer()); });
    watch.start(0);
    p.form.PushButton4->click();
    watch.stop();
    const std::string r = QDir(dir.path()).absolutePath().toStdString();
    std::vector<std::string> entries;
    for (int i = 1; i <= p.form.list().count(); ++i)
        entries.push_back(p.form.list().text(p.form.list().item(i)));
    EXPECT_EQ(entries,
              (std::vector<std::string>{r + "/.Hidden.xlsx", r + "/Book1.xlsx", r + "/Another/y.xltx",
                                        r + "/Sub/Data.XLS", r + "/Sub/Deeper/x.xlsm"}));
    EXPECT_NE(std::find(pointers.begin(), pointers.end(), platform::Pointer::Busy), pointers.end());
    EXPECT_EQ(p.form.window().mousePointer(), platform::Pointer::Default);
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace
