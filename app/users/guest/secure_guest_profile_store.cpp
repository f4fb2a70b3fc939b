#include "app/users/guest/secure_guest_profile_store.h"

#include "app/core/type_name.h"

namespace tavelin {

SecureGuestProfileStore::SecureGuestProfileStore(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock))
{
}

QString SecureGuestProfileStore::newGuestEntryId()
{
    ++entryCounter_;
    return QStringLiteral("guest_") + QString::number(clock_->now().microsecondsSinceEpoch()) + u'_' + QString::number(entryCounter_);
}

QCoro::Task<> SecureGuestProfileStore::ensureLoaded()
{
    if (kept_) co_return;
    const std::optional<QString> stored = co_await store_->read(kKey);
    if (!stored || stored->isEmpty()) {
        kept_ = GuestProfile::empty();
        co_return;
    }
    std::optional<GuestProfile> profile;
    QString problem;
    try {
        const json::value decoded = parseJson(stored->toUtf8());
        if (!decoded.is_object()) throw AppError(QStringLiteral("Invalid guest profile"));
        profile = GuestProfile::fromJson(decoded.get_object());
    } catch (const AppError& error) {
        problem = typeNameOf<AppError>() + QStringLiteral(": ") + error.text();
    }
    if (!profile) {
        // An unreadable profile would block every guest operation, "Continue
        // as guest" included, for good. Keep its text aside (a failed write
        // stops here, so nothing is lost) and go on from an empty profile.
        co_await store_->write(kUnreadableKey, *stored);
        AppLogger().logCritical(QStringLiteral("Guest profile unreadable, kept under ") + kUnreadableKey
                + QStringLiteral(" and started empty: ") + problem,
            typeNameOf<SecureGuestProfileStore>());
        profile = GuestProfile::empty();
    }
    kept_ = std::move(profile);
}

} // namespace tavelin
