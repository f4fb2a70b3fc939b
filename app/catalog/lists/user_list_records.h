#pragma once

#include "app/content/records/stream_type.h"
#include "app/core/instant.h"
#include "app/core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavelin {

// The user-list key of a stream: the type's wire text, ":" and the id as
// stored. Favourites, watch later and continue watching are looked up by it.
QString contentItemKey(StreamType type, const QString& streamId);
// The key of a category in the hidden-category set: the same form with the
// category id.
QString categoryVisibilityKey(StreamType contentType, const QString& categoryId);

// Rows as the service returns them. Every reader throws AppError when a
// required column is missing or of another JSON type, or a time does not
// parse; no partial row is returned.

struct CategoryVisibilityRow {
    QString id;
    QString userId;
    QString accountId;
    QString contentType;
    QString categoryId;
    bool isVisible = true;

    static CategoryVisibilityRow fromJson(const json::object& object);
};

struct WatchProgressRow {
    QString id;
    QString userId;
    QString accountId;
    QString streamId;
    QString streamType;
    std::int64_t duration = 0;
    std::optional<QString> seriesId;
    std::optional<std::int64_t> totalDuration;
    Instant createdAt;
    Instant updatedAt;

    static WatchProgressRow fromJson(const json::object& object);
};

// The rows of both stream lists ("watch_later", "favorites").
struct StreamListRow {
    QString id;
    QString userId;
    QString accountId;
    QString streamId;
    QString streamType;
    Instant createdAt;

    static StreamListRow fromJson(const json::object& object);
};

struct WatchLaterRow : StreamListRow {
    static WatchLaterRow fromJson(const json::object& object) { return WatchLaterRow{StreamListRow::fromJson(object)}; }
};

struct FavoriteRow : StreamListRow {
    static FavoriteRow fromJson(const json::object& object) { return FavoriteRow{StreamListRow::fromJson(object)}; }
};

// One category-visibility choice of one account.
struct CategoryVisibility {
    QString id;
    QString userId; // empty for guest entries
    QString accountId;
    StreamType contentType = StreamType::movie;
    QString categoryId;
    bool isVisible = true;

    static CategoryVisibility fromRow(const CategoryVisibilityRow& row);
    // "id", "account_id", "content_type", "category_id", "is_visible".
    json::object toGuestJson() const;
    static CategoryVisibility fromGuestJson(const json::object& entry);

    bool operator==(const CategoryVisibility&) const = default;
};

// One continue-watching entry: the position reached in one stream.
struct WatchProgress {
    QString id;
    QString userId; // empty for guest entries
    QString accountId;
    QString streamId; // the episode's stream id for a series
    StreamType streamType = StreamType::movie;
    std::optional<QString> seriesId;
    std::int64_t duration = 0; // seconds reached
    std::optional<std::int64_t> totalDuration;
    Instant createdAt;
    Instant updatedAt;

    static WatchProgress fromRow(const WatchProgressRow& row);
    // "id", "account_id", "stream_id", "stream_type", "series_id", "duration",
    // "total_duration", "created_at", "updated_at".
    json::object toGuestJson() const;
    static WatchProgress fromGuestJson(const json::object& entry);
    // Later updatedAt first.
    static bool compareNewestFirst(const WatchProgress& a, const WatchProgress& b) { return a.updatedAt.isAfter(b.updatedAt); }

    QString key() const { return contentItemKey(streamType, streamId); }
    bool operator==(const WatchProgress&) const = default;
};

// The shape shared by watch-later and favourite entries.
struct StreamListEntry {
    QString id;
    QString userId; // empty for guest entries
    QString accountId;
    QString streamId;
    StreamType streamType = StreamType::movie;
    Instant createdAt;

    QString key() const { return contentItemKey(streamType, streamId); }
    bool operator==(const StreamListEntry&) const = default;
};

struct WatchLaterItem : StreamListEntry {
    static WatchLaterItem fromRow(const WatchLaterRow& row);
    static WatchLaterItem fromGuestJson(const json::object& entry);
    bool operator==(const WatchLaterItem&) const = default;
};

struct FavoriteItem : StreamListEntry {
    static FavoriteItem fromRow(const FavoriteRow& row);
    static FavoriteItem fromGuestJson(const json::object& entry);
    bool operator==(const FavoriteItem&) const = default;
};

// The guest entry of either stream list: "id", "account_id", "stream_id",
// "stream_type", "created_at".
json::object streamListItemToGuestJson(const StreamListEntry& item);

// Later createdAt first.
inline bool compareNewestFirst(const StreamListEntry& a, const StreamListEntry& b) { return a.createdAt.isAfter(b.createdAt); }

// A guest entry's time: the local wall-clock time without a zone.
QString guestTimeText(const Instant& time);

} // namespace tavelin
