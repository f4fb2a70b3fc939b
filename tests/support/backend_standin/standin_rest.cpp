/*
 * Serves the REST side of the test backend from tables in memory, answering in the style of
 * PostgREST. routeRest settles the caller, then passes "rpc/" paths to routeCall and other paths
 * to routeTable, which parses the query, picks the rows the caller may see and reads or changes
 * them. A write is built up in a copy of the table that replaces the rows only once each row has
 * passed its checks, and changes are announced after that. rows, putRow and deleteUser work on the
 * same tables directly, without asking the access rules.
 */
#include "tests/support/backend_standin/backend_standin.h"

#include "platform/backend/row_stream.h"
#include "tests/support/backend_standin/standin_wire.h"

#include <algorithm>

namespace tavelin::testing {
namespace {

// One condition on a column. "id=in.(a,b)" becomes column "id", op "in", value "(a,b)" and list a,
// b; for the other operators the list stays empty.
struct Filter {
    QString column;
    QString op; // "eq", "is", "in"
    QString value;
    QStringList list;
};

struct Order {
    QString column;
    bool ascending = true;
    bool nullsFirst = false;
};

// A parsed query string. The filters must all hold, a missing limit means no limit, and an empty
// onConflict means the table's primary key.
struct Query {
    QString select = QStringLiteral("*");
    QList<Filter> filters;
    QList<Order> order;
    std::optional<int> limit;
    QStringList onConflict;
};

QString decodeQueryPart(QByteArray part)
{
    // Must come before the percent decoding, or an encoded plus would turn into a space as well:
    // "a+b%2Bc" has to give "a b+c".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// The items of "(a,"b\"c")": quoted items keep commas, backslash escapes the next character.
std::optional<QStringList> parseInList(const QString& text)
{
    if (!text.startsWith(u'(') || !text.endsWith(u')')) return std::nullopt;
    QStringList items;
    const QString inner = text.mid(1, text.size() - 2);
    QString current;
    bool quoted = false;
    // Remembers that the current item had quotes, so that ("") is one empty item while () is none.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (quoted) {
            // The escaped character is taken as it is and skipped by the loop, so an escaped quote
            // does not end the item.
            if (c == u'\\' && i + 1 < inner.size()) {
                current += inner.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            items.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    // The last item has no comma after it and is added here. "(a,)" gives "a" and an empty item,
    // while "()" gives an empty list, which matches no row.
    if (!current.isEmpty() || wasQuoted || !items.isEmpty()) items.append(current);
    return items;
}

// Any key that is not a known keyword is read as a filter on the column of that name. On failure
// the reason goes to *error, which must not be null, and nothing is returned. Parts are split
// before they are decoded, so an encoded "&" or "=" stays inside its value.
std::optional<Query> parseQuery(const QByteArray& rawQuery, QString* error)
{
    Query query;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QString key = decodeQueryPart(eq < 0 ? pair : pair.left(eq));
        const QString value = decodeQueryPart(eq < 0 ? QByteArray() : pair.mid(eq + 1));
        if (key == u"select") {
            query.select = value;
        } else if (key == u"limit") {
            bool ok = false;
            query.limit = value.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("limit is not a number");
                return std::nullopt;
            }
        } else if (key == u"on_conflict") {
            query.onConflict = value.split(u',');
        } else if (key == u"order") {
            for (const QString& term : value.split(u',')) {
                const QStringList parts = term.split(u'.');
                Order order{parts.value(0)};
                order.ascending = !parts.contains(QStringLiteral("desc"));
                // Nulls count as larger than any value, as in PostgreSQL: they come last when
                // ascending and first when descending, unless the term says otherwise. "seen.desc"
                // puts them first, "seen.desc.nullslast" last.
                order.nullsFirst = parts.contains(QStringLiteral("nullsfirst")) || (!order.ascending && !parts.contains(QStringLiteral("nullslast")));
                query.order.append(order);
            }
        } else {
            // Only the first dot separates the operator, so "eq.1.5" compares with "1.5".
            const qsizetype dot = value.indexOf(u'.');
            Filter filter{key, value.left(dot), value.mid(dot + 1), {}};
            // An unknown operator is refused, not skipped, since skipping it would quietly return
            // too many rows. "not.is.null" ends here with the operator "not".
            if (dot < 0 || (filter.op != u"eq" && filter.op != u"is" && filter.op != u"in")) {
                *error = QStringLiteral("unsupported filter on ") + key + QStringLiteral(": ") + value;
                return std::nullopt;
            }
            if (filter.op == u"in") {
                const auto items = parseInList(filter.value);
                if (!items) {
                    *error = QStringLiteral("malformed in-list on ") + key;
                    return std::nullopt;
                }
                filter.list = *items;
            }
            // matches() treats "is" as a plain null test and never looks at the value, so other
            // forms such as "is.true" have to stop here.
            if (filter.op == u"is" && filter.value != u"null") {
                *error = QStringLiteral("only is.null is supported");
                return std::nullopt;
            }
            query.filters.append(filter);
        }
    }
    return query;
}

// A missing column counts as null, and null satisfies only "is", never "eq" or "in", as in SQL.
// Other values are compared by their text, so the number 5 matches "eq.5".
bool matches(const json::object& row, const Filter& filter)
{
    const auto* value = row.if_contains(toJsonString(filter.column));
    if (filter.op == u"is") return !value || value->is_null();
    if (!value || value->is_null()) return false;
    const QString text = jsonScalarText(*value).value_or(QString());
    if (filter.op == u"eq") return text == filter.value;
    return filter.list.contains(text);
}

bool matchesAll(const json::object& row, const QList<Filter>& filters)
{
    return std::all_of(filters.begin(), filters.end(), [&](const Filter& filter) { return matches(row, filter); });
}

// Returns -1, 0 or 1. Two numbers compare as numbers, so 9 comes before 10; as texts "10" would
// come first. A number against a text falls back to comparing texts.
int compareValues(const json::value& a, const json::value& b)
{
    if (a.is_number() && b.is_number()) {
        const double x = a.to_number<double>();
        const double y = b.to_number<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = jsonScalarText(a).value_or(QString());
    const QString y = jsonScalarText(b).value_or(QString());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Goes through the order terms until one tells the rows apart. Rows equal on all of them, or
// sorted with no terms, keep their order in the table.
void sortRows(std::vector<json::object>& rows, const QList<Order>& order)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const json::object& left, const json::object& right) {
        for (const Order& term : order) {
            const json::string key = toJsonString(term.column);
            const auto* a = left.if_contains(key);
            const auto* b = right.if_contains(key);
            const bool aNull = !a || a->is_null();
            const bool bNull = !b || b->is_null();
            if (aNull || bNull) {
                if (aNull == bNull) continue;
                // Reached when exactly one side is null. If it is the left one, it goes first only
                // with nullsFirst; if it is the right one, the left goes first only without it.
                // The direction plays no part, as parseQuery has already counted it in.
                return aNull == term.nullsFirst;
            }
            const int c = compareValues(*a, *b);
            if (c != 0) return term.ascending ? c < 0 : c > 0;
        }
        return false;
    });
}

// Each comma-separated part is taken as a plain column name. A column the row lacks is left out of
// the result, not returned as null.
json::object project(const json::object& row, const QString& select)
{
    if (select.trimmed() == u"*" || select.trimmed().isEmpty()) return row;
    json::object projected;
    for (const QString& column : select.split(u',')) {
        const json::string key = toJsonString(column.trimmed());
        if (const auto* value = row.if_contains(key)) projected[key] = *value;
    }
    return projected;
}

// Tells whether two rows share a key. A null or missing part never matches, so rows without a
// value in a unique column do not clash, and a table with no key columns has no duplicates. Values
// are compared as JSON: the number 1 and the text "1" differ.
bool sameOn(const json::object& a, const json::object& b, const QStringList& columns)
{
    if (columns.isEmpty()) return false;
    for (const QString& column : columns) {
        const json::string key = toJsonString(column);
        const auto* x = a.if_contains(key);
        const auto* y = b.if_contains(key);
        if (!x || !y || x->is_null() || *x != *y) return false;
    }
    return true;
}

ScriptedResponse refusedByRule(const QString& table)
{
    return restErrorReply(403, QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"") + table + u'"');
}

