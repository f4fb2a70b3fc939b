#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tavelin {

// The signed-in user as the Tavelin service reports it.
struct BackendUser {
    QString id;
    QString email;

    bool operator==(const BackendUser&) const = default;
};

// The client of the Tavelin service: what the rest of the program reads of it.
class BackendClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BackendClient() override = default;

    // The user of the current session, read locally without a request.
    virtual std::optional<BackendUser> currentUser() const = 0;
};

} // namespace tavelin
