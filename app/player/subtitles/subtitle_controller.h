#pragma once

#include "app/core/state_holder.h"
#include "app/player/subtitles/online_subtitle_use_cases.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

// The online subtitle of one player screen: the hits for the playing item,
// the one shown and its cues, and the user's sync offset.
struct SubtitleState {
    QList<OnlineSubtitle> results;
    // The query's languages, most wanted first.
    QStringList languages;
    // The language picked among the other languages.
    std::optional<QString> languageFilter;
    std::optional<OnlineSubtitle> active;
    SubtitleCues cues;
    // Positive: subtitles show later.
    Micros offset{0};
    std::optional<QString> downloadingId;
    int downloadFailures = 0;
    bool searchFailed = false;

    // Cue lists are long: states compare their sizes only.
    bool operator==(const SubtitleState& other) const
    {
        return results == other.results && languages == other.languages && languageFilter == other.languageFilter && active == other.active
            && cues.size() == other.cues.size() && offset == other.offset && downloadingId == other.downloadingId
            && downloadFailures == other.downloadFailures && searchFailed == other.searchFailed;
    }
};

// An online subtitle is shown.
inline bool hasExternalSubtitle(const SubtitleState& state) { return state.active.has_value() && !state.cues.isEmpty(); }

// The offset as the sync panel shows it: seconds with one decimal, "+" for
// later ("+1.5", "0.0", "-0.3").
QString subtitleOffsetText(Micros offset);

// Searches subtitles for the item a player screen plays, downloads the one
// the user picks and keeps the sync offset within ±60 s. Every new query
// starts a generation; search replies of an older one are dropped, and a
// download that finishes after the item changed is not shown.
class SubtitleController final : public StateHolder<SubtitleState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player screen makes its subtitle controller")
    Q_PROPERTY(bool hasExternal READ hasExternal NOTIFY stateChanged)
    Q_PROPERTY(int offsetMs READ offsetMs NOTIFY stateChanged)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY stateChanged)
public:
    static constexpr Micros kMaxOffset = std::chrono::seconds(60);

    SubtitleController(std::shared_ptr<SearchOnlineSubtitles> search, std::shared_ptr<DownloadOnlineSubtitle> download, QObject* parent = nullptr);

    // Called whenever an item opens; an equal query searches again only
    // after its search failed.
    QCoro::Task<> setQuery(SubtitleSearchQuery query);
    QCoro::Task<> retrySearch();
    // True when the subtitle is now shown.
    QCoro::Task<bool> download(OnlineSubtitle subtitle);
    void setLanguageFilter(const QString& code);
    // Stops showing the online subtitle (before an embedded track is chosen).
    void clearExternal();
    Q_INVOKABLE void resetOffset();
    void adjustOffset(Micros step);
    Q_INVOKABLE void adjustOffsetMs(int stepMs) { adjustOffset(std::chrono::milliseconds(stepMs)); }

    const std::optional<SubtitleSearchQuery>& query() const { return query_; }
    bool hasExternal() const { return hasExternalSubtitle(state()); }
    int offsetMs() const { return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(state().offset).count()); }
    QString offsetText() const { return subtitleOffsetText(state().offset); }

private:
    QCoro::Task<> searchFor(SubtitleSearchQuery query, int generation);
    void change(const std::function<void(SubtitleState&)>& edit);

    std::shared_ptr<SearchOnlineSubtitles> search_;
    std::shared_ptr<DownloadOnlineSubtitle> download_;
    std::optional<SubtitleSearchQuery> query_;
    int generation_ = 0;
};

} // namespace tavelin
