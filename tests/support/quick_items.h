#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

namespace tavelin::testing {

// Every item below the root in the visual tree; items made by views
// (delegates, headers) hang only there, not among the QObject children.
inline void collectQuickItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    if (!root) return;
    out.append(root);
    for (QQuickItem* child : root->childItems()) collectQuickItems(child, out);
}

// The first item below the root with that object name, or none.
inline QQuickItem* findQuickItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    collectQuickItems(root, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == name) return item;
    }
    return nullptr;
}

} // namespace tavelin::testing
