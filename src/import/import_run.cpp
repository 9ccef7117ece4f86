#include "import/import_run.h"

#include "import/excel_extraction.h"
#include "import/word_output.h"
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/failure_trap.h"
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/list_control.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tablora::import {

using platform::FailureTrap;

namespace {
struct RunningFlag {
    explicit RunningFlag(bool& f)
        : flag(f) {
        flag = true;
    }
    ~RunningFlag() { flag = false; }
    bool& flag;
};
} // namespace

void ImportRun::PushButton2_Click() {
    if (running_) return;
    RunningFlag guard(running_);
    FailureTrap trap(&c_.box, platform::trapLocation("Form1", "PushButton2_Click"));

    if (!trap.test(100, [&] { return c_.list.count() > 0; })) {
        trap.step(160, [&] { c_.box.show("No files added."); });
        return;
    }
    bool cancel = false;
    trap.step(102, [&] { cancel = CancelIfWordOpen(c_.word, c_.box); });
    if (cancel) return;
    trap.step(104, [&] { c_.window.setMousePointer(platform::Pointer::Busy); });

    // Without an instance and a document there is nothing to import into: the run says so once,
    // walks nothing and does not claim to be done.
    std::shared_ptr<platform::WordApplication> word;
    bool ready = trap.step(106, [&] {
        word = c_.word.createObject();
        if (!word) throw std::runtime_error("The document engine could not be started.");
    });
    ready = ready && trap.step(108, [&] { word->documentsAdd(); });
    if (ready) {
        walk(*word, trap);
        trap.step(146, [&] { word->setVisible(true); });
        trap.step(154, [&] { c_.box.show("Done."); });
    }
    trap.step(156, [&] { c_.progress.setValue(0); });
    trap.step(158, [&] { c_.window.setMousePointer(platform::Pointer::Default); });
}

void ImportRun::walk(platform::WordApplication& word, FailureTrap& trap) {
    int limit = 0;
    // A count that cannot be read leaves no safe way through the list: go on at making the
    // document visible.
    if (!trap.step(110, [&] { limit = c_.list.count(); })) return;

    std::string path;
    for (int i = 1; i <= limit; ++i) {
        trap.setFile({});
        trap.step(112, [&] { c_.events.doEvents(); });
        trap.step(114, [&] {
            int count = c_.list.count();
            if (count == 0) throw std::runtime_error("Division by zero");
            c_.progress.setValue(static_cast<double>(i) / count * 100.0);
        });
        // A workbook whose content could not be obtained contributes nothing: neither the previous
        // workbook's content nor whatever else the clipboard holds is inserted in its place. An
        // entry that cannot be read is not extracted either.
        if (!trap.step(116, [&] { path = c_.list.text(c_.list.item(i)); })) continue;
        trap.setFile(path);
        bool copied = false;
        trap.step(118, [&] { copied = CopyExcelFileToClipboard(path, c_.excel, c_.box); });
        auto done = [&](bool inserted) {
            if (c_.observer) c_.observer->workbookDone(path, inserted);
        };
        if (!copied) {
            done(false);
            continue;
        }
        // The clipboard is read here in every format; its text is made only by a text format, in
        // one pass with its separator. The paste never uses the text, so a failed read here does
        // not keep it from pasting.
        std::shared_ptr<const platform::ClipboardContent> content;
        const bool read = trap.step(120, [&] { content = c_.clipboard.content(); });

        auto typeSeparated = [&](int line, const std::function<std::string()>& separator) {
            if (!read) return false;
            std::string sep = "\t"; // a separator that cannot be read leaves the text as copied
            trap.step(line, [&] { sep = separator(); });
            // Typed a piece of whole rows at a time: the text is never held whole.
            std::optional<SeparatedText> text;
            if (!trap.step(line, [&] { text.emplace(*content, sep); })) return false;
            std::string piece;
            for (bool more = true;;) {
                if (!trap.step(line, [&] { more = text->next(piece); })) return false;
                if (!more) return true;
                if (!trap.step(line + 2, [&] { word.selectionTypeText(piece); })) return false;
            }
        };
        bool inserted = false;
        if (trap.test(122, [&] { return c_.options.isSelected(1); }))
            inserted = trap.step(124, [&] { word.selectionPaste(); });
        else if (trap.test(126, [&] { return c_.options.isSelected(2); }))
            inserted = typeSeparated(128, [] { return std::string(" "); });
        else if (trap.test(132, [&] { return c_.options.isSelected(3); }))
            inserted = typeSeparated(134, [] { return std::string(","); });
        else if (trap.test(138, [&] { return c_.options.isSelected(4); }))
            inserted = typeSeparated(140, [&] { return c_.text1.text(); });
        done(inserted);
        // 144: next workbook.
    }
    trap.setFile({});
}

} // namespace tablora::import
