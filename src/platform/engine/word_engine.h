#pragma once
// The in-process word processor: the automation server the import run drives, over the document
// engine. Instances live in a registry of the process so that attaching finds the active one.
//
// Lifetime of an instance: it is alive from its creation until quit(), or until the user has
// closed every document it showed. A hidden instance that the program no longer holds ends too
// (nobody can reach it). The active instance is the one most recently created or made visible
// among those alive.
#include "document/document.h"
#include "document/save.h"
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/document_presenter.h"
#include "platform/html_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tablora::platform::engine {

inline constexpr const char* kWordName = "Microsoft Word";

class WordEngine : public WordServer {
public:
    // The clipboard and the presenter must outlive the engine and its instances. `html` may be
    // null: HTML on the clipboard is then pasted as its plain text.
    WordEngine(Clipboard& clipboard, DocumentPresenter& presenter, HtmlReader* html = nullptr);
    ~WordEngine() override;

    std::shared_ptr<WordApplication> createObject() override;
    std::shared_ptr<WordApplication> getObject() override;

    // Called by the document window when the user closes a document. When it was the last
    // document its instance showed, the instance ends.
    void documentClosed(const std::shared_ptr<doc::Document>& document);

    // The format the documents are to be saved in: nothing for one that save() does not write (a
    // PDF). A pasted range that a .docx cannot hold (see doc::checkDocxCanHold) is refused at the
    // paste when it is Docx, and the document stays as it was; the other formats' writers refuse
    // a document past their own limits (doc::saveLimits()) as they write it. Docx unless set.
    void setOutputFormat(std::optional<doc::SaveFormat> format);
    // Gives each new document its page: the one `page` returns when the document is made (the
    // user's last choice, the locale's paper). Letter portrait unless set.
    void setPageSetup(std::function<doc::PageSetup()> page);

    // For tests: createObject fails as when the word processor is missing.
    bool failCreate = false;
    // Number of live instances.
    std::size_t instanceCount();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace tablora::platform::engine
