/*
 * Builds the main window as a fixed-size Qt widget laid out in twips and wires its controls to
 * handlers that forward to the file-list, drag, import and start-up routines. The constructor
 * creates platform adapters over the widgets before the drag, skin and splash steps that keep
 * references to them. setAutomation later adds or drops the import run and the Word check,
 * depending on which automation servers it is given. Form_Load assembles the start-up parts and
 * runs them. Mouse, key and drag events on the list, frame and buttons arrive through eventFilter,
 * which maps them onto the handler names the shared routines expect.
 */
#include "app/ui/form1.h"

#include "app/guide.h"
#include "app/pointer_rule.h"
#include "app/ui/picture_button.h"
#include "filelist/drop.h"
#include "filelist/folder_scan.h"
#include "filelist/list_editing.h"
#include "filelist/open_dialog.h"
#include "filelist/samples.h"
#include "import/availability_check.h"
#include "platform/qt/cursor_file.h"
#include "platform/qt/twips.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoopLocker>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>

// Resources compiled into the static library are registered by name.
static void initTabloraResources() {
    // Q_INIT_RESOURCE must be called from the global namespace, hence this file-scope helper.
    Q_INIT_RESOURCE(tablora);
}

namespace tablora::ui {

using platform::qt::twipsToPixels;

namespace {

QRect twipRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QFont arialBold(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// Keyboard shift state as the handlers see it: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers m) {
    // Ctrl+Shift gives 3; Alt alone gives 4.
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (m.testFlag(Qt::AltModifier) ? 4 : 0);
}

// Key codes as the handlers see them (only the ones they test).
int keyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Delete: return filelist::kDeleteKeyCode;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    // For A to Z the Qt codes equal the uppercase ASCII codes, so letters pass through unchanged;
    // every other key maps to 0.
    default: return qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z ? qtKey : 0;
    }
}

