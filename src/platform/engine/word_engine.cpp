#include "platform/engine/word_engine.h"

#include "document/docx_writer.h"
#include "sheet/range_codec.h"

#include <algorithm>
#include <stdexcept>

namespace tablora::platform::engine {

namespace {

class WordInstance;

bool offers(const std::vector<std::string>& formats, const char* format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

} // namespace

struct WordEngine::Shared {
    Clipboard& clipboard;
    DocumentPresenter& presenter;
    HtmlReader* html;
    std::optional<doc::SaveFormat> outputFormat = doc::SaveFormat::Docx;
    std::function<doc::PageSetup()> pageSetup;
    std::mutex mutex;
    std::uint64_t nextDocument = 1;
    std::uint64_t clock = 0;
    struct Entry {
        std::weak_ptr<WordInstance> weak;
        std::shared_ptr<WordInstance> strong; // held while visible: the user has it
        std::uint64_t activeSince = 0;
    };
    std::vector<Entry> entries;

    Shared(Clipboard& c, DocumentPresenter& p, HtmlReader* h)
        : clipboard(c)
        , presenter(p)
        , html(h) {}

    void prune() {
        std::erase_if(entries, [](const Entry& e) { return e.weak.expired(); });
    }
};

namespace {

class WordInstance : public WordApplication, public std::enable_shared_from_this<WordInstance> {
public:
    explicit WordInstance(std::weak_ptr<WordEngine::Shared> shared)
        : shared_(std::move(shared)) {}

    std::string name() const override {
        alive();
        return kWordName;
    }

    void documentsAdd() override {
        auto s = alive();
        std::uint64_t n;
        std::function<doc::PageSetup()> page;
        {
            std::lock_guard lock(s->mutex);
            n = s->nextDocument++;
            page = s->pageSetup;
        }
        auto doc = std::make_shared<doc::Document>("Document" + std::to_string(n));
        if (page) doc->setPageSetup(page());
        documents_.push_back({doc, false, false, 0});
        active_ = doc;
        if (visible_) show(*s, documents_.back());
    }

    void selectionPaste() override {
        auto s = alive();
        doc::Document& d = activeDocument();
        auto content = s->clipboard.content();
        if (auto range = content->range()) {
            admit(*s, {range});
            d.pasteRange(std::move(range));
            return;
        }
        const auto formats = content->formats();
        if (offers(formats, mime::kRange)) {
            if (auto range = sheet::decodeRange(content->data(mime::kRange))) {
                admit(*s, {range});
                d.pasteRange(std::move(range));
                return;
            }
        }
        if (s->html && offers(formats, mime::kHtml)) {
            const auto blocks = s->html->read(content->data(mime::kHtml));
            std::vector<doc::Table> tables;
            for (const auto& b : blocks)
                if (const auto* t = std::get_if<doc::Table>(&b); t && *t) tables.push_back(*t);
            admit(*s, tables);
            d.insertBlocks(blocks);
            return;
        }
        if (offers(formats, mime::kText)) {
            d.typeText(content->data(mime::kText));
            return;
        }
        throw std::runtime_error("The clipboard holds nothing that can be pasted.");
    }

    void selectionTypeText(const std::string& text) override {
        alive();
        activeDocument().typeText(text);
    }

    void setVisible(bool visible) override {
        auto s = alive();
        if (visible == visible_) return;
        visible_ = visible;
        if (!visible) return;
        {
            std::lock_guard lock(s->mutex);
            for (auto& e : s->entries)
                if (e.weak.lock().get() == this) {
                    e.strong = shared_from_this();
                    e.activeSince = ++s->clock;
                }
        }
        for (auto& d : documents_)
            if (!d.presented) show(*s, d);
    }

    void quit() override {
        auto s = shared_.lock();
        if (quit_) return;
        end(s.get());
    }

    // The user closed one of the documents this instance showed. True when it owned it.
    bool closeDocument(const doc::Document* document, WordEngine::Shared& s) {
        bool mine = false, anyOpen = false;
        for (auto& d : documents_) {
            if (d.doc.get() == document && d.presented) {
                d.closed = true;
                mine = true;
            }
            if (d.presented && !d.closed) anyOpen = true;
        }
        if (mine) {
            std::erase_if(documents_, [&](const Doc& d) { return d.doc.get() == document; });
            if (active_.get() == document) active_ = documents_.empty() ? nullptr : documents_.back().doc;
            if (!anyOpen) end(&s);
        }
        return mine;
    }

