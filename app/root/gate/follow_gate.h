#pragma once

#include "app/kit/config/app_gate_model.h"
#include "app/kit/navigation/route_entry.h"

#include <QObject>

#include <memory>

namespace tavelin {

class InitialRouteResolver;
class NavigationService;

// The route of the gate page.
inline const QString kAppGateRoute = QStringLiteral("app-gate");

// Moves the user to the gate when the configuration starts blocking, from
// any page and past any navigation in progress, and out of it when blocking
// ends: to the screen start-up would choose now (sign-in, account
// management or home), not blindly home.
class GateFollower : public QObject {
    Q_OBJECT
public:
    GateFollower(std::shared_ptr<AppGateModel> gate, NavigationService& navigation, std::shared_ptr<InitialRouteResolver> resolver,
        QObject* parent = nullptr);
    ~GateFollower() override;

    // Runs followGate for a change of blocking; done on its own for every
    // new state of the model.
    QCoro::Task<> followGate(bool blocking);

private:
    std::shared_ptr<AppGateModel> gate_;
    NavigationService& navigation_;
    std::shared_ptr<InitialRouteResolver> resolver_;
    bool wasBlocking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The route table entry of the gate page: no arguments, no controller.
RouteEntry appGateRouteEntry();

} // namespace tavelin
