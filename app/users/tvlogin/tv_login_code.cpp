#include "app/users/tvlogin/tv_login_code.h"

#include "app/core/uri.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavelin {
namespace {

// A scanned code holds a few dozen characters; anything far longer is not
// one of ours and is not worth reading as a link.
constexpr qsizetype kMaxScannedTextLength = 512;

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

std::optional<QString> normalizeTvLoginCode(const QString& text)
{
    static const QRegularExpression eight(QStringLiteral("^[A-Z0-9]{8}$"));
    static const QRegularExpression grouped(QStringLiteral("^[A-Z0-9]{4}-[A-Z0-9]{4}$"));
    QString bare = text;
    bare.remove(u'-');
    if (!eight.match(bare).hasMatch()) return std::nullopt;
    const QString code = bare.left(4) + u'-' + bare.mid(4);
    if (!grouped.match(code).hasMatch()) return std::nullopt;
    return code;
}

std::optional<QString> parseTvLoginCode(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() > kMaxScannedTextLength || hasControlCharacter(trimmed)) return std::nullopt;
    if (std::optional<QString> code = normalizeTvLoginCode(trimmed.toUpper())) return code;

    const std::optional<QUrl> uri = parseUriSafely(trimmed);
    if (!uri || uri->scheme() != u"tavelin") return std::nullopt;
    // A link carrying more than the code was not made by a TV of ours.
    const QList<QPair<QString, QString>> query = decodeFormQuery(uri->query(QUrl::FullyEncoded));
    if (query.size() != 1 || query.first().first != u"code") return std::nullopt;
    return normalizeTvLoginCode(query.first().second.trimmed().toUpper());
}

} // namespace tavelin
