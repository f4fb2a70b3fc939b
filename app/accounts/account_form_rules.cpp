/*
 * Turns what the account form holds into a draft to save, or into a refusal that names the field
 * at fault. buildAccountDraft picks one of four paths, by the kind of account being edited or, for
 * a new one, by the input mode. Each path checks text lengths first, then its own fields, and
 * returns the first refusal it meets, so the order of the checks decides which message the user
 * sees. Refusals carry message keys, not translated text.
 */
#include "app/accounts/account_form_rules.h"

#include "app/core/message_key.h"
#include "app/providers/resolution/xtream_base_candidates.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavelin {
namespace {

using Field = AccountFormField;

// A blank name becomes no name at all, so the drafts built with this never carry an empty or
// padded one.
std::optional<QString> trimmedName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Trims first, so blanks around the text are tolerated and only those between other characters
// count: " tv.example " passes, "tv .example" does not.
bool hasInnerBlank(const QString& text)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    return text.trimmed().contains(blank);
}

// The parts of a paste, split where a portal address and a MAC address
// may be joined.
QStringList tokensOf(const QString& text)
{
    // The "+" takes a run such as ", " as one separator, and SkipEmptyParts drops the empty pieces
    // at both ends.
    static const QRegularExpression separators(QStringLiteral("[\\s,;|]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// A MAC address as other systems write it: with "-" or "." between the
// groups. Portals know only the colon form.
bool isMacInOtherNotation(const QString& token)
{
    static const QRegularExpression dashes(QStringLiteral("^([0-9A-Fa-f]{2}-){5}[0-9A-Fa-f]{2}$"));
    static const QRegularExpression dottedPairs(QStringLiteral("^([0-9A-Fa-f]{2}\\.){5}[0-9A-Fa-f]{2}$"));
    static const QRegularExpression dottedQuads(QStringLiteral("^([0-9A-Fa-f]{4}\\.){2}[0-9A-Fa-f]{4}$"));
    return dashes.match(token).hasMatch() || dottedPairs.match(token).hasMatch() || dottedQuads.match(token).hasMatch();
}

// Measures the text as typed, in UTF-16 units and with the blanks around it. A text of exactly the
// limit still passes.
std::optional<AccountFormOutcome> tooLong(const QString& text, qsizetype limit, Field field)
{
    if (text.size() <= limit) return std::nullopt;
    return AccountFormOutcome::refused(messageKey(u"validation_input_too_long"), field);
}

// Length first: no other check means anything for a 10 000-character paste.
std::optional<AccountFormOutcome> checkLengths(const AccountFormInput& input, std::initializer_list<Field> fields)
{
    // Fields are tried in the caller's order, so when two are too long the message names the one
    // listed first.
    for (Field field : fields) {
        std::optional<AccountFormOutcome> refused;
        switch (field) {
        case Field::name: refused = tooLong(input.name, kMaxFormTextLength, field); break;
        case Field::username: refused = tooLong(input.username, kMaxFormTextLength, field); break;
        case Field::password: refused = tooLong(input.password, kMaxFormTextLength, field); break;
        case Field::serverUrl: refused = tooLong(input.serverUrl, kMaxFormAddressLength, field); break;
        case Field::m3uUrl: refused = tooLong(input.m3uUrl, kMaxFormAddressLength, field); break;
        case Field::none: break;
        }
        if (refused) return refused;
    }
    return std::nullopt;
}

// An address field that holds something: no blanks inside, http or https.
std::optional<AccountFormOutcome> checkAddressShape(const QString& text, Field field)
{
    if (hasInnerBlank(text)) return AccountFormOutcome::refused(messageKey(u"validation_address_has_spaces"), field);
    if (hasUnsupportedScheme(text)) return AccountFormOutcome::refused(messageKey(u"validation_url_scheme_unsupported"), field);
    return std::nullopt;
}

// Translates the account rules' answer and pins a refusal to the one field the caller names. An
// outcome without a message key must hold a draft, as it is dereferenced without a test.
AccountFormOutcome fromRules(const AccountDraftOutcome& outcome, Field field)
{
    if (outcome.messageKey) return AccountFormOutcome::refused(*outcome.messageKey, field);
    return AccountFormOutcome::accepted(*outcome.draft);
}

AccountFormOutcome editedPlaylist(const AccountFormInput& input)
{
    if (auto refused = checkLengths(input, {Field::name, Field::serverUrl})) return *refused;
    // An empty address skips the shape check and is left for m3uEditDraft to judge.
    if (!input.serverUrl.trimmed().isEmpty()) {
        if (auto refused = checkAddressShape(input.serverUrl, Field::serverUrl)) return *refused;
    }
    return fromRules(m3uEditDraft(input.serverUrl, input.name), Field::serverUrl);
}

// The tokens serve only the checks made before parsing; parseAccountInput gets the whole paste as
// it was typed.
AccountFormOutcome pastedInput(const AccountFormInput& input, bool stalkerMagEnabled)
{
    if (auto refused = checkLengths(input, {Field::m3uUrl, Field::name})) return *refused;
    const QStringList tokens = tokensOf(input.m3uUrl);
    for (const QString& token : tokens) {
        if (hasUnsupportedScheme(token)) return AccountFormOutcome::refused(messageKey(u"validation_url_scheme_unsupported"), Field::m3uUrl);
    }
    // A MAC address in another notation is never read as one: say so
    // instead of trying the paste as a playlist.
    static const QRegularExpression colonMac(QStringLiteral("([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}"));
    // "00-1A-2B-3C-4D-5E" and "001A.2B3C.4D5E" are such notations. The refusal needs portals to be
    // enabled and no colon form anywhere in the paste; with a colon form present the text goes on
    // to the parser.
    if (stalkerMagEnabled && std::any_of(tokens.begin(), tokens.end(), isMacInOtherNotation) && !colonMac.match(input.m3uUrl).hasMatch()) {
        return AccountFormOutcome::refused(messageKey(u"validation_mac_address_format"), Field::m3uUrl);
    }
    AccountFormOutcome outcome = fromRules(parseAccountInput(input.m3uUrl, input.name, stalkerMagEnabled), Field::m3uUrl);
    // A portal address and a MAC address are split at the blank between
    // them; any blank left inside the address means two things were pasted.
    if (outcome.draft && hasInnerBlank(outcome.draft->url)) {
        return AccountFormOutcome::refused(messageKey(u"validation_address_has_spaces"), Field::m3uUrl);
    }
    return outcome;
}

AccountFormOutcome editedPortal(const AccountFormInput& input)
{
    if (auto refused = checkLengths(input, {Field::name, Field::serverUrl, Field::username})) return *refused;
    // In the portal form the MAC address sits in the username field, so messages about it point
    // there.
    const QString mac = input.username.trimmed();
    if (mac.isEmpty()) return AccountFormOutcome::refused(messageKey(u"validation_mac_required"), Field::username);
    if (!isMacAddress(mac)) return AccountFormOutcome::refused(messageKey(u"validation_mac_address_format"), Field::username);
    const QString url = input.serverUrl.trimmed();
    if (url.isEmpty()) return AccountFormOutcome::refused(messageKey(u"validation_server_url_required"), Field::serverUrl);
    if (auto refused = checkAddressShape(url, Field::serverUrl)) return *refused;
    // The address checks run from special to general to portal-only, so each fault gets its most
    // telling message.
    if (!isValidServerUrl(url)) return AccountFormOutcome::refused(messageKey(u"validation_server_url_invalid"), Field::serverUrl);
    // Only a portal address is resolved as a portal; anything else would be
    // probed as a panel with an empty password.
    if (!looksLikePortalUrl(url)) return AccountFormOutcome::refused(messageKey(u"validation_portal_url_invalid"), Field::serverUrl);
    // Upper case gives a MAC address one spelling: "00:1a:2b:3c:4d:5e" is kept as
    // "00:1A:2B:3C:4D:5E". The empty string fills the password's place.
    return AccountFormOutcome::accepted(AccountDraft{trimmedName(input.name), mac.toUpper(), QString(), url, AccountSourceType::stalker});
}

AccountFormOutcome typedPanel(const AccountFormInput& input)
{
    // checkManualFields looks at neither lengths nor the name, so the length check has to be made
    // here.
    if (auto refused = checkLengths(input, {Field::name, Field::serverUrl, Field::username, Field::password})) return *refused;
    if (auto refused = checkManualFields(input)) return *refused;
    // The values go in by position: name, username, password, address, kind. The middle three are
    // all strings, so swapping two would still compile.
    return AccountFormOutcome::accepted(AccountDraft{
        trimmedName(input.name), input.username.trimmed(), input.password.trimmed(), input.serverUrl.trimmed(), AccountSourceType::xtream});
}

} // namespace

// The counterpart of accountInputModeFromName. A new mode needs a branch in both, or it would come
// back as manual.
QString accountInputModeName(AccountInputMode mode)
{
    return mode == AccountInputMode::m3u ? QStringLiteral("m3u") : QStringLiteral("manual");
}

AccountInputMode accountInputModeFromName(const QString& name)
{
    return name == u"m3u" ? AccountInputMode::m3u : AccountInputMode::manual;
}

QString accountFormFieldName(AccountFormField field)
{
    switch (field) {
    case Field::name: return QStringLiteral("name");
    case Field::serverUrl: return QStringLiteral("serverUrl");
    case Field::username: return QStringLiteral("username");
    case Field::password: return QStringLiteral("password");
    case Field::m3uUrl: return QStringLiteral("m3uUrl");
    // A message about no particular field gives an empty name.
    case Field::none: break;
    }
    return {};
}

bool hasUnsupportedScheme(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype separator = t.indexOf(QStringLiteral("://"));
    // A text that begins with "://" has nothing before it to call a scheme; it goes on to the
    // pattern below, which wants a letter first and finds none.
    if (separator > 0) {
        const QString scheme = t.left(separator).toLower();
        return scheme != u"http" && scheme != u"https";
    }
    // "javascript:…", "file:/…", "data:…" name a scheme; "panel.example:8080"
    // names a host and its port.
    static const QRegularExpression schemeLike(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(.*)$"));
    static const QRegularExpression port(QStringLiteral("^[0-9]+(/.*)?$"));
    // For "panel.example:8080/live" the captured part is "8080/live", which fits the port pattern,
    // so no scheme is reported. For "file:/list" it is "/list", which does not fit, so the text
    // counts as having a foreign scheme.
    const QRegularExpressionMatch match = schemeLike.match(t);
    return match.hasMatch() && !port.match(match.captured(1)).hasMatch();
}

// Gives nothing when all fields pass. Values are trimmed here only to test them, so a caller has
// to trim again before storing them, as typedPanel does.
std::optional<AccountFormOutcome> checkManualFields(const AccountFormInput& input)
{
    if (input.username.trimmed().isEmpty()) return AccountFormOutcome::refused(messageKey(u"validation_username_required"), Field::username);
    if (input.password.trimmed().isEmpty()) return AccountFormOutcome::refused(messageKey(u"validation_password_required"), Field::password);
    const QString url = input.serverUrl.trimmed();
    if (url.isEmpty()) return AccountFormOutcome::refused(messageKey(u"validation_server_url_required"), Field::serverUrl);
    // Comes before isValidServerUrl so that blanks and foreign schemes get their own message
    // instead of the general one.
    if (auto refused = checkAddressShape(url, Field::serverUrl)) return refused;
    if (!isValidServerUrl(url)) return AccountFormOutcome::refused(messageKey(u"validation_server_url_invalid"), Field::serverUrl);
    return std::nullopt;
}

// While editing, the account's kind decides and input.mode is ignored. stalkerMagEnabled matters
// only for pasted text, so an existing portal can still be edited when it is off.
AccountFormOutcome buildAccountDraft(const AccountFormInput& input, std::optional<AccountSourceType> editing, bool stalkerMagEnabled)
{
    if (editing == AccountSourceType::m3u) return editedPlaylist(input);
    if (editing == AccountSourceType::stalker) return editedPortal(input);
    if (!editing && input.mode == AccountInputMode::m3u) return pastedInput(input, stalkerMagEnabled);
    return typedPanel(input);
}

} // namespace tavelin
