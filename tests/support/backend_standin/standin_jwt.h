#pragma once

#include "app/core/json.h"

#include <QByteArray>

#include <optional>

namespace tavelin::testing {

// Signs and checks HS256 JSON web tokens with a secret drawn for this run.
class StandinJwt {
public:
    StandinJwt();

    QString sign(const json::object& claims) const;
    // The claims of a token whose signature holds; none otherwise. Expiry is
    // the caller's to check against its own clock.
    std::optional<json::object> verify(const QString& token) const;

private:
    QByteArray mac(const QByteArray& data) const;
    QByteArray secret_;
};

} // namespace tavelin::testing
