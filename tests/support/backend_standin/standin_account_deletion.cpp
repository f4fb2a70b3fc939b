#include "tests/support/backend_standin/standin_account_deletion.h"

#include "platform/backend/backend_transport.h"

#include <QRandomGenerator>
#include <QUuid>

namespace tavelin::testing {
namespace {

const QString kFunction = QStringLiteral("account-deletion-step-up");

struct DeletionCode {
    QString value;
    Instant requestedAt;
    Instant expiresAt;
    // Counts against this code alone; a new request replaces the whole entry and so starts again
    // at zero.
    int wrongAttempts = 0;
};

struct Proof {
    // The user who earned the proof; the procedure refuses it from anyone else.
    QString userId;
    Instant expiresAt;
};

struct DeletionState {
    std::map<QString, DeletionCode> codes; // by user
    std::map<QString, Proof> proofs;       // by proof text
};

StandinReply functionError(int status, const QString& message)
{
    json::object body;
    body["error"] = toJsonString(message);
    return StandinReply::json(body, status);
}

} // namespace

void defineAccountDeletionService(BackendStandin& standin)
{
    BackendStandin* service = &standin;
    auto state = std::make_shared<DeletionState>();

    standin.onFunction(kFunction, [service, state](const StandinCall& call) {
        if (!call.userId) return functionError(401, QStringLiteral("not signed in"));
        const json::object* body = call.body.if_object();
        // A body that is not an object gives an empty operation, which ends in the 400 below. Past
        // that check the body is therefore known to be an object and can be dereferenced.
        const QString operation = body ? jsonTextMember(*body, "operation") : QString();
        const Instant now = service->now();
        if (operation == u"request") {
            auto existing = state->codes.find(*call.userId);
            // With a 60 second interval, a code sent at 12:00:00 blocks a request at 12:00:59 but
            // not one at 12:01:00.
            if (existing != state->codes.end() && now.isBefore(existing->second.requestedAt.addSeconds(kDeletionCodeIntervalSeconds))) {
                return functionError(429, QStringLiteral("a code was sent a moment ago"));
            }
            // bounded(900000) gives 0 to 899999, so the code runs from 100000 to 999999 and has
            // six digits without padding.
            const QString code = QString::number(100000 + QRandomGenerator::system()->bounded(900000));
            state->codes[*call.userId] = DeletionCode{code, now, now.addSeconds(kDeletionCodeLifetimeSeconds)};
            service->sendMail(StandinMail{service->emailOf(*call.userId).value_or(QString()), QStringLiteral("Delete your account"), code, now});
            return StandinReply::json(json::object{{"sent", true}});
        }
        if (operation != u"verify") return functionError(400, QStringLiteral("unknown operation"));
        auto it = state->codes.find(*call.userId);
        if (it == state->codes.end() || !now.isBefore(it->second.expiresAt)) return functionError(403, QStringLiteral("invalid or expired code"));
        // Checked before the code is compared: five wrong codes answer 403, and after them even
        // the right one answers 429.
        if (it->second.wrongAttempts >= kDeletionCodeAttempts) return functionError(429, QStringLiteral("too many attempts"));
        if (jsonTextMember(*body, "code") != it->second.value) {
            it->second.wrongAttempts += 1;
            return functionError(403, QStringLiteral("invalid or expired code"));
        }
        state->codes.erase(it);
        const QString proof = QUuid::createUuid().toString(QUuid::WithoutBraces);
        state->proofs[proof] = Proof{*call.userId, now.addSeconds(kStepUpProofLifetimeSeconds)};
        return StandinReply::json(json::object{{"proof", toJsonString(proof)}});
    });

    standin.onProcedure(QStringLiteral("delete_own_account"), [service, state](const StandinCall& call) {
        if (!call.userId) return StandinReply::error(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
        const json::object* params = call.body.if_object();
        const QString text = params ? jsonTextMember(*params, "p_step_up_proof") : QString();
        auto it = state->proofs.find(text);
        // The test against end() must come first, as the others read the entry. A proof refused
        // here stays in the map, so another user's attempt does not spend it.
        const bool valid = it != state->proofs.end() && it->second.userId == *call.userId && service->now().isBefore(it->second.expiresAt);
        if (!valid) return StandinReply::error(403, QStringLiteral("42501"), QStringLiteral("step-up proof missing, spent or expired"));
        state->proofs.erase(it);
        service->deleteUser(*call.userId);
        return StandinReply::json(json::value());
    });
}

} // namespace tavelin::testing
