#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/content/records/stream_type.h"
#include "app/player/engine/playback_state.h"
#include "app/player/engine/player_page_params.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class GetStreamSource;
class PlayerController;
class Translator;

// What the player page plays: the queue, where it starts, and its kind.
struct PlayerQueue {
    // "live", "movie" or "series"; any other text plays as a movie.
    QString contentType;
    QList<PlayerQueueItem> items;
    int startIndex = 0;
    std::optional<QString> seriesId;
};

// Takes a position of the player's queue to the player controller: asks the
// provider for the item's stream source while its resume point is looked up,
// then opens it. A newer open (or the page going away) makes a pending one
// end without effect. The page unmounts the opener before it lets the
// controller go.
class PlayerItemOpener {
public:
    // The places where the page adds its own work to an open.
    struct Hooks {
        // The item's resume point; runs while the source is requested.
        // Without it every item starts at the beginning.
        std::function<QCoro::Task<Micros>(PlayerQueueItem, StreamType)> lookupResume;
        // Called for every item that is opened, before its source is requested.
        std::function<void(int index, const PlayerQueueItem& item, StreamType type)> prepareItem;
    };

    PlayerItemOpener(PlayerQueue queue, std::shared_ptr<GetStreamSource> getStreamSource, PlayerController& controller,
        std::shared_ptr<Translator> translator, Hooks hooks = {});
    ~PlayerItemOpener();

    // The account whose provider the items come from; none stops every open.
    void setAccount(std::optional<ProviderAccount> account) { account_ = std::move(account); }

    // Opens the entry unless it is the current one.
    QCoro::Task<> playItemAt(int index);
    // Opens one entry; a given resume position replaces the stored one.
    QCoro::Task<> openItemAt(int index, std::optional<Micros> resumePosition = std::nullopt);
    // The page is gone: opens in flight end without effect.
    void unmount() { mounted_ = false; }

    const PlayerQueue& queue() const { return queue_; }
    std::optional<int> currentIndex() const { return currentIndex_; }
    // The entry played before the current one (the last-channel slot).
    std::optional<int> previousIndex() const { return previousIndex_; }
    bool hasOpenedItem() const { return hasOpened_; }
    // A resume point worth telling the user about, once the item opened.
    std::optional<Micros> pendingResumeNotice() const { return pendingResumeNotice_; }
    void clearResumeNotice() { pendingResumeNotice_.reset(); }
    StreamType streamType() const;

private:
    // Asked only once the alive token has shown that the opener still exists.
    bool superseded(int sequence) const;

    PlayerQueue queue_;
    std::shared_ptr<GetStreamSource> getStreamSource_;
    PlayerController& controller_;
    std::shared_ptr<Translator> translator_;
    Hooks hooks_;
    std::optional<ProviderAccount> account_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool mounted_ = true;
    int sequence_ = 0;
    std::optional<int> currentIndex_;
    std::optional<int> previousIndex_;
    bool hasOpened_ = false;
    std::optional<Micros> pendingResumeNotice_;
};

} // namespace tavelin
