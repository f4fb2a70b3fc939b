#include "app/useraccount/verification_code_input.h"

namespace tavelin {

QString verificationCodeDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (digits.size() == kVerificationCodeLength) break;
        // Only 0-9: other scripts' digits are no code the service sent.
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits;
}

} // namespace tavelin