ScriptedResponse notOneRow(std::size_t count)
{
    return restErrorReply(406, QStringLiteral("PGRST116"), QStringLiteral("JSON object requested, multiple (or no) rows returned"),
        QStringLiteral("The result contains ") + QString::number(count) + QStringLiteral(" rows"));
}

// Takes copies so it can sort them: "a,b" and "b,a" name the same key.
bool sameColumns(QStringList a, QStringList b)
{
    a.sort();
    b.sort();
    return a == b;
}

// The columns a query names: filters, order terms and the selected ones.
QStringList columnsNamedBy(const Query& query)
{
    QStringList names;
    for (const Filter& filter : query.filters) names.append(filter.column);
    for (const Order& term : query.order) names.append(term.column);
    for (const QString& column : query.select.split(u',')) {
        const QString name = column.trimmed();
        if (!name.isEmpty() && name != u"*") names.append(name);
    }
    return names;
}

// Null is not handled here; schemaRefusal skips it before asking. An integer must be stored as
// one, so 3.0 does not pass.
bool hasKind(const json::value& value, StandinColumnKind kind)
{
    switch (kind) {
    case StandinColumnKind::text: return value.is_string();
    case StandinColumnKind::boolean: return value.is_bool();
    case StandinColumnKind::integer: return value.is_int64() || value.is_uint64();
    case StandinColumnKind::timestamp: return value.is_string() && Instant::parseIso8601(fromJsonString(value.get_string())).has_value();
    }
    return false;
}