    bool ended() const { return quit_; }

private:
    struct Doc {
        std::shared_ptr<doc::Document> doc;
        bool presented = false;
        bool closed = false;
        std::uint64_t docxBytes = 0; // the least its tables take of a .docx
    };

    std::shared_ptr<WordEngine::Shared> alive() const {
        auto s = shared_.lock();
        if (quit_ || !s) throw std::runtime_error("The word processor is no longer running.");
        return s;
    }

    // Refuses pasted tables that the output format cannot hold, before anything goes in; counts
    // those it lets in.
    void admit(WordEngine::Shared& s, const std::vector<doc::Table>& tables) {
        {
            std::lock_guard lock(s.mutex);
            if (s.outputFormat != doc::SaveFormat::Docx) return;
        }
        activeDocument();
        Doc& d = *std::find_if(documents_.begin(), documents_.end(),
                               [&](const Doc& x) { return x.doc == active_; });
        std::uint64_t bytes = d.docxBytes;
        for (const auto& t : tables) {
            doc::checkDocxCanHold(bytes, *t);
            bytes += doc::docxTableBytesFloor(*t);
        }
        d.docxBytes = bytes;
    }

    doc::Document& activeDocument() {
        if (!active_) throw std::runtime_error("This command is not available because no document is open.");
        return *active_;
    }

    void show(WordEngine::Shared& s, Doc& d) {
        d.presented = true;
        s.presenter.present(d.doc);
    }

    // Leaves the registry. The documents already shown stay with their windows.
    void end(WordEngine::Shared* s) {
        quit_ = true;
        documents_.clear();
        active_.reset();
        if (!s) return;
        std::shared_ptr<WordInstance> keep; // released after the lock
        std::lock_guard lock(s->mutex);
        for (auto& e : s->entries)
            if (e.weak.lock().get() == this) {
                keep = std::move(e.strong);
                e.weak.reset();
            }
        s->prune();
    }

    std::weak_ptr<WordEngine::Shared> shared_;
    std::vector<Doc> documents_;
    std::shared_ptr<doc::Document> active_;
    bool visible_ = false;
    bool quit_ = false;
};

} // namespace

WordEngine::WordEngine(Clipboard& clipboard, DocumentPresenter& presenter, HtmlReader* html)
    : shared_(std::make_shared<Shared>(clipboard, presenter, html)) {}

void WordEngine::setOutputFormat(std::optional<doc::SaveFormat> format) {
    std::lock_guard lock(shared_->mutex);
    shared_->outputFormat = format;
}

void WordEngine::setPageSetup(std::function<doc::PageSetup()> page) {
    std::lock_guard lock(shared_->mutex);
    shared_->pageSetup = std::move(page);
}

WordEngine::~WordEngine() {
    // Visible instances hold nothing of the engine but a weak reference; dropping the registry
    // ends them all.
    std::vector<std::shared_ptr<WordInstance>> strong;
    {
        std::lock_guard lock(shared_->mutex);
        for (auto& e : shared_->entries) strong.push_back(std::move(e.strong));
        shared_->entries.clear();
    }
}

std::shared_ptr<WordApplication> WordEngine::createObject() {
    if (failCreate) throw std::runtime_error("The word processor could not be started.");
    auto instance = std::make_shared<WordInstance>(shared_);
    std::lock_guard lock(shared_->mutex);
    shared_->prune();
    shared_->entries.push_back({instance, nullptr, ++shared_->clock});
    return instance;
}

std::shared_ptr<WordApplication> WordEngine::getObject() {
    std::lock_guard lock(shared_->mutex);
    shared_->prune();
    std::shared_ptr<WordInstance> best;
    std::uint64_t since = 0;
    for (auto& e : shared_->entries) {
        auto p = e.weak.lock();
        if (p && !p->ended() && e.activeSince >= since) {
            best = std::move(p);
            since = e.activeSince;
        }
    }
    if (!best) throw std::runtime_error("The word processor is not running.");
    return best;
}

void WordEngine::documentClosed(const std::shared_ptr<doc::Document>& document) {
    std::vector<std::shared_ptr<WordInstance>> live;
    {
        std::lock_guard lock(shared_->mutex);
        for (auto& e : shared_->entries)
            if (auto p = e.weak.lock()) live.push_back(std::move(p));
    }
    for (auto& p : live)
        if (p->closeDocument(document.get(), *shared_)) break;
}

std::size_t WordEngine::instanceCount() {
    std::lock_guard lock(shared_->mutex);
    shared_->prune();
    return shared_->entries.size();
}

} // namespace tablora::platform::engine
