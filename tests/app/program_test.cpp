// The program put together as main() does: the main window over the in-process engines, with
// documents shown in their own windows. One import from start to finish.
#include "../platform/qt_test_app.h"
#include "app/ui/form1.h"
#include "document/window/document_window.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/fake/fakes.h"
#include "platform/qt/html_reader_qt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tablora;

namespace {

class NeverSeven : public app::RandomSource {
public:
    void seed(std::uint32_t) override {}
    double draw() override { return 0.5; }
};

// Answers every message box with OK and notes its text, until stopped.
class BoxAnswerer {
public:
    std::vector<std::string> texts;
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

TEST(Program, ImportsASampleIntoADocumentWindow) {
    tablora::testing::qtTestApp();
    doc::window::DocumentWindows documents;
    ui::Form1 form(TABLORA_RUNTIME_DIR);
    platform::fake::FakeShell shell;
    NeverSeven random;
    app::NoStep noStep;
    form.setShell(&shell);
    form.setRandomSource(&random);
    form.setSplashStep(&noStep);
    platform::qt::QtHtmlReader html;
    platform::engine::ExcelEngine excel(form.clipboard());
    platform::engine::WordEngine word(form.clipboard(), documents, &html);
    documents.setDocumentClosed([&word](const std::shared_ptr<doc::Document>& d) { word.documentClosed(d); });
    form.setAutomation(&word, &excel);

    BoxAnswerer boxes;
    form.Form_Load();
    EXPECT_TRUE(boxes.texts.empty()); // the word processor can be started
    EXPECT_EQ(word.instanceCount(), 0u);

    form.list().append(TABLORA_SOURCE_DIR "/resources/Samples/5 Inventory.csv");
    form.Option3->setChecked(true); // columns separated by a comma
    form.PushButton2->click();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Done."});
    ASSERT_EQ(documents.windows().size(), 1u);
    const QString text = documents.windows().front()->textDocument()->toPlainText();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QLatin1Char(','))) << text.left(200).toStdString();
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.list().count(), 1);
}

} // namespace
