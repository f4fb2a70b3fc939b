/*
 * Turns the exception that stopped start-up into a page the user can read and act on. show() sorts
 * the exception into a kind and stores its masked text, while title, message and label are looked
 * up each time they are read, so a change of language needs only the changed signal. retry() marks
 * the page busy and hands the work to whoever listens to retryRequested. The page stays busy until
 * show() is called again.
 */
#include "app/root/lifecycle/startup_failure_view.h"

#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/core/redaction.h"
#include "app/core/secure_key_value_store.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/media_engine.h"
#include "app/storage/secure_storage_failure.h"
#include "platform/backend/backend_config.h"
#include "platform/boxes/box_errors.h"

namespace tavelin {

// Rethrows the exception because an exception_ptr gives no other standard way to test its type.
// The handlers are tried from top to bottom, so a type derived from one listed here must be caught
// above it. A null pointer throws nothing and ends as other, as does any type not listed.
StartupFailureKind classifyStartupFailure(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const SecureStoreError&) {
        return StartupFailureKind::keychain;
    } catch (const SecureStorageException& storage) {
        // A key the keychain would not give is a keychain problem; a key
        // that is there but unusable is one of the stored data.
        return storage.failure().reason() == SecureStorageFailureReason::unavailable ? StartupFailureKind::keychain : StartupFailureKind::storage;
    } catch (const BoxError&) {
        return StartupFailureKind::storage;
    } catch (const EngineError&) {
        return StartupFailureKind::mediaEngine;
    } catch (const BackendSettingsError&) {
        return StartupFailureKind::serviceSettings;
    } catch (...) {
    }
    return StartupFailureKind::other;
}

QString startupFailureMessageKey(StartupFailureKind kind)
{
    switch (kind) {
    case StartupFailureKind::keychain: return messageKey(u"startup_error_keychain");
    case StartupFailureKind::storage: return messageKey(u"startup_error_storage");
    case StartupFailureKind::mediaEngine: return messageKey(u"startup_error_media_engine");
    case StartupFailureKind::serviceSettings: return messageKey(u"startup_error_service_settings");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case StartupFailureKind::other: break;
    }
    return messageKey(u"startup_error_other");
}

StartupFailureView::StartupFailureView(std::shared_ptr<Translator> translator, QObject* parent)
    : QObject(parent), translator_(std::move(translator))
{
    if (translator_) connect(translator_.get(), &Translator::localeChanged, this, &StartupFailureView::changed);
}

StartupFailureView::~StartupFailureView() = default;

void StartupFailureView::show(const std::exception_ptr& error)
{
    kind_ = classifyStartupFailure(error);
    // Masked before it is stored, since QML reads details_ as it is. Without an error the text is
    // cleared, so the previous failure's details do not stay on the page.
    details_ = error ? redactSensitiveText(describeException(error)) : QString();
    retrying_ = false;
    Q_EMIT changed();
}

QString StartupFailureView::text(const QString& key) const
{
    // Without a translator the bare key is shown, so the page still works.
    return translator_ ? translator_->t(key) : key;
}

QString StartupFailureView::title() const { return text(messageKey(u"startup_error_title")); }
QString StartupFailureView::message() const { return text(startupFailureMessageKey(kind_)); }
QString StartupFailureView::retryLabel() const { return text(messageKey(u"startup_error_retry")); }

void StartupFailureView::retry()
{
    if (retrying_) return;
    // Set before the signals go out: a listener that calls retry() again is turned away, and one
    // that calls show() at once leaves the flag down. Setting it after retryRequested would mark
    // the page busy again in that second case.
    retrying_ = true;
    Q_EMIT changed();
    Q_EMIT retryRequested();
}

} // namespace tavelin
