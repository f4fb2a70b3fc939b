#pragma once

#include "app/core/errors.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class ScreenController;

// Raised when a route's page is built without the arguments it needs.
class RouteArgumentError : public AppError {
public:
    using AppError::AppError;
};

// One named route: the QML page, the controller it binds to, the record its
// arguments must carry, and how long its transitions take.
struct RouteEntry {
    static constexpr int kDefaultTransitionMs = 200;
    static constexpr int kPlayerTransitionMs = 340;

    QString name;
    QUrl page;
    // Makes the page's controller, a new one for each page (the program
    // takes it from the container); empty for a page without one.
    std::function<std::shared_ptr<ScreenController>()> createController;
    // The name of the argument record a page cannot be built without ("PlayerPageParams").
    std::optional<QString> requiredArgument;
    int transitionMs = kDefaultTransitionMs;
    int reverseTransitionMs = kDefaultTransitionMs;

    // Throws RouteArgumentError "<record> required for <route> route" when
    // required arguments are missing.
    void checkArguments(const QVariant& arguments) const;
};

using RouteTable = QList<RouteEntry>;

// An entry of the program's route table: the transitions and the required
// argument record of the named route ("player" 340 ms, every other 200 ms).
RouteEntry appRoute(const QString& name, const QUrl& page, std::function<std::shared_ptr<ScreenController>()> createController = {});

// A name of two or more characters that starts with "/" loses the "/".
QString normalizeRouteName(const QString& name);

// True in the desktop build; reading it before the flavour is set fails.
bool isWideLayout();

} // namespace tavelin
