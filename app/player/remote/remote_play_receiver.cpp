/*
 * Stores the services the receiving side of remote play would use and releases what it holds at
 * the end; nothing here starts a timer or a feed.
 */
#include "app/player/remote/remote_play_receiver.h"

#include "app/catalog/loading/catalog_use_cases.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/providers/accounts/account_use_cases.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

RemotePlayExecutor::RemotePlayExecutor(std::shared_ptr<NavigationService> navigation, std::shared_ptr<GetAllAccounts> getAllAccounts,
    std::shared_ptr<SelectAccount> selectAccount, std::shared_ptr<GetSeriesDetailsUseCase> getSeriesDetails, std::shared_ptr<AppLogger> logger)
    : navigation_(std::move(navigation))
    , getAllAccounts_(std::move(getAllAccounts))
    , selectAccount_(std::move(selectAccount))
    , getSeriesDetails_(std::move(getSeriesDetails))
    , logger_(std::move(logger))
{
}

RemotePlayReceiver::RemotePlayReceiver(Dependencies dependencies, QObject* parent)
    : StateHolder(RemotePlayReceiverState{}, parent), deps_(std::move(dependencies))
{
}

// Covers an owner that never called close; after an explicit call this one returns at once.
RemotePlayReceiver::~RemotePlayReceiver() { close(); }

void RemotePlayReceiver::close()
{
    if (isClosed()) return;
    // Resetting empty handles and disconnecting an empty connection do nothing, so closing a
    // receiver that was never started works.
    retryTimer_.reset();
    intervalTimer_.reset();
    commands_.reset();
    QObject::disconnect(signInChanges_);
    StateHolder::close();
}

} // namespace tavelin
