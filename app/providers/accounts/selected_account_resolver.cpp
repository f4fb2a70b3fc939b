/*
 * Answers with the selected account's id from memory, asking GetSelectedAccount only while nothing
 * is remembered. The id and the account are set together and cleared together by reset. A
 * generation counter ties each lookup to the resets that happened while it waited.
 */
#include "app/providers/accounts/selected_account_resolver.h"

namespace tavelin {

SelectedAccountResolver::SelectedAccountResolver(std::shared_ptr<GetSelectedAccount> getSelectedAccount, QString featureLabel)
    : getSelectedAccount_(std::move(getSelectedAccount)), featureLabel_(std::move(featureLabel))
{
}

void SelectedAccountResolver::reset()
{
    cachedId_.reset();
    cachedAccount_.reset();
    // Clearing the cache does not stop a lookup already waiting; the new number tells it that its
    // answer is outdated.
    ++generation_;
}

QCoro::Task<std::optional<QString>> SelectedAccountResolver::resolveAccountId()
{
    for (;;) {
        // Copies: QCoro 0.8 moves from a non-const lvalue handed to co_return.
        if (cachedId_) co_return std::optional<QString>(*cachedId_);
        // If a lookup starts at generation 0 and a reset makes it 1, the found account is dropped
        // and the loop starts over. It then uses an id cached meanwhile by another caller, or asks
        // again.
        const int generation = generation_;
        const Result<SelectedAccount> selected = co_await getSelectedAccount_->execute();
        if (selected.isSuccess() && selected.value()->account) {
            // A reset while waiting means another account may be meant now.
            if (generation != generation_) continue;
            cachedAccount_ = selected.value()->account;
            cachedId_ = cachedAccount_->id();
            co_return std::optional<QString>(*cachedId_);
        }
        // A failed lookup and a missing selection both end here. Nothing is cached, so the next
        // call asks again.
        AppLogger().logError(QStringLiteral("No selected account available for ") + featureLabel_, QStringLiteral("SelectedAccountResolver"));
        co_return std::nullopt;
    }
}

} // namespace tavelin