// The dragged data's list of files ("" when it offers none).
std::string uriList(const QMimeData* data) {
    const QString format = QString::fromLatin1(filelist::kUriListFormat);
    // Null data, or data without the uri-list format, gives an empty string.
    if (!data || !data->hasFormat(format)) return {};
    const QByteArray bytes = data->data(format);
    // The bytes are copied as they are, with no decoding.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string defaultProgramFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace

QIcon applicationIcon() {
    initTabloraResources();
    QIcon icon;
    // Each size is registered as its own file, so Qt can use the closest one where the icon
    // appears.
    for (int size : {32, 48, 128, 256})
        icon.addFile(QStringLiteral(":/tablora/icons/tablora-%1.png").arg(size), QSize(size, size));
    return icon;
}

// CustomizeWindowHint with these hints gives a title bar with minimize and close buttons but no
// maximize button.
Form1::Form1(std::string programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , programFolder_(programFolder.empty() ? defaultProgramFolder() : std::move(programFolder))
    , window_(this)
    , messageBox_(this)
    , inputBox_(this)
    , commonDialog_(this)
    , folderDialog_(this) {
    initTabloraResources();
    setObjectName(QStringLiteral("Form1"));
    // buildControls must come first, because the adapters below wrap the widgets it creates.
    buildControls();
    list_ = std::make_unique<platform::qt::QtListControl>(ListView1);
    // drag_ keeps a reference to the list adapter, so list_ must be created before it.
    drag_ = std::make_unique<filelist::ListDrag>(*list_, window_, screen_, programFolder_);
    options_ = std::make_unique<platform::qt::QtOptionGroup>(Option1, Option2, Option3, Option4);
    separatorBox_ = std::make_unique<platform::qt::QtTextBox>(Text1);
    progress_ = std::make_unique<platform::qt::QtProgressBar>(ProgressBar1);

    // The skin sees the window's controls as they are now, before anything else is set on it.
    skinWindow_ = std::make_unique<app::ui::SkinnableWidget>(this);
    skinStep_ = std::make_unique<app::Skin>(*skinWindow_, skinEngine_, fileSystem_, programFolder_);
    // skin_ and splash_ are the pointers Form_Load uses, and they start out pointing at the owned
    // steps.
    skin_ = skinStep_.get();
    splashWindow_ = std::make_unique<app::ui::SplashWindowQt>();
    splashStep_ = std::make_unique<app::Splash>(*splashWindow_, settings_, fileSystem_, events_, elapsed_,
                                                programFolder_,
                                                [this](platform::Window& w) { app::CenterForm(w, screen_); });
    splash_ = splashStep_.get();

    // F1 anywhere in the window opens the user guide.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The shortcut fires whichever child widget of this window has focus.
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &Form1::Form_Help);
}

namespace {

// The start-up test that the word processor can be started, over the given automation.
class AutomationWordCheck : public app::WordCheckStep {
public:
    AutomationWordCheck(platform::WordServer& word, platform::MessageBox& box)
        : word_(word)
        , box_(box) {}
    void CheckWordInstalled() override { import::CheckWordInstalled(word_, box_); }

private:
    platform::WordServer& word_;
    platform::MessageBox& box_;
};

} // namespace

void Form1::setAutomation(platform::WordServer* word, platform::ExcelServer* excel) {
    word_ = word;
    excel_ = excel;
    // The previous run is dropped first, so a call with either server null leaves no import run
    // and PushButton2_Click does nothing.
    importRun_.reset();
    if (word_ && excel_)
        importRun_ = std::make_unique<import::ImportRun>(
            import::ImportContext{messageBox_, *list_, window_, events_, clipboard_, *word_, *excel_,
                                  *options_, *separatorBox_, *progress_});
    automationWordCheck_.reset();
    // The Word check needs only the Word server, so it can exist without an import run.
    if (word_) automationWordCheck_ = std::make_unique<AutomationWordCheck>(*word_, messageBox_);
}

Form1::~Form1() = default;

void Form1::buildControls() {
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without auto-fill the white palette would not be painted behind the children.
    setAutoFillBackground(true);
    setFont(arialBold(12)); // Arial 9 pt
    // Tracking delivers mouse moves with no button held, which feeds the pointer rule in
    // mouseMoveEvent.
    setMouseTracking(true);

    auto name = [](QWidget* w, const char* n) { w->setObjectName(QString::fromLatin1(n)); };
    auto noPropagation = [](QWidget* w) { w->setAttribute(Qt::WA_NoMousePropagation); };

    ListView1 = new QTreeWidget(this);
    name(ListView1, "ListView1");
    ListView1->setGeometry(twipRect(120, 120, 6840, 2535));
    ListView1->setFont(arialBold(12));
    ListView1->setToolTip(QString::fromLatin1(kListToolTip));
    ListView1->setColumnCount(1);
    ListView1->setHeaderHidden(false);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListView1->setAcceptDrops(true);
    // Drops must be accepted on the viewport as well, since that widget receives the drag events.
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->viewport()->setMouseTracking(true);
    // The viewport filter carries mouse and drag events and the view filter carries keys;
    // eventFilter tells them apart by the watched object.
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);
    // WA_NoMousePropagation stops unhandled mouse events from reaching Form1, so the background
    // pointer rule fires only over the form itself.
    noPropagation(ListView1);
    noPropagation(ListView1->viewport());

    Frame1 = new QGroupBox(QStringLiteral("Formatting Options"), this);
    name(Frame1, "Frame1");
    Frame1->setGeometry(twipRect(120, 3750, 7800, 1815));
    // The caption sits on the frame's top line, as a frame's does on the desktop it came from.
    Frame1->setStyleSheet(QStringLiteral(
        "QGroupBox#Frame1 { border: 1px solid #a0a0a0; border-radius: 2px; margin-top: 7px; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
        " padding: 0px 2px; }"));
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);
    noPropagation(Frame1);

    struct OptionLayout {
        QRadioButton** control;
        const char* name;
        const char* text;
        int left, top, width, height;
    };
    const OptionLayout options[] = {
        {&Option1, "Option1", "Do not format appearance in Word", 240, 300, 3495, 255},
        {&Option2, "Option2", "Separate each column with a space", 240, 650, 3495, 255},
        {&Option3, "Option3", "Separate each column with a comma", 240, 1000, 3735, 255},
        {&Option4, "Option4", "Separate each column with a x:", 240, 1350, 3075, 255},
    };
    for (const auto& o : options) {
        auto* button = new QRadioButton(QString::fromLatin1(o.text), Frame1);
        name(button, o.name);
        button->setGeometry(twipRect(o.left, o.top, o.width, o.height));
        noPropagation(button); // option buttons have no pointer handler of their own
        // The frame's style sheet stops inheritance: the window's font and colours are given.
        button->setFont(font());
        button->setPalette(white);
        *o.control = button;
    }
    // Option1 starts checked; the radio buttons are exclusive because they share Frame1 as parent.
    Option1->setChecked(true);

    // Text1 is a child of Frame1, so its geometry is relative to the frame and sits beside
    // Option4.
    Text1 = new QLineEdit(Frame1);
    name(Text1, "Text1");
    Text1->setGeometry(twipRect(3360, 1320, 1575, 330));
    Text1->setFont(font());
    noPropagation(Text1);

    auto arrow = [](const char* file) {
        return QPixmap(QStringLiteral(":/tablora/icons/") + QString::fromLatin1(file));
    };
    PushButton5 = new PictureButton(QStringLiteral("Move Up"), arrow("move-up.png"), this);
    name(PushButton5, "PushButton5");
    PushButton5->setGeometry(twipRect(7080, 120, 840, 1200));
    PushButton6 = new PictureButton(QStringLiteral("Move Down"), arrow("move-down.png"), this);
    name(PushButton6, "PushButton6");
    PushButton6->setGeometry(twipRect(7080, 1440, 840, 1200));

    ProgressBar1 = new QProgressBar(this);
    name(ProgressBar1, "ProgressBar1");
    ProgressBar1->setGeometry(twipRect(120, 6225, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    noPropagation(ProgressBar1);

    // The helper writes the new button back through the member pointer it is given.
    auto button = [&](QPushButton** control, const char* n, const char* text, int l, int t, int w, int h) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        name(b, n);
        b->setGeometry(twipRect(l, t, w, h));
        *control = b;
    };
    button(&PushButton1, "PushButton1", "Add Excel File(s)", 120, 2760, 3840, 405);
    button(&PushButton4, "PushButton4", "Add All Excel File(s) In Folder", 4080, 2760, 3840, 405);
    button(&PushButton2, "PushButton2", "Start Importing To Word", 120, 5700, 7800, 405);
    button(&PushButton3, "PushButton3", "Clear List", 120, 3270, 3840, 405);
    button(&PushButton7, "PushButton7", "Load Sample/Example Files", 4080, 3270, 3840, 405);

    for (QPushButton* b :
         {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PushButton7}) {
        b->setFont(arialBold(15)); // Arial 11.25 pt
        // autoDefault is off, so pressing Enter in the window does not click a focused button.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setMouseTracking(true);
        b->installEventFilter(this);
        noPropagation(b);
    }

    // Tab order as laid out.
    const QList<QWidget*> order{ListView1,   Frame1,      Option1,     Option2,     Option3,
                                Option4,     Text1,       PushButton5, PushButton6, ProgressBar1,
                                PushButton1, PushButton4, PushButton2, PushButton3, PushButton7};
    // The pairs are chained in order, giving 14 calls for the 15 widgets.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    // The item click arms a drag: it comes with the press, after the selection has followed it.
    connect(ListView1, &QTreeWidget::itemPressed, this, [this] { ListView1_ItemClick(); });
}

