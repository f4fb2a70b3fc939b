#pragma once

#include <QString>

namespace tavelin {

// A user-visible message key ("error_m3u_empty", "auth.network"): the name
// under which the screens look a text up in the translation files.
//
// Every key the code hands on to be shown (a failure message, a label key) or
// looks up itself is written as messageKey(u"…"), in QML as Tr.t("…"). That is
// how the translation test finds every key the program uses and checks that
// each of the six translation files holds it. A key put together at run time
// has each of its possible values written out this way next to where it is
// put together.
template <qsizetype N>
QString messageKey(const char16_t (&key)[N])
{
    return QString::fromUtf16(key, N - 1);
}

} // namespace tavelin
