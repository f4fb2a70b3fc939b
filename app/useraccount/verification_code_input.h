#pragma once

#include <QString>

namespace tavelin {

// What a code field that takes digits only keeps of a typed or pasted text:
// its ASCII digits, at most kVerificationCodeLength of them ("123 456\n" is
// "123456").
QString verificationCodeDigits(const QString& text);

inline constexpr int kVerificationCodeLength = 6;

} // namespace tavelin
