// Redaction: whatever comes before it, a secret parameter on a line of its
// own is masked.
#include "app/core/redaction.h"
#include "tests/fuzz/fuzz_input.h"

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (text.contains(QLatin1String("hunter2"))) return 0;
    const QString masked = redactSensitiveText(text + QStringLiteral("\npassword=hunter2\nmail joe@mail.example.com\n"));
    fuzz::require(!masked.contains(QLatin1String("hunter2")));
    fuzz::require(!masked.contains(QLatin1String("joe@mail")));
    return 0;
}
