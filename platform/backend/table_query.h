#pragma once

#include "app/core/json.h"
#include "app/core/scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

class BackendClient;

// One request to a table of the service in the PostgREST form: filters as
// "col=eq.v", "col=is.null" and "col=in.(…)", "order=col.desc.nullslast",
// "limit", "Prefer" for upserts and returned rows, the object Accept for a
// single row. Errors: PostgrestError for an error reply (its code is the SQL
// state), BackendNetworkError when the service is not reached,
// BackendTimeoutError past the limit.
//
//   co_await client.from("favorites").select().eq("user_id", id).order("created_at", false).execute();
class TableQuery {
public:
    TableQuery(BackendClient& client, QString table);

    TableQuery& select(const QString& columns = QStringLiteral("*"));
    TableQuery& insert(json::value rows);
    // An insert that merges rows clashing on the comma-separated conflict key.
    TableQuery& upsert(json::value rows, const QString& onConflict);
    TableQuery& update(json::object values);
    TableQuery& remove();

    TableQuery& eq(const QString& column, const QString& value);
    TableQuery& isNull(const QString& column);
    // Every value is sent quoted, with backslashes and double quotes escaped.
    TableQuery& in(const QString& column, const QStringList& values);
    TableQuery& order(const QString& column, bool ascending, bool nullsFirst = false);
    TableQuery& limit(int count);
    // Exactly one row, as an object; none or several is an error (code "PGRST116").
    TableQuery& single();
    // Writes give the stored rows back (all columns, or those of select()).
    TableQuery& returning();
    TableQuery& timeout(Milliseconds limit);

    // The reply: an array of rows, one object for single(), null for a
    // write that returns nothing.
    QCoro::Task<json::value> execute() const;

    // The query part of the request, as sent.
    QByteArray encodedQuery() const;

private:
    enum class Action { select, insert, upsert, update, remove };

    BackendClient* client_;
    QString table_;
    Action action_ = Action::select;
    QString columns_;
    QList<QPair<QString, QString>> filters_;
    QStringList order_;
    std::optional<int> limit_;
    std::optional<json::value> body_;
    QString onConflict_;
    bool single_ = false;
    bool returning_ = false;
    std::optional<Milliseconds> timeout_;
};

// The filter value of an in-list: in.("a","b\"c").
QString inListFilter(const QStringList& values);

} // namespace tavelin