// What the service says about a written row that does not fit the schema;
// none when it fits. A new row must also carry every column that may not be null.
std::optional<ScriptedResponse> schemaRefusal(const QString& table, const std::map<QString, StandinColumn>& columns, const json::object& row,
    bool complete)
{
    // A table defined without columns has no schema and takes any row.
    if (columns.empty()) return std::nullopt;
    for (const auto& entry : row) {
        const QString name = fromJsonString(entry.key());
        const auto column = columns.find(name);
        if (column == columns.end()) {
            return restErrorReply(400, QStringLiteral("PGRST204"),
                QStringLiteral("Could not find the '") + name + QStringLiteral("' column of '") + table + QStringLiteral("' in the schema cache"));
        }
        // Whether null is allowed is decided by the second loop, which also looks at columns the
        // row does not mention.
        if (entry.value().is_null()) continue;
        if (!hasKind(entry.value(), column->second.kind)) {
            return restErrorReply(400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for column \"") + name + u'"');
        }
    }
    for (const auto& [name, column] : columns) {
        if (column.nullable) continue;
        const auto* value = row.if_contains(toJsonString(name));
        // An explicit null is refused either way, an absent column only when the row is meant to
        // be complete.
        if ((value && value->is_null()) || (!value && complete)) {
            return restErrorReply(400, QStringLiteral("23502"),
                QStringLiteral("null value in column \"") + name + QStringLiteral("\" of relation \"") + table + QStringLiteral("\" violates not-null constraint"));
        }
    }
    return std::nullopt;
}

ScriptedResponse toScripted(const StandinReply& reply)
{
    ScriptedResponse response = ScriptedResponse::text(reply.body, reply.status, reply.contentType);
    response.headerDelay = reply.delay;
    response.neverRespond = reply.neverRespond;
    return response;
}

} // namespace

// Replaces the whole entry, so defining a table a second time also empties it.
void BackendStandin::defineTable(const QString& name, StandinTable rules) { tables_[name] = Table{std::move(rules), {}}; }

// Returns a copy, so a caller may loop over it while changing the table. An unknown table reads as
// empty.
json::array BackendStandin::rows(const QString& table) const
{
    auto it = tables_.find(table);
    return it == tables_.end() ? json::array() : it->second.rows;
}

