/*
 * Rebuilds the field's text from nothing on each edit: a pasted "ab-12 cd34" becomes "AB12-CD34".
 */
#include "app/tvlogin/tv_code_input_formatter.h"

#include "app/users/tvlogin/tv_login_code.h"

namespace tavelin {

QString formatTvCodeInput(const QString& text)
{
    QString kept;
    for (const QChar c : text.toUpper()) {
        if (kept.size() == kTvLoginCodeLength) break;
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) kept.append(c);
    }
    // Exactly four characters get no "-", so deleting back from "ABCD-E" does not get stuck at the
    // dash.
    if (kept.size() > 4) kept.insert(4, u'-');
    return kept;
}

} // namespace tavelin
