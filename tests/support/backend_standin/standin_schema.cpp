#include "tests/support/backend_standin/standin_schema.h"

#include "tests/support/backend_standin/standin_wire.h"

#include <QUuid>

namespace tavelin::testing {
namespace {

// Each inner list of uniqueKeys is one combined key: its columns together must be unique, not each
// alone. By default a table has no such key, stamps created_at on insert and stamps nothing on
// update.
StandinTable ownedBy(QList<QStringList> uniqueKeys = {}, QStringList insertStamps = {QStringLiteral("created_at")}, QStringList updateStamps = {})
{
    StandinTable table;
    table.ownerColumn = QStringLiteral("user_id");
    table.uniqueKeys = std::move(uniqueKeys);
    table.insertTimestamps = std::move(insertStamps);
    table.updateTimestamps = std::move(updateStamps);
    return table;
}

// The one named column replaces the default primary key, and the write rule refuses every row,
// whoever is signed in.
StandinTable publicTable(const QString& key)
{
    StandinTable table;
    table.primaryKey = {key};
    // Only the service writes configuration.
    table.canWrite = [](const json::object&, const std::optional<QString>&) { return false; };
    return table;
}

// The four user lists, with their columns as the service declares them.
void defineUserListTables(BackendStandin& standin)
{
    // The same stream_id may appear again under another account or stream_type; only all four
    // values together make a duplicate.
    const QStringList streamKey{QStringLiteral("user_id"), QStringLiteral("account_id"), QStringLiteral("stream_type"), QStringLiteral("stream_id")};
    const StandinColumn text{StandinColumnKind::text, false};
    const StandinColumn time{StandinColumnKind::timestamp, false};
    const std::map<QString, StandinColumn> streamColumns{{QStringLiteral("id"), text}, {QStringLiteral("user_id"), text},
        {QStringLiteral("account_id"), text}, {QStringLiteral("stream_id"), text}, {QStringLiteral("stream_type"), text},
        {QStringLiteral("created_at"), time}};
    for (const QString& name : {QStringLiteral("favorites"), QStringLiteral("watch_later")}) {
        StandinTable table = ownedBy({streamKey});
        table.columns = streamColumns;
        standin.defineTable(name, table);
    }

    // Here updated_at is listed as an insert stamp only, unlike in support_tickets, where it is an
    // update stamp.
    StandinTable progress = ownedBy({streamKey}, {QStringLiteral("created_at"), QStringLiteral("updated_at")});
    // Starts from a copy of the shared columns, so the four additions below do not reach favorites
    // or watch_later.
    progress.columns = streamColumns;
    progress.columns[QStringLiteral("series_id")] = StandinColumn{StandinColumnKind::text, true};
    progress.columns[QStringLiteral("duration")] = StandinColumn{StandinColumnKind::integer, false};
    progress.columns[QStringLiteral("total_duration")] = StandinColumn{StandinColumnKind::integer, true};
    progress.columns[QStringLiteral("updated_at")] = time;
    standin.defineTable(QStringLiteral("continue_watching"), progress);

    // One row per category: the key takes content_type and category_id where the stream lists take
    // stream_type and stream_id.
    StandinTable visibility = ownedBy({{QStringLiteral("user_id"), QStringLiteral("account_id"), QStringLiteral("content_type"), QStringLiteral("category_id")}},
        {QStringLiteral("created_at"), QStringLiteral("updated_at")});
    visibility.columns = {{QStringLiteral("id"), text}, {QStringLiteral("user_id"), text}, {QStringLiteral("account_id"), text},
        {QStringLiteral("content_type"), text}, {QStringLiteral("category_id"), text},
        {QStringLiteral("is_visible"), StandinColumn{StandinColumnKind::boolean, false}}, {QStringLiteral("created_at"), time},
        {QStringLiteral("updated_at"), time}};
    standin.defineTable(QStringLiteral("category_visibility"), visibility);
}

} // namespace

void defineServiceTables(BackendStandin& standin)
{
    standin.defineTable(QStringLiteral("accounts"), ownedBy());
    defineUserListTables(standin);
    standin.defineTable(QStringLiteral("support_tickets"), ownedBy({}, {QStringLiteral("created_at")}, {QStringLiteral("updated_at")}));

    // A message belongs to whoever owns its ticket, and users write only as "user".
    StandinTable messages;
    messages.insertTimestamps = {QStringLiteral("created_at")};
    messages.ownedThrough = std::pair{QStringLiteral("ticket_id"), QStringLiteral("support_tickets")};
    BackendStandin* service = &standin;
    // Follows ticket_id to the ticket and compares that ticket's user_id. If message m has
    // ticket_id t1 and t1 belongs to user A, then A may read m and B may not. A caller who is not
    // signed in, or a message whose ticket does not exist, gets false.
    const auto ownsTicket = [service](const json::object& row, const std::optional<QString>& userId) {
        if (!userId) return false;
        const QString ticketId = jsonTextMember(row, "ticket_id");
        for (const auto& ticket : service->rows(QStringLiteral("support_tickets"))) {
            if (jsonTextMember(ticket.get_object(), "id") == ticketId) return jsonTextMember(ticket.get_object(), "user_id") == *userId;
        }
        return false;
    };
    messages.canRead = ownsTicket;
    // This rule looks at sender_type alone; the tie to the ticket's owner is declared separately,
    // in ownedThrough.
    messages.canWrite = [](const json::object& row, const std::optional<QString>&) { return jsonTextMember(row, "sender_type") == u"user"; };
    standin.defineTable(QStringLiteral("support_messages"), messages);

    // Each configuration key has one row, and below each platform has one release row.
    standin.defineTable(QStringLiteral("app_config"), publicTable(QStringLiteral("key")));
    standin.defineTable(QStringLiteral("app_releases"), publicTable(QStringLiteral("platform")));
    standin.defineTable(QStringLiteral("remote_play_commands"), ownedBy());
    standin.defineTable(QStringLiteral("device_online_events"), ownedBy());
}

void defineAccountProcedures(BackendStandin& standin)
{
    BackendStandin* service = &standin;
    // Returns copies of the user's rows in table order, and an empty array without a user. Both
    // get_my_accounts and update_account go through it, so they agree on which rows are the
    // caller's.
    const auto mine = [service](const std::optional<QString>& userId) {
        json::array rows;
        for (const auto& row : service->rows(QStringLiteral("accounts"))) {
            if (userId && jsonTextMember(row.get_object(), "user_id") == *userId) rows.push_back(row);
        }
        return rows;
    };
    standin.onProcedure(QStringLiteral("get_my_accounts"), [mine](const StandinCall& call) {
        if (!call.userId) return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
        return StandinReply::json(mine(call.userId));
    });
    standin.onProcedure(QStringLiteral("create_account"), [service](const StandinCall& call) {
        if (!call.userId) return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
        // at() throws on an absent member, so all five p_ parameters must be in the body; their
        // values are stored as they come, without a check.
        const json::object& p = call.body.as_object();
        json::object row;
        // The id is made here and not taken from the caller, who learns it from the row in the
        // reply.
        row["id"] = toJsonString(QUuid::createUuid().toString(QUuid::WithoutBraces));
        row["user_id"] = toJsonString(*call.userId);
        row["name"] = p.at("p_name");
        row["username"] = p.at("p_username");
        row["password"] = p.at("p_password");
        row["url"] = p.at("p_url");
        row["source_type"] = p.at("p_source_type");
        row["created_at"] = toJsonString(service->now().toIso8601());
        row["last_used_at"] = nullptr;
        service->putRow(QStringLiteral("accounts"), row);
        return StandinReply::json(json::array{row});
    });
    standin.onProcedure(QStringLiteral("update_account"), [service, mine](const StandinCall& call) {
        if (!call.userId) return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
        const json::object& p = call.body.as_object();
        // Searching only the caller's rows means another user's id is treated just like an unknown
        // one. The loop runs over copies, so putRow cannot disturb it.
        for (const auto& value : mine(call.userId)) {
            json::object row = value.get_object();
            if (row.at("id") != p.at("p_id")) continue;
            // All four values must be sent, even unchanged ones, since at() throws on a missing
            // one. The id, owner, source_type and timestamps keep their old values.
            for (const char* key : {"name", "username", "password", "url"}) row[key] = p.at(std::string("p_") + key);
            service->putRow(QStringLiteral("accounts"), row);
            return StandinReply::json(json::array{row});
        }
        // No match is still a success, told apart only by the empty list.
        return StandinReply::json(json::array());
    });
}

} // namespace tavelin::testing
