#pragma once

#include "app/kit/config/app_gate_model.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tavelin {

// Looks up an interface text by message key, with named placeholders.
using TextLookup = std::function<QString(const QString& key, const QVariantMap& arguments)>;

// What the gate page shows for a blocking configuration. Maintenance wins
// over a required update.
struct AppGateContent {
    QString icon; // an icon name of the icon font
    QString title;
    QString body;
    std::optional<QString> note;
    std::optional<QString> storeUrl;

    bool operator==(const AppGateContent&) const = default;
};

// The content for the state, in the interface locale ("de_DE"): texts of
// the configuration resolved for its language, the maintenance end in the
// locale's hour-and-minute form.
AppGateContent appGateContent(const AppGateState& state, const TextLookup& texts, const QString& locale);

} // namespace tavelin