// Lets tests and procedures store a row without access rules, schema checks or automatic
// timestamps. A row with the same primary key is replaced as a whole, not merged, and with no
// primary key the row is added each time. An unknown table is created on the spot.
void BackendStandin::putRow(const QString& table, json::object row)
{
    Table& target = tables_[table];
    for (auto& existing : target.rows) {
        if (sameOn(existing.get_object(), row, target.rules.primaryKey)) {
            // Copied before the assignment below, since the listeners need the row as it was.
            const json::object old = existing.get_object();
            existing = row;
            notifyChange(table, "UPDATE", &row, &old);
            return;
        }
    }
    target.rows.push_back(row);
    notifyChange(table, "INSERT", &row, nullptr);
}

// Removes the user and everything that hangs on them, announcing each deleted row. The recovery
// codes and mails are filed under the lower-case address, so it is looked up before the user entry
// goes.
void BackendStandin::deleteUser(const QString& userId)
{
    revokeSessionsOf(userId);
    if (const auto email = emailOf(userId)) {
        recoveryCodes_.erase(email->toLower());
        recoveryMails_.erase(email->toLower());
    }
    users_.erase(userId);
    // The user's own rows first, then (until nothing more goes) the rows whose parent row went.
    std::map<QString, QStringList> gone; // table -> primary keys of deleted rows, as JSON text
    // Drops the doomed rows of one table, notes their "id" in gone and tells whether any went. The
    // ownedThrough pass below finds children by these ids, so a parent row needs an "id" for its
    // children to follow.
    const auto removeWhere = [this, &gone](const QString& name, Table& table, const std::function<bool(const json::object&)>& doomed) {
        bool removed = false;
        json::array kept;
        for (const auto& value : table.rows) {
            const json::object& row = value.get_object();
            if (!doomed(row)) {
                kept.push_back(value);
                continue;
            }
            gone[name].append(jsonTextMember(row, "id"));
            notifyChange(name, "DELETE", nullptr, &row);
            removed = true;
        }
        table.rows = std::move(kept);
        return removed;
    };
    for (auto& [name, table] : tables_) {
        if (!table.rules.ownerColumn) continue;
        const std::string column = table.rules.ownerColumn->toStdString();
        removeWhere(name, table, [&](const json::object& row) { return jsonTextMember(row, column.c_str()) == userId; });
    }
    // Tables are visited by name, so a grandchild table may come before its parent has lost rows;
    // another round then catches it. Each further round needs a row removed in the last one, so
    // the loop ends.
    for (bool more = true; more;) {
        more = false;
        for (auto& [name, table] : tables_) {
            if (!table.rules.ownedThrough) continue;
            const auto& [column, parent] = *table.rules.ownedThrough;
            // A copy, because removeWhere adds to gone while it runs. In a table that is its own
            // parent, rows removed in this round take their children along in the next.
            const QStringList parents = gone[parent];
            const std::string key = column.toStdString();
            // With |= removeWhere runs for each table; a short-circuiting "or" would skip the rest
            // after the first removal.
            more |= removeWhere(name, table, [&](const json::object& row) { return parents.contains(jsonTextMember(row, key.c_str())); });
        }
    }
}

// canRead and the owner column must both agree. A table with neither is open to everyone, signed
// in or not; with an owner column, a caller who is not signed in sees nothing, and a row whose
// owner is null is hidden from all.
bool BackendStandin::visibleTo(const Table& table, const json::object& row, const std::optional<QString>& userId) const
{
    if (table.rules.canRead && !table.rules.canRead(row, userId)) return false;
    if (!table.rules.ownerColumn) return true;
    const auto* owner = row.if_contains(toJsonString(*table.rules.ownerColumn));
    return userId && owner && owner->is_string() && fromJsonString(owner->get_string()) == *userId;
}

