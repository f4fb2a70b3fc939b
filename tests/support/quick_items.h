#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace tavelin::testing {

// Every item below the root in the visual tree, the root first. Items made
// by views (list delegates, loaded dialogs) hang only in the visual tree.
inline void collectItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    if (!root) return;
    out.append(root);
    for (QQuickItem* child : root->childItems()) collectItems(child, out);
}

// The first item below the root (or the root) with that object name.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == name) return item;
    }
    return nullptr;
}

// The page on top of the window's navigator (the item named "navigator").
inline QQuickItem* currentPageOf(QQuickWindow* window)
{
    auto* navigator = window ? window->findChild<QQuickItem*>(QStringLiteral("navigator")) : nullptr;
    return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
}

} // namespace tavelin::testing
