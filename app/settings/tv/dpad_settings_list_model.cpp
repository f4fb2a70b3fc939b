/*
 * Turns the view's inputs and the language into rows for a D-pad list. Nothing is cached: rows()
 * and neighbour() both compute the list afresh through current(), so they follow the same inputs.
 * A changed input or locale only emits rowsChanged, which makes the view read again.
 */
#include "app/settings/tv/dpad_settings_list_model.h"

#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"

namespace tavelin {

DpadSettingsListModel::DpadSettingsListModel(QObject* parent)
    : DpadSettingsListModel(ServiceLocator::instance().get<Translator>(), parent)
{
}

DpadSettingsListModel::DpadSettingsListModel(std::shared_ptr<Translator> translator, QObject* parent)
    : QObject(parent), translator_(std::move(translator))
{
    connect(translator_.get(), &Translator::localeChanged, this, &DpadSettingsListModel::rowsChanged);
}

QList<DpadSettingsRow> DpadSettingsListModel::current() const
{
    // The values are matched by position, and the first five are all bools, so a swapped pair
    // would still compile.
    return dpadSettingsRows({hasHomeContent_, refreshing_, lightMode_, analyticsConsent_, guest_, languageName_}, *translator_);
}

QVariantList DpadSettingsListModel::rows() const
{
    QVariantList rows;
    for (const DpadSettingsRow& row : current()) {
        // A missing neighbour becomes an empty text for QML, and a row without an action is marked
        // as not selectable.
        rows.append(QVariantMap{{QStringLiteral("focusId"), row.focusId}, {QStringLiteral("label"), row.label}, {QStringLiteral("icon"), row.icon},
            {QStringLiteral("marked"), row.marked}, {QStringLiteral("autofocus"), row.autofocus}, {QStringLiteral("up"), row.up.value_or(QString())},
            {QStringLiteral("down"), row.down.value_or(QString())}, {QStringLiteral("selectable"), row.action.has_value()}});
    }
    return rows;
}

QString DpadSettingsListModel::neighbour(const QString& focusId, bool down) const
{
    return dpadNeighbour(current(), focusId, down).value_or(QString());
}

} // namespace tavelin