// Nobody can write a row they could not see. Applied to a row as it would be stored, this also
// keeps a user from giving it to another owner.
bool BackendStandin::writableBy(const Table& table, const json::object& row, const std::optional<QString>& userId) const
{
    if (!visibleTo(table, row, userId)) return false;
    return !table.rules.canWrite || table.rules.canWrite(row, userId);
}

ScriptedResponse BackendStandin::routeRest(const RecordedRequest& request, const QByteArray& path)
{
    if (path.isEmpty()) return jsonReply(json::object());
    // The caller is settled before the path is looked at, so a refused caller does not learn
    // whether a table or procedure exists.
    const Caller caller = callerOf(request, false);
    if (caller.refusal) return *caller.refusal;
    if (path.startsWith("rpc/")) {
        if (request.method != "POST") return restErrorReply(405, QStringLiteral("PGRST101"), QStringLiteral("Only POST is supported for procedures"));
        return routeCall(request, QString::fromUtf8(path.mid(4)), procedures_, false);
    }
    return routeTable(request, QString::fromUtf8(path), caller.userId);
}

// Runs a named handler, for procedures and functions alike. The flag changes two things: what an
// empty body becomes and how an unknown name is reported.
ScriptedResponse BackendStandin::routeCall(const RecordedRequest& request, const QString& name,
    const std::map<QString, StandinHandler>& handlers, bool function)
{
    StandinCall call{name, json::value(), callerOf(request, false).userId};
    if (!request.body.trimmed().isEmpty()) {
        boost::system::error_code error;
        call.body = json::parse(json::string_view(request.body.constData(), static_cast<std::size_t>(request.body.size())), error);
        if (error) return restErrorReply(400, QStringLiteral("PGRST102"), QStringLiteral("Invalid JSON body"));
    }
    // Procedure handlers may read the body as an object without checking for an absent one, so an
    // empty or null body becomes {}. A function gets the null.
    if (!function && call.body.is_null()) call.body = json::object();
    // Recorded before the lookup, so a call to an unknown name shows up too; one with a broken
    // body has already been answered and does not.
    calls_.append(call);
    auto it = handlers.find(name);
    if (it == handlers.end()) {
        if (function) return jsonReply(json::object{{"error", "Function not found"}}, 404);
        return restErrorReply(404, QStringLiteral("PGRST202"), QStringLiteral("Could not find the function public.") + name);
    }
    return toScripted(it->second(call));
}