filelist::FileListContext Form1::fileListContext() {
    // The context is built fresh on each call from references; it dereferences shell_, which must
    // be set by then.
    return filelist::FileListContext{*list_,      window_, messageBox_, inputBox_, folderDialog_,
                                     fileSystem_, events_, settings_,   *shell_,   programFolder_};
}

void Form1::Form_Load() {
    // A test override comes first, then the automation-backed check, then the no-op step.
    app::WordCheckStep* wordCheck = wordCheckOverride_     ? wordCheckOverride_
                                    : automationWordCheck_ ? automationWordCheck_.get()
                                                           : &noStep_;
    // shell_ and random_ are dereferenced here, so both must be set before Form_Load runs.
    app::StartupParts parts{window_, screen_, fileSystem_, *shell_,  messageBox_, *random_,
                            clock_,  *this,   *skin_,      *splash_, *wordCheck,  programFolder_};
    app::runStartup(parts);
}

// ---- start-up parts

void Form1::clearSeparator() {
    Text1->clear();
}

void Form1::loadCustomCursor(const std::string& path) {
    window_.setCustomCursor(platform::qt::loadCursorFile(path));
}

void Form1::setApplicationIcon() {
    setWindowIcon(applicationIcon());
}

void Form1::addListColumn(const std::string& header, int widthTwips) {
    ListView1->setColumnCount(1);
    // The column count is reset to one and the header replaced, so repeated calls never add
    // columns.
    ListView1->setHeaderLabels({QString::fromStdString(header)});
    ListView1->setColumnWidth(0, twipsToPixels(widthTwips));
}

// ---- buttons

void Form1::PushButton1_Click() {
    filelist::PushButton1_Click(commonDialog_, *list_, &messageBox_);
}

void Form1::PushButton2_Click() {
    // Without automation (see setAutomation) there is nothing to import into.
    if (!importRun_) return;
    // Closing the window while the run goes on does not end the program before the run is done:
    // its document then shows like any other, and the program ends with the last window.
    const QEventLoopLocker keepRunning;
    // The locker lives until the run returns, keeping the event loop alive throughout the import.
    importRun_->PushButton2_Click();
}

void Form1::PushButton3_Click() {
    filelist::PushButton3_Click(*list_, messageBox_);
}

