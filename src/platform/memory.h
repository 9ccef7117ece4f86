#pragma once
// In-memory implementations of platform pieces that need no window: the command line uses them,
// and tests use them as fakes.
#include "platform/clipboard.h"
#include "platform/list_control.h"

#include <memory>
#include <string>
#include <vector>

namespace tablora::platform {

// A clipboard inside this process.
class MemoryClipboard : public Clipboard {
public:
    bool failReads = false;
    int reads = 0;
    void setContent(std::shared_ptr<const ClipboardContent> c) override { content_ = std::move(c); }
    std::shared_ptr<const ClipboardContent> content() override;
    void setText(const std::string& text);

private:
    std::shared_ptr<const ClipboardContent> content_;
};

// A list of strings with the list control's operations, selection, ids and pointer state: the
// file list of the command line, and the list control of tests.
class MemoryList : public ListControl {
public:
    MemoryList() = default;
    explicit MemoryList(const std::vector<std::string>& texts);

    std::vector<std::string> texts() const;
    int focusCount = 0;
    std::vector<ItemId> ensuredVisible;
    int pointer = kPointerDefault;
    std::string mouseIcon;
    bool failMouseIcon = false;
    bool oleManual = false;
    // Rows are `rowHeight` pixels tall from y = 0; hitTest uses it.
    int rowHeight = 17;

    int count() const override { return static_cast<int>(items_.size()); }
    ItemId item(int index) const override;
    int indexOf(ItemId id) const override;
    std::string text(ItemId id) const override;
    void setText(ItemId id, const std::string& text) override;
    ItemId add(int index, const std::string& text) override;
    void remove(int index) override;
    void clear() override;
    ItemId selectedItem() const override { return indexOf(selected_) ? selected_ : kNoItem; }
    void select(ItemId id) override;
    void ensureVisible(ItemId id) override { ensuredVisible.push_back(id); }
    void setFocus() override { ++focusCount; }
    ItemId hitTest(int x, int y) const override;
    void setMousePointer(int p) override { pointer = p; }
    void setMouseIcon(const std::string& path) override;
    void setOleDragManual() override { oleManual = true; }

private:
    struct Entry {
        ItemId id;
        std::string text;
    };
    std::vector<Entry> items_;
    ItemId nextId_ = 1;
    ItemId selected_ = kNoItem;
};

} // namespace tablora::platform