// Handles one request on a table. The table, the query and the column names are checked first, so
// a bad query gets the same answer whatever the method.
ScriptedResponse BackendStandin::routeTable(const RecordedRequest& request, const QString& name, const std::optional<QString>& userId)
{
    auto tableIt = tables_.find(name);
    if (tableIt == tables_.end()) return restErrorReply(404, QStringLiteral("42P01"), QStringLiteral("relation \"public.") + name + QStringLiteral("\" does not exist"));
    Table& table = tableIt->second;
    QString error;
    const auto query = parseQuery(request.rawQuery, &error);
    if (!query) return restErrorReply(400, QStringLiteral("PGRST100"), error);
    // Only a table with a schema can tell that a column is unknown. Without one, a filter on a
    // missing column treats it as null.
    if (!table.rules.columns.empty()) {
        for (const QString& column : columnsNamedBy(*query)) {
            if (!table.rules.columns.count(column)) {
                return restErrorReply(400, QStringLiteral("42703"), QStringLiteral("column ") + name + u'.' + column + QStringLiteral(" does not exist"));
            }
        }
    }
    const QByteArray prefer = request.header("Prefer");
    const bool representation = prefer.contains("return=representation");
    const bool single = request.header("Accept").contains("application/vnd.pgrst.object+json");

    // Builds the success reply. Without rows a 200 becomes 204 while a 201 stays. front() needs a
    // row, so each branch below checks for exactly one before it calls this for a single object.
    const auto answer = [&](std::vector<json::object> rows, int status, bool withRows) {
        if (!withRows) return ScriptedResponse::statusOnly(status == 200 ? 204 : status);
        if (single) return jsonReply(project(rows.front(), query->select), status);
        json::array list;
        for (const auto& row : rows) list.push_back(project(row, query->select));
        return jsonReply(list, status);
    };
    // Taken once, so all rows written by one request carry the same time.
    const QString stamp = now().toIso8601();

    if (request.method == "GET" || request.method == "HEAD") {
        std::vector<json::object> found;
        for (const auto& row : table.rows) {
            if (visibleTo(table, row.get_object(), userId) && matchesAll(row.get_object(), query->filters)) found.push_back(row.get_object());
        }
        // Sorting comes before the limit, so "order=seen.desc&limit=1" gives the latest row and
        // not the first stored. The single-object check comes last, so such a limit can satisfy
        // it.
        sortRows(found, query->order);
        if (query->limit && static_cast<int>(found.size()) > *query->limit) found.resize(static_cast<std::size_t>(*query->limit));
        if (single && found.size() != 1) return notOneRow(found.size());
        return answer(std::move(found), 200, true);
    }

    if (request.method == "POST") {
        std::vector<json::object> incoming;
        boost::system::error_code parseError;
        const json::value body = json::parse(json::string_view(request.body.constData(), static_cast<std::size_t>(request.body.size())), parseError);
        if (parseError) return restErrorReply(400, QStringLiteral("PGRST102"), QStringLiteral("Invalid JSON body"));
        if (body.is_object()) incoming.push_back(body.get_object());
        if (body.is_array()) {
            // Items that are not objects are passed over. A body with no objects writes nothing
            // and still gets 201, unless a single object was asked for.
            for (const auto& item : body.get_array()) {
                if (item.is_object()) incoming.push_back(item.get_object());
            }
        }
        if (single && incoming.size() != 1) return notOneRow(incoming.size());
        const bool merge = prefer.contains("resolution=merge-duplicates");
        // The columns on which an incoming row counts as already present: those of the query, else
        // the primary key.
        const QStringList conflict = query->onConflict.isEmpty() ? table.rules.primaryKey : query->onConflict;
        // A conflict target must be a key of the table, as in the database.
        if (!query->onConflict.isEmpty()) {
            const bool isKey = sameColumns(conflict, table.rules.primaryKey)
                || std::any_of(table.rules.uniqueKeys.begin(), table.rules.uniqueKeys.end(), [&](const QStringList& key) { return sameColumns(conflict, key); });
            if (!isKey) {
                return restErrorReply(400, QStringLiteral("42P10"), QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
            }
        }
        // All rows go into this copy, so if the third of three is refused the first two are not
        // stored either. Later rows also see the earlier ones of the same request.
        json::array next = table.rows;
        std::vector<json::object> written;
        std::vector<std::pair<json::object, std::optional<json::object>>> changes;
        for (json::object row : incoming) {
            // Without merge-duplicates no existing row is looked for, and a repeated key runs into
            // the 409 further down.
            auto existing = merge ? std::find_if(next.begin(), next.end(), [&](const json::value& r) { return sameOn(r.get_object(), row, conflict); })
                                  : next.end();
            if (existing != next.end()) {
                const json::object old = existing->get_object();
                // The stored row must be writable as well as the merged one; otherwise an upsert
                // with a known key could take over another user's row.
                if (!writableBy(table, old, userId)) return refusedByRule(name);
                json::object merged = old;
                // Columns the request does not name keep their stored values.
                for (const auto& entry : row) merged[entry.key()] = entry.value();
                for (const QString& column : table.rules.updateTimestamps) {
                    // A time sent by the client wins over the automatic one.
                    if (!row.contains(toJsonString(column))) merged[toJsonString(column)] = toJsonString(stamp);
                }
                if (!writableBy(table, merged, userId)) return refusedByRule(name);
                if (auto refusal = schemaRefusal(name, table.rules.columns, merged, true)) return *refusal;
                *existing = merged;
                written.push_back(merged);
                changes.push_back({merged, old});
                continue;
            }
            // An id is made up only when "id" alone is the primary key; the parts of any other key
            // must come from the client.
            if (table.rules.primaryKey == QStringList{QStringLiteral("id")} && !row.contains("id")) row["id"] = toJsonString(newId());
            // A new row gets its update times too, equal to its insert times, so neither starts
            // out null.
            for (const QStringList* columns : {&table.rules.insertTimestamps, &table.rules.updateTimestamps}) {
                for (const QString& column : *columns) {
                    if (!row.contains(toJsonString(column))) row[toJsonString(column)] = toJsonString(stamp);
                }
            }
            if (!writableBy(table, row, userId)) return refusedByRule(name);
            if (auto refusal = schemaRefusal(name, table.rules.columns, row, true)) return *refusal;
            // The primary key is checked first, then the other unique keys, and the reply names
            // the columns of the first that clashes.
            QList<QStringList> keys = table.rules.uniqueKeys;
            keys.prepend(table.rules.primaryKey);
            for (const QStringList& key : keys) {
                const bool clash = std::any_of(next.begin(), next.end(), [&](const json::value& r) { return sameOn(r.get_object(), row, key); });
                if (clash) return restErrorReply(409, QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint"), key.join(u','));
            }
            next.push_back(row);
            written.push_back(row);
            changes.push_back({row, std::nullopt});
        }
        table.rows = std::move(next);
        // Announced once the new rows are in place, so a listener that reads the table finds them.
        // A change without an old row is an insert.
        for (const auto& [row, old] : changes) notifyChange(name, old ? "UPDATE" : "INSERT", &row, old ? &*old : nullptr);
        return answer(std::move(written), 201, representation);
    }

    if (request.method == "PATCH" || request.method == "DELETE") {
        // Only a PATCH needs a body; a DELETE never reads these values.
        const auto values = bodyObject(request);
        if (request.method == "PATCH" && !values) return restErrorReply(400, QStringLiteral("PGRST102"), QStringLiteral("Invalid JSON body"));
        json::array next;
        std::vector<json::object> touched;
        std::vector<std::pair<json::object, json::object>> changes;
        for (const auto& value : table.rows) {
            const json::object& row = value.get_object();
            // Rows the caller cannot see are kept without an error, so changing another user's row
            // touches nothing and still succeeds. Only a row that is visible but not writable
            // gives 403.
            if (!visibleTo(table, row, userId) || !matchesAll(row, query->filters)) {
                next.push_back(row);
                continue;
            }
            if (request.method == "DELETE") {
                if (!writableBy(table, row, userId)) return refusedByRule(name);
                // Deleted by being left out of next. The copy in touched serves a reply that
                // returns the deleted rows.
                touched.push_back(row);
                changes.push_back({row, row});
                continue;
            }
            json::object updated = row;
            for (const auto& entry : *values) updated[entry.key()] = entry.value();
            for (const QString& column : table.rules.updateTimestamps) {
                if (!values->contains(toJsonString(column))) updated[toJsonString(column)] = toJsonString(stamp);
            }
            // Judges the row after the change: on a table owned through "user_id", setting that
            // column to someone else makes the row invisible to the caller and is refused.
            if (!writableBy(table, updated, userId)) return refusedByRule(name);
            if (auto refusal = schemaRefusal(name, table.rules.columns, updated, true)) return *refusal;
            next.push_back(updated);
            touched.push_back(updated);
            changes.push_back({updated, row});
        }
        // Checked before the rows are replaced, so a request for a single object that hits none or
        // several changes nothing.
        if (single && touched.size() != 1) return notOneRow(touched.size());
        table.rows = std::move(next);
        for (const auto& [row, old] : changes) {
            if (request.method == "DELETE") {
                notifyChange(name, "DELETE", nullptr, &old);
            } else {
                notifyChange(name, "UPDATE", &row, &old);
            }
        }
        return answer(std::move(touched), 200, representation);
    }
    return restErrorReply(405, QStringLiteral("PGRST101"), QStringLiteral("Unsupported method"));
}

} // namespace tavelin::testing
