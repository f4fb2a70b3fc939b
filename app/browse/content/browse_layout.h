#pragma once

#include "app/catalog/lists/user_list_records.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavelin {

// Widths of the desktop content tabs, in logical pixels.

// The category side panel of a tab area: 280 from 1280, 220 from 900, none
// (0) below, where the rail becomes a chip strip.
int sidePanelWidthFor(double width);
// Columns of tiles about `tileWidth` wide with 16 px gaps: the nearest whole
// number, at least 2.
int columnsFor(double width, double tileWidth);
int posterColumnsFor(double width);
int channelColumnsFor(double width);

// The watched fraction a poster shows, or none: no entry, no total, or
// watched to the end (95 % or more).
std::optional<double> tileProgressOf(const QHash<QString, WatchProgress>& progressById, const QString& itemId);

// The same rules for the tab views.
class BrowseLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE int sidePanelWidth(double width) const { return sidePanelWidthFor(width); }
    Q_INVOKABLE int posterColumns(double width) const { return posterColumnsFor(width); }
    Q_INVOKABLE int channelColumns(double width) const { return channelColumnsFor(width); }
};

} // namespace tavelin
