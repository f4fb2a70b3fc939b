#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavelin {

// The clipboard's text cut to a length before it reaches a text field: a
// multi-line field has no length limit of its own, and laying out a huge
// paste only to cut it afterwards freezes the window for many seconds.
class LimitedClipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // At most `units` UTF-16 code units, never half of a surrogate pair.
    Q_INVOKABLE QString textUpTo(int units) const;
};

} // namespace tavelin
