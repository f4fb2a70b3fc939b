// The TV code rules: a typed or scanned text gives a code in its one form or
// nothing, and the code field's rule always leaves a text that rule reads
// back unchanged.
#include "app/tvlogin/tv_code_input_formatter.h"
#include "app/users/tvlogin/tv_login_code.h"
#include "tests/fuzz/fuzz_input.h"

#include <QRegularExpression>

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9]{4}-[A-Z0-9]{4}$"));
    static const QRegularExpression partial(QStringLiteral("^[A-Z0-9]{0,4}(-[A-Z0-9]{1,4})?$"));
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    if (const std::optional<QString> parsed = parseTvLoginCode(text)) {
        fuzz::require(code.match(*parsed).hasMatch());
        fuzz::require(parseTvLoginCode(*parsed) == parsed);
    }
    const QString shown = formatTvCodeInput(text);
    fuzz::require(partial.match(shown).hasMatch());
    fuzz::require(formatTvCodeInput(shown) == shown);
    return 0;
}