void Form1::PushButton4_Click() {
    filelist::PushButton4_Click(fileListContext());
}

void Form1::PushButton5_Click() {
    filelist::PushButton5_Click(*list_);
}

void Form1::PushButton6_Click() {
    filelist::PushButton6_Click(*list_);
}

void Form1::PushButton7_Click() {
    filelist::PushButton7_Click(fileListContext());
}

// ---- the list

void Form1::ListView1_KeyDown(int code, int shift) {
    filelist::ListView1_KeyDown(*list_, code, shift);
}

void Form1::ListView1_DblClick() {
    filelist::ListView1_DblClick(*list_);
}

void Form1::ListView1_ItemClick() {
    drag_->ListView1_ItemClick();
}

void Form1::ListView1_MouseDown() {
    drag_->ListView1_MouseDown();
}

void Form1::ListView1_MouseMove(int x, int y) {
    drag_->ListView1_MouseMove(x, y); // the pointer rule, then one drag step
}

void Form1::ListView1_MouseUp() {
    drag_->ListView1_MouseUp();
}

filelist::DropEffect Form1::ListView1_OLEDragOver(const QMimeData* dragged) {
    // Without MIME data there is nothing to drop.
    if (!dragged) return filelist::DropEffect::None;
    std::vector<std::string> formats;
    // The format names are copied into std::string so the shared routine stays free of Qt.
    for (const QString& f : dragged->formats()) formats.push_back(f.toStdString());
    return filelist::ListView1_OLEDragOver(formats, uriList(dragged));
}

void Form1::ListView1_OLEDragDrop(const std::vector<std::string>& paths) {
    filelist::ListView1_OLEDragDrop(fileListContext(), paths);
}

void Form1::takeDrop(std::vector<std::string> paths) {
    // When add returns false, no new timer is scheduled for these paths.
    if (!drops_.add(std::move(paths))) return;
    // The zero-delay timer runs the queued drops after the drop event has returned to the event
    // loop.
    QTimer::singleShot(0, this, [this] {
        drops_.run([this](const std::vector<std::string>& dropped) { ListView1_OLEDragDrop(dropped); });
        // The completion callback fires only once the queue is empty.
        if (dropsHandled_ && drops_.waiting() == 0) dropsHandled_();
    });
}

void Form1::bringToFront() {
    // A minimized window is restored before it is raised and activated.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void Form1::Form_Help() {
    app::OpenGuide(fileSystem_, *shell_, messageBox_, programFolder_);
}

// ---- pointer rule

void Form1::PushButton_MouseMove() {
    app::pointerOverButton(window_);
}

void Form1::Frame1_MouseMove() {
    app::pointerOverBackground(window_);
}

void Form1::Form_MouseMove() {
    app::pointerOverBackground(window_);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    // The pointer rule runs before the base class handles the move.
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

bool Form1::listEvent(QEvent* event) {
    switch (event->type()) {
    // Press and release return false, so the view still updates its selection.
    case QEvent::MouseButtonPress: ListView1_MouseDown(); return false;
    case QEvent::MouseButtonRelease: ListView1_MouseUp(); return false;
    // Returning true keeps the view from doing its own double-click handling.
    case QEvent::MouseButtonDblClick: ListView1_DblClick(); return true;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        const QPoint at = move->position().toPoint();
        ListView1_MouseMove(at.x(), at.y());
        // While a button is held the drag carries the entry; the view must not select along.
        return move->buttons() != Qt::NoButton;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Enter and move get the same test; only a Copy verdict is accepted.
        if (ListView1_OLEDragOver(drag->mimeData()) == filelist::DropEffect::Copy) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop is tested again, since the drag may have ended over data that no longer
        // qualifies.
        if (ListView1_OLEDragOver(drop->mimeData()) != filelist::DropEffect::Copy) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The source (a file manager) waits for this answer; a large folder is walked later.
        takeDrop(filelist::DroppedPaths(uriList(drop->mimeData())));
        return true;
    }
    default: return false;
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Every viewport event goes to listEvent, whose return value decides whether the view also
    // sees it.
    if (ListView1 && watched == ListView1->viewport()) return listEvent(event);
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        ListView1_KeyDown(keyCode(key->key()), shiftState(key->modifiers()));
        return false; // the key goes on to the list
    }
    // Moves over the frame apply the background rule, and moves over any push button apply the
    // button rule; both events still pass on.
    if (event->type() == QEvent::MouseMove) {
        if (watched == Frame1)
            Frame1_MouseMove();
        else if (qobject_cast<QPushButton*>(watched))
            PushButton_MouseMove();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tablora::ui
