#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavelin {

class Translator;

// What the D-pad settings list's rows can do when selected.
enum class DpadSettingsAction { openAccounts, refresh, openCategories, openLanguage, toggleLightMode, toggleAnalytics, signOut, signIn };

// One row of a list steered with a remote's arrows: its focus id, what it
// shows, its neighbours above and below, and what selecting it does (none:
// nothing).
struct DpadSettingsRow {
    QString focusId;
    QString label;
    QString icon;
    bool marked = false;
    bool autofocus = false;
    std::optional<QString> up;
    std::optional<QString> down;
    std::optional<DpadSettingsAction> action;
    bool compact = false;

    bool operator==(const DpadSettingsRow&) const = default;
};

// What the D-pad settings list is built from.
struct DpadSettingsInputs {
    // The list was opened with the home content, so it can refresh it.
    bool hasHomeContent = false;
    bool refreshing = false;
    bool lightMode = false;
    bool analyticsConsent = false;
    bool guest = false;
    // The interface language's own name ("Deutsch").
    QString languageName;
};

// The rows of the D-pad settings list, top to bottom, with the neighbour
// table that moves the focus between them.
QList<DpadSettingsRow> dpadSettingsRows(const DpadSettingsInputs& inputs, const Translator& translator);

// The row a focus move reaches from `focusId` ("up" or "down"), if any.
std::optional<QString> dpadNeighbour(const QList<DpadSettingsRow>& rows, const QString& focusId, bool down);

} // namespace tavelin
