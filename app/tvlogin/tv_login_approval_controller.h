#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/core/state_holder.h"
#include "app/users/tvlogin/tv_login_status.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

class AnalyticsService;
class TvLoginRepository;

enum class ApproveTvLoginStep { scanning, entry, confirming, working, approved, denied, error };

struct TvLoginApprovalState {
    ApproveTvLoginStep step = ApproveTvLoginStep::entry;
    // The accepted code, "XXXX-XXXX".
    std::optional<QString> code;
    // The message key of the error the entry, scanning and error steps show.
    std::optional<QString> errorText;

    // Always the new step; the code kept unless one is given; the error only as given.
    TvLoginApprovalState copyWith(ApproveTvLoginStep next, std::optional<QString> nextCode = std::nullopt,
        std::optional<QString> nextError = std::nullopt) const;
    bool operator==(const TvLoginApprovalState&) const = default;
};

// Approving or refusing one TV's sign-in request, for one visit of the
// screen. Approve and reject refuse to start while a request runs, so a
// double click sends one request. The analytics result of each outcome is
// sent before the outcome is shown.
class TvLoginApprovalController : public StateHolder<TvLoginApprovalState> {
    Q_OBJECT
public:
    TvLoginApprovalController(std::shared_ptr<TvLoginRepository> repository, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<AnalyticsService> analytics, QObject* parent = nullptr);

    // A scanned text while scanning: a valid code goes to confirming;
    // anything else keeps the camera looking and says the text is no code.
    void onCodeScanned(const QString& text);
    void submitCode(const QString& text);
    void startScanning();
    void enterCodeManually();
    QCoro::Task<> approve();
    // A reject the service did not take leaves the TV's request open: that
    // shows as an error, never as refused.
    QCoro::Task<> deny();

private:
    bool canSend() const;
    QCoro::Task<> send(bool approving);
    // The analytics result first, then the state.
    void finish(const QString& result, ApproveTvLoginStep step, std::optional<QString> error = std::nullopt);
    void finishApproval(const Result<TvLoginStatus>& outcome);
    void finishRejection(const Result<TvLoginStatus>& outcome);
    void sendResult(const QString& result);

    std::shared_ptr<TvLoginRepository> repository_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AnalyticsService> analytics_;
};

} // namespace tavelin
