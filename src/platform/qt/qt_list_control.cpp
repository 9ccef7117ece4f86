#include "platform/qt/qt_list_control.h"

#include "platform/qt/cursor_file.h"

#include <QHeaderView>
#include <stdexcept>

namespace tablora::platform::qt {

QtListControl::QtListControl(QTreeWidget* tree)
    : tree_(tree) {
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSortingEnabled(false);
    tree->setDragEnabled(false);
}

namespace {
[[noreturn]] void outOfBounds() {
    throw std::out_of_range("Index out of bounds");
}
[[noreturn]] void notFound() {
    throw std::out_of_range("Element not found");
}
} // namespace

int QtListControl::count() const {
    return tree_ ? tree_->topLevelItemCount() : 0;
}

ItemId QtListControl::idOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kIdRole).toULongLong() : kNoItem;
}

QTreeWidgetItem* QtListControl::entry(ItemId id) const {
    QTreeWidgetItem* item = items_.value(id, nullptr);
    // An entry the tree no longer holds counts as gone.
    if (!item || !tree_ || tree_->indexOfTopLevelItem(item) < 0) return nullptr;
    return item;
}

ItemId QtListControl::item(int index) const {
    if (index < 1 || index > count()) outOfBounds();
    return idOf(tree_->topLevelItem(index - 1));
}

int QtListControl::indexOf(ItemId id) const {
    QTreeWidgetItem* item = entry(id);
    return item ? tree_->indexOfTopLevelItem(item) + 1 : 0;
}

std::string QtListControl::text(ItemId id) const {
    QTreeWidgetItem* item = entry(id);
    if (!item) notFound();
    return item->text(0).toStdString();
}

void QtListControl::setText(ItemId id, const std::string& text) {
    QTreeWidgetItem* item = entry(id);
    if (!item) notFound();
    item->setText(0, QString::fromStdString(text));
}

ItemId QtListControl::add(int index, const std::string& text) {
    if (index < 1 || index > count() + 1) outOfBounds();
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    const ItemId id = nextId_++;
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
    tree_->insertTopLevelItem(index - 1, item);
    items_.insert(id, item);
    return id;
}

void QtListControl::remove(int index) {
    if (index < 1 || index > count()) outOfBounds();
    const bool wasSelected = tree_->topLevelItem(index - 1)->isSelected();
    QTreeWidgetItem* item = tree_->takeTopLevelItem(index - 1);
    items_.remove(idOf(item));
    delete item;
    // Removing the selected entry leaves no entry selected; the view would otherwise select
    // the neighbour that becomes current.
    if (wasSelected) tree_->clearSelection();
}

void QtListControl::clear() {
    items_.clear();
    if (tree_) tree_->clear();
}

ItemId QtListControl::selectedItem() const {
    if (!tree_) return kNoItem;
    const auto selected = tree_->selectedItems();
    return selected.isEmpty() ? kNoItem : idOf(selected.first());
}

void QtListControl::select(ItemId id) {
    QTreeWidgetItem* item = entry(id);
    if (!item) notFound();
    tree_->setCurrentItem(item);
    item->setSelected(true);
}

void QtListControl::ensureVisible(ItemId id) {
    QTreeWidgetItem* item = entry(id);
    if (!item) notFound();
    tree_->scrollToItem(item);
}

void QtListControl::setFocus() {
    if (tree_) tree_->setFocus(Qt::OtherFocusReason);
}

ItemId QtListControl::hitTest(int x, int y) const {
    if (!tree_) return kNoItem;
    return idOf(tree_->itemAt(QPoint(x, y)));
}

void QtListControl::setMousePointer(int pointer) {
    pointer_ = pointer;
    applyCursor();
}

void QtListControl::setMouseIcon(const std::string& path) {
    icon_ = loadCursorFile(path);
    applyCursor();
}

void QtListControl::applyCursor() {
    if (!tree_) return;
    QWidget* surface = tree_->viewport();
    if (pointer_ == kPointerCustom)
        surface->setCursor(icon_ ? *icon_ : QCursor(Qt::ArrowCursor));
    else if (pointer_ == kPointerArrow)
        surface->setCursor(Qt::ArrowCursor);
    else
        surface->unsetCursor();
}

void QtListControl::setOleDragManual() {
    if (tree_) tree_->setDragEnabled(false);
}

} // namespace tablora::platform::qt
