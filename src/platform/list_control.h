#pragma once
#include <cstdint>
#include <string>

namespace tablora::platform {

// Identity of one list entry. An entry re-created with the same text is a new entry with a new
// id; an id whose entry is gone stays harmless (indexOf gives 0).
using ItemId = std::uint64_t;
inline constexpr ItemId kNoItem = 0;

// The list control's operations that the program uses. Positions count from 1. Operations
// given a position outside 1..count (add: 1..count+1) throw std::out_of_range.
class ListControl {
public:
    // List pointer values.
    static constexpr int kPointerDefault = 0;
    static constexpr int kPointerArrow = 1;
    static constexpr int kPointerCustom = 99;

    virtual ~ListControl() = default;
    virtual int count() const = 0;
    virtual ItemId item(int index) const = 0;
    // Position of an entry, 0 when it is no longer in the list.
    virtual int indexOf(ItemId id) const = 0;
    virtual std::string text(ItemId id) const = 0; // throws when the entry is gone
    virtual void setText(ItemId id, const std::string& text) = 0;
    virtual ItemId add(int index, const std::string& text) = 0;
    ItemId append(const std::string& text) { return add(count() + 1, text); }
    virtual void remove(int index) = 0;
    virtual void clear() = 0;
    virtual ItemId selectedItem() const = 0; // kNoItem when none
    virtual void select(ItemId id) = 0;
    virtual void ensureVisible(ItemId id) = 0;
    virtual void setFocus() = 0;
    // The entry under a point in the list's own coordinates (pixels), or kNoItem.
    virtual ItemId hitTest(int x, int y) const = 0;
    virtual void setMousePointer(int pointer) = 0;
    // Loads a picture file as the list's custom pointer; throws when it cannot be loaded.
    virtual void setMouseIcon(const std::string& path) = 0;
    // Manual mode: the list never starts a drag-and-drop of its entries by itself.
    virtual void setOleDragManual() = 0;
};

} // namespace tablora::platform
