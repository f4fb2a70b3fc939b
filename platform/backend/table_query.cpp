/*
 * Collects the parts of one table request through chained calls and sends it with execute(). The
 * setters only store: encodedQuery() turns columns, filters, order and limit into the query
 * string, and execute() derives method, body and headers from the same state. The last of insert,
 * upsert, update and remove decides the action; without them the query reads. Filters and order
 * columns add up over repeated calls, while the other settings are replaced.
 */
#include "platform/backend/table_query.h"

#include "platform/backend/backend_client.h"

namespace tavelin {

TableQuery::TableQuery(BackendClient& client, QString table) : client_(&client), table_(std::move(table)) {}

// Leaves action_ alone, so a write followed by select() stays a write; its columns then count only
// together with returning().
TableQuery& TableQuery::select(const QString& columns)
{
    columns_ = columns;
    return *this;
}

TableQuery& TableQuery::insert(json::value rows)
{
    action_ = Action::insert;
    body_ = std::move(rows);
    return *this;
}

TableQuery& TableQuery::upsert(json::value rows, const QString& onConflict)
{
    action_ = Action::upsert;
    body_ = std::move(rows);
    onConflict_ = onConflict;
    return *this;
}

TableQuery& TableQuery::update(json::object values)
{
    action_ = Action::update;
    body_ = json::value(std::move(values));
    return *this;
}

TableQuery& TableQuery::remove()
{
    action_ = Action::remove;
    return *this;
}

TableQuery& TableQuery::eq(const QString& column, const QString& value)
{
    filters_.append({column, QStringLiteral("eq.") + value});
    return *this;
}

TableQuery& TableQuery::isNull(const QString& column)
{
    filters_.append({column, QStringLiteral("is.null")});
    return *this;
}

TableQuery& TableQuery::in(const QString& column, const QStringList& values)
{
    filters_.append({column, inListFilter(values)});
    return *this;
}

TableQuery& TableQuery::order(const QString& column, bool ascending, bool nullsFirst)
{
    // Columns sort in the order of the calls: created_at descending, then id ascending, is sent as
    // created_at.desc.nullslast,id.asc.nullslast.
    order_.append(column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"))
        + (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast")));
    return *this;
}

TableQuery& TableQuery::limit(int count)
{
    limit_ = count;
    return *this;
}

TableQuery& TableQuery::single()
{
    single_ = true;
    return *this;
}

TableQuery& TableQuery::returning()
{
    returning_ = true;
    return *this;
}

TableQuery& TableQuery::timeout(Milliseconds limit)
{
    timeout_ = limit;
    return *this;
}

QString inListFilter(const QStringList& values)
{
    QStringList quoted;
    for (QString value : values) {
        // Backslashes go first. b"c becomes b\"c; doubling backslashes after that would also
        // double the one just added, and the quote would end the value early.
        value.replace(u'\\', QStringLiteral("\\\\"));
        value.replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + value + u'"');
    }
    return QStringLiteral("in.(") + quoted.join(u',') + u')';
}

QByteArray TableQuery::encodedQuery() const
{
    QByteArrayList parts;
    const bool reads = action_ == Action::select || returning_;
    if (reads) parts.append("select=" + encodeQueryValue(columns_.isEmpty() ? QStringLiteral("*") : columns_));
    if (action_ == Action::upsert && !onConflict_.isEmpty()) parts.append("on_conflict=" + encodeQueryValue(onConflict_));
    // Names and values are stored raw and encoded once, here. An update or remove without filters
    // carries no condition, so it addresses the whole table.
    for (const auto& [column, value] : filters_) parts.append(encodeQueryValue(column) + '=' + encodeQueryValue(value));
    if (!order_.isEmpty()) parts.append("order=" + encodeQueryValue(order_.join(u',')));
    if (limit_) parts.append("limit=" + QByteArray::number(*limit_));
    return parts.join('&');
}

QCoro::Task<json::value> TableQuery::execute() const
{
    BackendRequest request;
    request.path = QStringLiteral("/rest/v1/") + table_;
    request.encodedQuery = encodedQuery();
    request.timeout = timeout_;
    switch (action_) {
    case Action::select: request.method = "GET"; break;
    case Action::insert:
    case Action::upsert: request.method = "POST"; break;
    case Action::update: request.method = "PATCH"; break;
    case Action::remove: request.method = "DELETE"; break;
    }
    if (body_) request.body = serializeJson(*body_);
    if (action_ != Action::select) {
        // An upsert with returning() sends resolution=merge-duplicates,return=representation; a
        // read sends no Prefer header.
        QByteArrayList prefer;
        if (action_ == Action::upsert) prefer.append("resolution=merge-duplicates");
        prefer.append(returning_ ? "return=representation" : "return=minimal");
        request.headers.emplaceBack("Prefer", prefer.join(','));
    }
    request.headers.emplaceBack("Accept", single_ ? "application/vnd.pgrst.object+json" : "application/json");
    // The client outlives its queries; the request is complete here, so the
    // query object itself may go away while the call runs.
    return client_->restCall(std::move(request));
}

} // namespace tavelin
