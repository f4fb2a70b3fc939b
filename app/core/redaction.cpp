#include "app/core/redaction.h"

#include <QRegularExpression>

#include <array>

namespace tavelin {
namespace {

struct Mask {
    QRegularExpression pattern;
    QString replacement;
};

// Order matters: URL credentials are masked before e-mail addresses, so that
// "user:pass@host" reads as credentials.
const std::array<Mask, 9>& masks()
{
    using RE = QRegularExpression;
    const auto ci = RE::CaseInsensitiveOption;
    const auto cs = RE::NoPatternOption;
    static const std::array<Mask, 9> all{{
        {RE(QStringLiteral(R"(([a-z][a-z0-9+.\-]*://)[^/\s:@"']+:[^/\s@"']+@)"), ci), QStringLiteral("\\1***:***@")},
        {RE(QStringLiteral(R"((/(?:live|movie|series|timeshift)/)[^/\s"']+/[^/\s"']+(?=/))"), ci), QStringLiteral("\\1***/***")},
        {RE(QStringLiteral(R"((https?://[^/\s"']+/)[^/\s"']+/[^/\s"']+(?=/\d+(?:[.\s"')?#]|$)))"), ci), QStringLiteral("\\1***/***")},
        {RE(QStringLiteral(R"(((?:[?&]|\b)(?:username|user|password|pass|pwd|token|access_token|auth)=)[^&\s"']+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"((authorization["']?\s*[:=]\s*["']?)(?:Bearer\s+)?[^\s"',}]+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"((["']?(?:password|passwd|pwd|access_token|refresh_token|api_key|apikey|secret)["']?\s*:\s*["']?)[^\s"',}&]+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"(\beyJ[\w-]+\.[\w-]+\.[\w-]+)"), cs), QStringLiteral("***.***.***")},
        {RE(QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+)"), cs), QStringLiteral("***@***")},
        {RE(QStringLiteral(R"(\b([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}\b)"), cs), QStringLiteral("**:**:**:**:**:**")},
    }};
    return all;
}

} // namespace

QString redactSensitiveText(const QString& text)
{
    QString out = text;
    for (const Mask& mask : masks()) {
        out.replace(mask.pattern, mask.replacement);
    }
    return out;
}

} // namespace tavelin
