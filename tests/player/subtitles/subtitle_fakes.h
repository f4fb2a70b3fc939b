#pragma once

#include "app/core/completion.h"
#include "app/player/subtitles/online_subtitle_api.h"

#include <QHash>

#include <deque>
#include <memory>

namespace tavelin::testing {

// The subtitles function as the tests script it: searches answer from a
// queue (each may wait for the test to release it), downloads from a table
// of SRT texts by id.
class ScriptedSubtitleApi final : public OnlineSubtitleApi {
public:
    struct Search {
        QList<OnlineSubtitle> hits;
        bool fails = false;
        std::shared_ptr<Completion> release;
    };

    ScriptedSubtitleApi() : OnlineSubtitleApi(nullptr) {}

    QCoro::Task<QList<OnlineSubtitle>> search(SubtitleSearchQuery query) override
    {
        queries.append(query);
        Search next = searches.empty() ? Search{} : searches.front();
        if (!searches.empty()) searches.pop_front();
        if (next.release) {
            auto waiting = Completion::waitFor(next.release);
            co_await waiting;
        }
        if (next.fails) throw AppError(QStringLiteral("FunctionException(status: 503, details: busy)"));
        co_return next.hits;
    }
    QCoro::Task<QString> download(OnlineSubtitle subtitle) override
    {
        downloads.append(subtitle.id);
        if (downloadGate) {
            auto gate = downloadGate;
            auto waiting = Completion::waitFor(gate);
            co_await waiting;
        }
        if (!files.contains(subtitle.id)) throw AppError(QStringLiteral("FunctionException(status: 404, details: Subtitle not found)"));
        co_return files.value(subtitle.id);
    }

    std::deque<Search> searches;
    QList<SubtitleSearchQuery> queries;
    QHash<QString, QString> files;
    QStringList downloads;
    // When set, downloads wait for it.
    std::shared_ptr<Completion> downloadGate;
};

inline OnlineSubtitle onlineSubtitle(const char* id, const char* language, const char* label = "", const char* release = "", bool impaired = false)
{
    return OnlineSubtitle{QString::fromUtf8(id), QString::fromUtf8(language), QString::fromUtf8(label), QString::fromUtf8(release), impaired};
}

} // namespace tavelin::testing
