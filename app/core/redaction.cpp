#include "app/core/redaction.h"

#include <QRegularExpression>

#include <array>

namespace tavelin {
namespace {

struct Mask {
    QRegularExpression pattern;
    QString replacement;
};

using RE = QRegularExpression;
constexpr auto ci = RE::CaseInsensitiveOption;
constexpr auto cs = RE::NoPatternOption;

// The masks every report has had from the start. Order matters: URL
// credentials are masked before e-mail addresses, so that "user:pass@host"
// reads as credentials.
//
// Here and below, a group repeated once per character or label ("(?:…)*")
// is possessive ("*+", "++"): nothing after it could take back what it
// matched, and a group that may give back costs the regular expression
// engine stack for every repeat, until on a run of some ten thousand repeats
// the match fails, and with it the mask for the rest of the text.
const std::array<Mask, 9>& baseMasks()
{
    static const std::array<Mask, 9> all{{
        {RE(QStringLiteral(R"(([a-z][a-z0-9+.\-]*://)[^/\s:@"']+:[^/\s@"']+@)"), ci), QStringLiteral("\\1***:***@")},
        {RE(QStringLiteral(R"((/(?:live|movie|series|timeshift)/)[^/\s"']+/[^/\s"']+(?=/))"), ci), QStringLiteral("\\1***/***")},
        {RE(QStringLiteral(R"((https?://[^/\s"']+/)[^/\s"']+/[^/\s"']+(?=/\d+(?:[.\s"')?#]|$)))"), ci), QStringLiteral("\\1***/***")},
        {RE(QStringLiteral(R"(((?:[?&]|\b)(?:username|user|password|pass|pwd|token|access_token|auth)=)[^&\s"']+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"((authorization["']?\s*[:=]\s*["']?)(?:Bearer\s+)?[^\s"',}]+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"((["']?(?:password|passwd|pwd|access_token|refresh_token|api_key|apikey|secret)["']?\s*:\s*["']?)[^\s"',}&]+)"), ci), QStringLiteral("\\1***")},
        {RE(QStringLiteral(R"(\beyJ[\w-]+\.[\w-]+\.[\w-]+)"), cs), QStringLiteral("***.***.***")},
        {RE(QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)++)"), cs), QStringLiteral("***@***")},
        {RE(QStringLiteral(R"(\b([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}\b)"), cs), QStringLiteral("**:**:**:**:**:**")},
    }};
    return all;
}

// Parameter and field names whose values are secret; the service's own
// procedures take the password as "p_password". In the patterns below {Q}
// stands for the parameter names and {F} for the field names.
const QString kQuerySecrets = QStringLiteral(
    "username|user|password|passwd|pass|pwd|pw|p_password|token|access_token|refresh_token|id_token|auth|api_key|apikey|secret|proof|p_step_up_proof");
const QString kFieldSecrets = QStringLiteral(
    "password|passwd|pass|pwd|pw|p_password|token|access_token|refresh_token|id_token|api_key|apikey|secret|proof|p_step_up_proof");

Mask followUp(QString pattern, const QString& replacement)
{
    pattern.replace(QStringLiteral("{Q}"), kQuerySecrets).replace(QStringLiteral("{F}"), kFieldSecrets);
    return {RE(pattern, ci), replacement};
}

// Forms that slip past the masks above. They run after them, so they also
// finish what those left half done: a quoted value cut at its first blank, a
// password whose "@" or "/" ended the URL credentials early, the credentials
// after an authorization scheme word.
const std::array<Mask, 14>& followUpMasks()
{
    static const std::array<Mask, 14> all{{
        // URL credentials whose password holds "@" or "/": everything up to the
        // first "@" that a host name follows. A port is not a password. (The
        // bounds keep long texts from being scanned again from every "://".)
        followUp(QStringLiteral(R"re(([a-z][a-z0-9+.\-]*://)[^\s/:@"'?#]{0,256}:(?!\d+(?:[/?#\s"']|$))[^\s"'?#]{0,256}?@(?=[A-Za-z0-9.\-\[\]*]+(?::\d+)?(?:[/?#\s"']|$)))re"),
            QStringLiteral("\\1***:***@")),
        // The same inside a percent-encoded URL.
        followUp(QStringLiteral(R"re(([a-z][a-z0-9+.\-]*%3A%2F%2F)(?:(?!%3A|%40|%2F)[^\s"'/?#&]){1,256}%3A(?:(?!%40|%2F)[^\s"'?#&]){1,256}%40)re"),
            QStringLiteral("\\1***%3A***%40")),
        // Secret parameters, also with blanks around "=".
        followUp(QStringLiteral(R"re(((?:[?&]|\b)(?:{Q})\s*=\s*)[^&\s"']+)re"), QStringLiteral("\\1***")),
        // A quoted secret value is masked whole, blanks, commas and escaped quotes included.
        followUp(QStringLiteral(R"re(((?:["'](?:{F})["']|\b(?:{Q}))\s*[:=]\s*)"(?:[^"\\]|\\.)*+")re"), QStringLiteral("\\1\"***\"")),
        followUp(QStringLiteral(R"re(((?:["'](?:{F})["']|\b(?:{Q}))\s*[:=]\s*)'(?:[^'\\]|\\.)*+')re"), QStringLiteral("\\1'***'")),
        // A quoted value whose escaped quote cut the mask short: up to the
        // quote that ends the value.
        followUp(QStringLiteral(R"re((["'](?:{F})["']\s*:\s*")\*\*\*"(?![\s,}\]]|$)(?:[^"\\]|\\.)*+")re"), QStringLiteral("\\1***\"")),
        // JSON fields the masks above do not name ("token", "pass"…), with unquoted values.
        followUp(QStringLiteral(R"re(((["'])(?:{F})\2\s*:\s*)(?!["'])[^\s"',}&]+)re"), QStringLiteral("\\1***")),
        // A mailed one-time code (six digits) in a "code" field; the service's
        // own error codes are shorter and stay.
        followUp(QStringLiteral(R"re(((["'])code\2\s*:\s*(["']?))\d{6}(?=\3(?:[\s,}]|$)))re"), QStringLiteral("\\1***")),
        // "Authorization: Basic …": the scheme word was masked, the credentials after it were not.
        followUp(QStringLiteral(R"re((authorization["']?\s*[:=]\s*["']?\*\*\*)[ \t]+(?=[^\s"',}]*[0-9+/=])[^\s"',}]+)re"), QStringLiteral("\\1")),
        // A bearer token without its header name.
        followUp(QStringLiteral(R"re((\bbearer\s+)(?!\*\*\*)[A-Za-z0-9\-._~+/]+=*)re"), QStringLiteral("\\1***")),
        followUp(QStringLiteral(R"re((x-api-key["']?\s*[:=]\s*["']?)[^\s"',}]+)re"), QStringLiteral("\\1***")),
        // Percent-encoded queries, e-mail and MAC addresses (a URL carried in a
        // parameter), and MAC addresses written with "-".
        followUp(QStringLiteral(R"re(((?:%3F|%26|\b)(?:{Q})%3D)(?:(?!%26)[^&\s"'])++)re"), QStringLiteral("\\1***")),
        // (Starting only where a run of address characters starts, after an
        // escape or another character, keeps it linear on long runs.)
        followUp(QStringLiteral(R"re((?:(?<=%[0-9A-Fa-f]{2})|(?<![A-Za-z0-9._+\-%]))[A-Za-z0-9._+\-]+%40[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)++)re"), QStringLiteral("***@***")),
        followUp(QStringLiteral(R"re((?:(?<=%[0-9A-Fa-f]{2})|(?<![0-9A-Za-z%]))[0-9A-F]{2}(?:(?:%3A|-)[0-9A-F]{2}){5}(?![0-9A-Za-z]))re"),
            QStringLiteral("**:**:**:**:**:**")),
    }};
    return all;
}

} // namespace

QString redactSensitiveText(const QString& text)
{
    QString out = text;
    for (const Mask& mask : baseMasks()) {
        out.replace(mask.pattern, mask.replacement);
    }
    for (const Mask& mask : followUpMasks()) {
        out.replace(mask.pattern, mask.replacement);
    }
    return out;
}

} // namespace tavelin
