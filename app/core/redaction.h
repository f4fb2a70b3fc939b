#pragma once

#include <QString>

namespace tavelin {

// Masks provider credentials, tokens, secrets, e-mail and MAC addresses. Every
// text that is logged or reported passes through here first.
QString redactSensitiveText(const QString& text);

} // namespace tavelin
