/*
 * Reads the clipboard text and shortens it without splitting a surrogate pair.
 */
#include "app/helpdesk/views/limited_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavelin {

QString LimitedClipboard::textUpTo(int units) const
{
    if (units <= 0) return {};
    QString text = QGuiApplication::clipboard()->text();
    if (text.size() <= units) return text;
    qsizetype end = units;
    // With a limit of 1 and an emoji first, the result is empty.
    if (text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    return text;
}

} // namespace tavelin
