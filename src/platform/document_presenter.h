#pragma once
// Where a document goes when its word-processor instance is made visible: the Qt program opens
// a document window on it, the command-line program saves it. When the user closes a window, it
// tells the engine (engine::WordEngine::documentClosed).
#include <memory>

namespace tablora::doc {
class Document;
}

namespace tablora::platform {

class DocumentPresenter {
public:
    virtual ~DocumentPresenter() = default;
    virtual void present(std::shared_ptr<doc::Document> document) = 0;
};

} // namespace tablora::platform
