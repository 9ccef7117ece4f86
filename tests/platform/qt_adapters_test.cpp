#include "platform/engine/excel_engine.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_form_controls.h"
#include "platform/qt/qt_list_control.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/twips.h"
#include "qt_test_app.h"
#include "sheet/range.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace tablora;
using namespace tablora::platform;
using namespace tablora::platform::qt;

namespace {

class QtAdapters : public ::testing::Test {
protected:
    void SetUp() override { tablora::testing::qtTestApp(); }
};

// Runs `act` on the modal dialog as soon as it is open.
void whenModalOpens(std::function<void(QWidget*)> act) {
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
        else
            QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

TEST_F(QtAdapters, MessageBoxShowsLineBreaksIconButtonsAndTitle) {
    QtMessageBox box;
    auto built =
        box.build("Bad\r\nin X at line 3\r\rPlease", Buttons::Ok, Icon::Exclamation, "Application Error");
    EXPECT_EQ(built->text(), QStringLiteral("Bad\nin X at line 3\n\nPlease"));
    EXPECT_EQ(built->icon(), QMessageBox::Warning);
    EXPECT_EQ(built->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(built->windowTitle(), QStringLiteral("Application Error"));
    EXPECT_EQ(built->textFormat(), Qt::PlainText);
    auto question = box.build("Go on?", Buttons::YesNo, Icon::None, "Tablora");
    EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question->icon(), QMessageBox::NoIcon);
}

TEST_F(QtAdapters, MessageBoxIsOwnedByItsWindowOnlyWhileTheWindowIsShown) {
    QWidget window;
    QtMessageBox box(&window);
    EXPECT_EQ(box.build("Done.", Buttons::Ok, Icon::None, "Tablora")->parentWidget(), nullptr);
    window.show();
    EXPECT_EQ(box.build("Done.", Buttons::Ok, Icon::None, "Tablora")->parentWidget(), &window);
    window.close(); // closed while work goes on
    EXPECT_EQ(box.build("Done.", Buttons::Ok, Icon::None, "Tablora")->parentWidget(), nullptr);
}

TEST_F(QtAdapters, MessageBoxAnswersAndAppliesTheTitleRule) {
    QtMessageBox box;
    QString title, text;
    whenModalOpens([&](QWidget* w) {
        auto* m = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(m, nullptr);
        title = m->windowTitle();
        text = m->text();
        m->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(box.show("Word is running.\rGo on?", Buttons::YesNo), Answer::No);
    EXPECT_EQ(title, QStringLiteral("Tablora"));
    EXPECT_EQ(text, QStringLiteral("Word is running.\nGo on?"));
    whenModalOpens([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(box.show("Done."), Answer::Ok);
}

TEST_F(QtAdapters, InputBoxGivesTheTextOrEmptyOnCancel) {
    QtInputBox input;
    auto built = input.build("Enter:\r\r(* for all)", "xl*", "Tablora");
    EXPECT_EQ(built->labelText(), QStringLiteral("Enter:\n\n(* for all)"));
    EXPECT_EQ(built->textValue(), QStringLiteral("xl*"));
    whenModalOpens([](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        d->setTextValue(QStringLiteral("csv"));
        d->accept();
    });
    EXPECT_EQ(input.ask("Enter:", "xl*"), "csv");
    whenModalOpens([](QWidget* w) { qobject_cast<QInputDialog*>(w)->reject(); });
    EXPECT_EQ(input.ask("Enter:", "xl*"), "");
}

TEST_F(QtAdapters, FiltersReadAsWrittenAndMatchWithoutRegardToCase) {
    EXPECT_EQ(qtNameFilters("All Excel Files (*.xl*)|*.xl*|"), QStringList{"All Excel Files (*.xl*)"});
    EXPECT_EQ(qtNameFilters("Text|*.txt;*.csv|All (*.*)|*.*"),
              (QStringList{"Text (*.txt *.csv)", "All (*.*)"}));
    EXPECT_TRUE(qtNameFilters("").isEmpty());

    QTemporaryDir dir;
    for (const char* name : {"a.xlsx", "B.XLS", "c.Xlsm", "notes.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QtOpenFileDialog dialog;
    dialog.setFilter("All Excel Files (*.xl*)|*.xl*|");
    auto built = dialog.build();
    EXPECT_TRUE(built->testOption(QFileDialog::DontUseNativeDialog));
    built->setDirectory(dir.path());
    auto* view = built->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList shown;
    for (int i = 0; i < 300 && shown.size() < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
        shown.clear();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
    }
    shown.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, (QStringList{"a.xlsx", "B.XLS", "c.Xlsm"}));
}

TEST_F(QtAdapters, OpenDialogAnswerForms) {
    EXPECT_EQ(openDialogAnswer({}), "");
    EXPECT_EQ(openDialogAnswer({"/d/a.xlsx"}), "/d/a.xlsx");
    EXPECT_EQ(openDialogAnswer({"/d/b.xlsx", "/d/a.xlsx"}), std::string("/d\0b.xlsx\0a.xlsx", 16));
    EXPECT_EQ(openDialogAnswer({"/a.xlsx", "/b.xlsx"}), std::string("/\0a.xlsx\0b.xlsx", 15));
}

TEST_F(QtAdapters, OpenDialogIsSetUpFromItsProperties) {
    QtOpenFileDialog dialog;
    dialog.setFlags(0x280201);
    dialog.setDialogTitle("Add File(s) - Hold Ctrl to select multiple files");
    dialog.setFilter("All Excel Files (*.xl*)|*.xl*|");
    auto built = dialog.build();
    EXPECT_EQ(built->windowTitle(), QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(built->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(built->nameFilters(), QStringList{"All Excel Files (*.xl*)"});
    EXPECT_EQ(built->acceptMode(), QFileDialog::AcceptOpen);
    dialog.setFlags(0);
    EXPECT_EQ(dialog.build()->fileMode(), QFileDialog::AnyFile);
}

TEST_F(QtAdapters, OpenDialogReturnsSeveralFilesAsFolderAndNames) {
    QTemporaryDir dir;
    for (const char* name : {"A.XLSX", "b.xls"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QtOpenFileDialog dialog;
    dialog.setFlags(0x280201);
    dialog.setFilter("All Excel Files (*.xl*)|*.xl*|");
    whenModalOpens([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        d->setDirectory(dir.path());
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"b.xls\" \"A.XLSX\""));
        QMetaObject::invokeMethod(d, "accept");
    });
    dialog.showOpen();
    const std::string folder = QDir(dir.path()).absolutePath().toStdString();
    EXPECT_EQ(dialog.fileName(), folder + std::string("\0b.xls\0A.XLSX", 13));

    dialog.setFileName("");
    whenModalOpens([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
    dialog.showOpen();
    EXPECT_EQ(dialog.fileName(), "");
}

TEST_F(QtAdapters, FolderAnswerHasNoTrailingSeparatorButTheRoot) {
    EXPECT_EQ(folderAnswer(QString()), "");
    EXPECT_EQ(folderAnswer(QStringLiteral("/")), "/");
    EXPECT_EQ(folderAnswer(QStringLiteral("/home/u/")), "/home/u");
    EXPECT_EQ(folderAnswer(QStringLiteral("/home//u")), "/home/u");
}

TEST_F(QtAdapters, SettingsLiveInTheUserStoreOfQuenwickTabloraGroupTablora) {
    QtSettingsStore store;
    QSettings raw(QSettings::UserScope, QStringLiteral("Quenwick"), QStringLiteral("Tablora"));
    ASSERT_TRUE(raw.fileName().contains(QStringLiteral(".qttest"))) << raw.fileName().toStdString();
    raw.remove(QStringLiteral("Tablora"));
    raw.sync();
    EXPECT_EQ(store.get("ShowAgain"), std::nullopt);
    store.set("ShowAgain", "1");
    store.set("Extension", "csv");
    EXPECT_EQ(store.get("ShowAgain"), std::optional<std::string>("1"));
    raw.sync();
    EXPECT_EQ(raw.value(QStringLiteral("Tablora/Extension")).toString(), QStringLiteral("csv"));
    raw.remove(QStringLiteral("Tablora"));
}

TEST_F(QtAdapters, ExplorerCommandLinesNameAnAddress) {
    EXPECT_EQ(explorerAddress("explorer \"https://tablora.example/\""), "https://tablora.example/");
    EXPECT_EQ(explorerAddress("  EXPLORER \"/home/u/Samples\" "), "/home/u/Samples");
    EXPECT_EQ(explorerAddress("explorer /tmp"), "/tmp");
    EXPECT_EQ(explorerAddress("explorers \"x\""), std::nullopt);
    EXPECT_EQ(explorerAddress("true"), std::nullopt);
    EXPECT_EQ(explorerAddress("explorer"), std::nullopt);
    EXPECT_EQ(addressUrl("https://tablora.example/"), QUrl(QStringLiteral("https://tablora.example/")));
    EXPECT_EQ(addressUrl("/home/u/a b"), QUrl::fromLocalFile(QStringLiteral("/home/u/a b")));
}

// A PATH whose xdg-open only takes notes, and fails for addresses holding "nothing-opens".
class FakeOpener {
public:
    FakeOpener()
        : oldPath_(qgetenv("PATH")) {
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
                     "case \"$1\" in *nothing-opens*) exit 3;; esac\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
    }
    ~FakeOpener() { qputenv("PATH", oldPath_); }
    QStringList opened() const {
        QFile f(dir_.filePath(QStringLiteral("opened")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

TEST_F(QtAdapters, ShellOpensAddressesThroughTheDesktopAndStartsOthersDetached) {
    FakeOpener opener;
    QtShell shell;
    int failures = 0;
    const auto failed = [&failures] { ++failures; };
    shell.startCommand("explorer \"https://tablora.example/\"", failed);
    shell.startCommand("explorer \"/tmp/Samples\"", failed);
    shell.startCommand("explorer \"/tmp/nothing-opens.html\"", failed);
    for (int i = 0; i < 500 && (opener.opened().size() < 3 || failures == 0); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QStringList opened = opener.opened(); // the openers run side by side
    opened.sort();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/tmp/Samples"), QStringLiteral("/tmp/nothing-opens.html"),
                                   QStringLiteral("https://tablora.example/")}));
    EXPECT_EQ(failures, 1) << "the opener that found no program is reported once, later";
    EXPECT_NO_THROW(shell.startCommand("true"));
    EXPECT_THROW(shell.startCommand("/nonexistent/program --x"), std::runtime_error);
    EXPECT_THROW(shell.startCommand("   "), std::runtime_error);
}

class CountingContent : public ClipboardContent {
public:
    mutable int produced = 0;
    std::vector<std::string> formats() const override { return {mime::kText, mime::kHtml, mime::kRange}; }
    std::string data(const std::string& format) const override {
        ++produced;
        if (format == mime::kText) return "a\tb\r\n1\t\xc3\xa9\r\n";
        if (format == mime::kHtml) return "<table><tr><td>a</td></tr></table>";
        if (format == mime::kRange) return std::string("R\0\1", 3);
        return {};
    }
};

TEST_F(QtAdapters, ClipboardProducesFormatsLazilyAndGivesOwnContentBack) {
    QtClipboard clipboard;
    auto content = std::make_shared<CountingContent>();
    clipboard.setContent(content);
    EXPECT_EQ(content->produced, 0);
    EXPECT_EQ(clipboard.content().get(), content.get()); // no copy
    EXPECT_EQ(content->produced, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("a\tb\r\n1\t\xc3\xa9\r\n"));
    EXPECT_GE(content->produced, 1);
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(md->data(QString::fromLatin1(mime::kRange)), QByteArray("R\0\1", 3));
}

TEST_F(QtAdapters, AFormatThatCannotBeProducedIsOfferedEmptyAndSaysWhy) {
    // A reader (a clipboard manager, say) asks for the text of a range beyond the text limit,
    // lowered here: nothing may escape into the event loop.
    const std::uint64_t saved = sheet::maxCopyTextBytes();
    sheet::maxCopyTextBytes() = 64;
    auto range = std::make_shared<sheet::CopiedRange>();
    range->rows = 10;
    range->cols = 10;
    range->addCell(0, 0, "a", 0, sheet::CellKind::Text);
    range->addCell(9, 9, "z", 0, sheet::CellKind::Text);
    QtClipboard clipboard;
    clipboard.setContent(engine::rangeClipboardContent(range));
    ::testing::internal::CaptureStderr();
    QString text;
    EXPECT_NO_THROW(text = QGuiApplication::clipboard()->text());
    const std::string err = ::testing::internal::GetCapturedStderr();
    sheet::maxCopyTextBytes() = saved;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_NE(err.find("text/plain"), std::string::npos) << err;
    EXPECT_NE(err.find("too large to copy as text"), std::string::npos) << err;
    // the other formats are still there
    EXPECT_NE(QGuiApplication::clipboard()->mimeData()->html(), QString());
}

TEST_F(QtAdapters, ClipboardReadsOtherContentAsTextHtmlAndRange) {
    QtClipboard clipboard;
    auto* md = new QMimeData;
    md->setText(QString::fromUtf8("x\ty\xe2\x82\xac"));
    md->setHtml(QStringLiteral("<b>x</b>"));
    md->setData(QString::fromLatin1(mime::kRange), QByteArray("\0\1\2", 3));
    QGuiApplication::clipboard()->setMimeData(md);
    auto c = clipboard.content();
    EXPECT_EQ(c->data(mime::kText), "x\ty\xe2\x82\xac");
    EXPECT_EQ(c->data(mime::kHtml), "<b>x</b>");
    EXPECT_EQ(c->data(mime::kRange), std::string("\0\1\2", 3));
    EXPECT_EQ(c->range(), nullptr);
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboard.text(), "");
}

TEST_F(QtAdapters, EventPumpRunsPendingEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QtEventPump pump;
    pump.doEvents();
    EXPECT_TRUE(ran);
}

TEST_F(QtAdapters, TwipsAndPixels) {
    EXPECT_EQ(twipsToPixels(120), 8);
    EXPECT_EQ(twipsToPixels(650), 43);
    EXPECT_EQ(twipsToPixels(1000), 67);
    EXPECT_EQ(twipsToPixels(6500), 433);
    EXPECT_EQ(twipsToPixels(-1065), -71);
    EXPECT_EQ(pixelsToTwips(536), 8040);
}

TEST_F(QtAdapters, WindowMapsPointerFrameAndCaption) {
    QWidget widget;
    widget.resize(200, 100);
    QtWindow window(&widget);
    window.move(1500, 3000);
    EXPECT_EQ(widget.pos(), QPoint(100, 200));
    window.setCaption("Tablora");
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Tablora"));
    // Not shown yet: the frame the window manager will add is estimated.
    const QMargins m = estimatedFrameMargins(widget);
    EXPECT_GT(m.top(), 0);
    EXPECT_EQ(window.frame().width, (200 + m.left() + m.right()) * 15);
    EXPECT_EQ(window.frame().height, (100 + m.top() + m.bottom()) * 15);
    EXPECT_EQ(window.frame().left, 1500);
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    EXPECT_EQ(estimatedFrameMargins(frameless), QMargins());

    EXPECT_FALSE(widget.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    window.setMousePointer(Pointer::Busy);
    EXPECT_EQ(widget.cursor().shape(), Qt::WaitCursor);
    // Busy covers every widget of the program, not only the window's own background.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.setMousePointer(Pointer::Busy);
    window.setMousePointer(Pointer::Custom); // no custom cursor: the arrow
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "set once, restored once";
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    QPixmap hand(32, 32);
    hand.fill(Qt::white);
    window.setCustomCursor(QCursor(hand, 12, 2));
    EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.mousePointer(), Pointer::Custom);
    window.setMousePointer(Pointer::Default); // a window's own pointer is the arrow
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QtAdapters, ABusyWindowThatGoesRestoresThePointer) {
    {
        QWidget widget;
        QtWindow window(&widget);
        window.setMousePointer(Pointer::Busy);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtAdapters, ScreenIsTheFullPrimaryScreenInTwips) {
    QtScreen screen;
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screen.width(), g.width() * 15);
    EXPECT_EQ(screen.height(), g.height() * 15);
}

TEST_F(QtAdapters, ListControlPositionsIdsAndSelection) {
    QTreeWidget tree;
    QtListControl list(&tree);
    EXPECT_EQ(tree.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    const ItemId a = list.append("/d/a.xlsx");
    const ItemId c = list.append("/d/c.xlsx");
    const ItemId b = list.add(2, "/d/b.xlsx");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2), b);
    EXPECT_EQ(list.indexOf(c), 3);
    EXPECT_EQ(list.text(a), "/d/a.xlsx");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("/d/b.xlsx"));
    EXPECT_FALSE(tree.topLevelItem(0)->flags() & Qt::ItemIsEditable);
    EXPECT_THROW(list.add(5, "x"), std::out_of_range);
    EXPECT_THROW(list.add(0, "x"), std::out_of_range);
    EXPECT_THROW(list.item(4), std::out_of_range);
    EXPECT_THROW(list.remove(0), std::out_of_range);

    EXPECT_EQ(list.selectedItem(), kNoItem);
    list.select(c);
    EXPECT_EQ(list.selectedItem(), c);
    list.select(a);
    EXPECT_EQ(list.selectedItem(), a);
    EXPECT_EQ(tree.selectedItems().size(), 1);

    list.setText(b, "/d/B.xlsx");
    EXPECT_EQ(list.text(b), "/d/B.xlsx");
    list.remove(1);
    EXPECT_EQ(list.indexOf(a), 0);
    EXPECT_THROW(list.text(a), std::out_of_range);
    EXPECT_THROW(list.select(a), std::out_of_range);
    EXPECT_EQ(list.selectedItem(), kNoItem);
    const ItemId again = list.add(1, "/d/a.xlsx");
    EXPECT_NE(again, a);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.indexOf(b), 0);
}

TEST_F(QtAdapters, ListControlHitTestScrollAndPointer) {
    QTreeWidget tree;
    tree.resize(300, 120);
    QtListControl list(&tree);
    std::vector<ItemId> ids;
    for (int i = 1; i <= 40; ++i) ids.push_back(list.append("/d/" + std::to_string(i) + ".xlsx"));
    tree.show();
    QApplication::processEvents();
    const QRect second = tree.visualItemRect(tree.topLevelItem(1));
    EXPECT_EQ(list.hitTest(second.center().x(), second.center().y()), ids[1]);
    EXPECT_EQ(list.hitTest(5, 100000), kNoItem);
    list.ensureVisible(ids[39]);
    QApplication::processEvents();
    const QRect last = tree.visualItemRect(tree.topLevelItem(39));
    EXPECT_TRUE(tree.viewport()->rect().intersects(last));

    list.setMousePointer(ListControl::kPointerCustom); // no picture yet: the arrow
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_THROW(list.setMouseIcon("/nonexistent/drag.ico"), std::runtime_error);
    list.setMouseIcon(TABLORA_SOURCE_DIR "/resources/drag.ico");
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::BitmapCursor);
    list.setMousePointer(ListControl::kPointerArrow);
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::ArrowCursor);
    list.setMousePointer(ListControl::kPointerDefault);
    EXPECT_FALSE(tree.viewport()->testAttribute(Qt::WA_SetCursor));
    list.setOleDragManual();
    EXPECT_FALSE(tree.dragEnabled());
}

TEST_F(QtAdapters, OptionGroupTextBoxAndProgressBar) {
    QWidget frame;
    QRadioButton o1(&frame), o2(&frame), o3(&frame), o4(&frame);
    o1.setChecked(true);
    QtOptionGroup options(&o1, &o2, &o3, &o4);
    EXPECT_TRUE(options.isSelected(1));
    o4.setChecked(true);
    EXPECT_FALSE(options.isSelected(1));
    EXPECT_TRUE(options.isSelected(4));
    EXPECT_FALSE(options.isSelected(0));
    EXPECT_FALSE(options.isSelected(5));

    QLineEdit edit;
    QtTextBox text(&edit);
    text.setText("; \xc3\xa9");
    EXPECT_EQ(edit.text(), QString::fromUtf8("; \xc3\xa9"));
    edit.setText(QStringLiteral(" | "));
    EXPECT_EQ(text.text(), " | ");

    QProgressBar bar;
    bar.setRange(0, 100);
    QtProgressBar progress(&bar);
    const std::pair<double, int> values[] = {{33.4, 33}, {66.6, 67}, {100, 100}, {250, 100}, {-3, 0}};
    for (const auto& [in, out] : values) {
        progress.setValue(in);
        EXPECT_EQ(bar.value(), out) << in;
    }
    progress.setValue(std::nan(""));
    EXPECT_EQ(bar.value(), 0);
}

} // namespace
