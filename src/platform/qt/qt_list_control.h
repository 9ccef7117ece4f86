#pragma once
// The file list control over a QTreeWidget in report view: one column, entries that carry only
// their text and a hidden id.
#include "platform/list_control.h"

#include <QCursor>
#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <optional>

namespace tablora::platform::qt {

class QtListControl : public ListControl {
public:
    // Sets the tree up as the list needs it: single selection, not editable, no root decoration.
    explicit QtListControl(QTreeWidget* tree);

    int count() const override;
    ItemId item(int index) const override;
    int indexOf(ItemId id) const override;
    std::string text(ItemId id) const override;
    void setText(ItemId id, const std::string& text) override;
    ItemId add(int index, const std::string& text) override;
    void remove(int index) override;
    void clear() override;
    ItemId selectedItem() const override;
    void select(ItemId id) override;
    void ensureVisible(ItemId id) override;
    void setFocus() override;
    // (x, y) in the list's viewport coordinates.
    ItemId hitTest(int x, int y) const override;
    void setMousePointer(int pointer) override;
    void setMouseIcon(const std::string& path) override;
    void setOleDragManual() override;

    int mousePointer() const { return pointer_; }
    static constexpr int kIdRole = Qt::UserRole;

private:
    QTreeWidgetItem* entry(ItemId id) const;
    ItemId idOf(const QTreeWidgetItem* item) const;
    void applyCursor();

    QPointer<QTreeWidget> tree_;
    QHash<ItemId, QTreeWidgetItem*> items_;
    ItemId nextId_ = 1;
    int pointer_ = kPointerDefault;
    std::optional<QCursor> icon_;
};

} // namespace tablora::platform::qt
