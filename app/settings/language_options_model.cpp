/*
 * Presents the fixed table of interface languages as a flat list model and marks the one in use.
 * The rows come from languageOptions() and are not stored here; only the current mark depends on
 * the translator, whose locale change refreshes it.
 */
#include "app/settings/language_options_model.h"

#include "app/core/service_locator.h"
#include "app/kit/localization/localization.h"
#include "app/kit/localization/translator.h"

namespace tavelin {

LanguageOptionsModel::LanguageOptionsModel(QObject* parent) : LanguageOptionsModel(ServiceLocator::instance().get<Translator>(), parent) {}

LanguageOptionsModel::LanguageOptionsModel(std::shared_ptr<Translator> translator, QObject* parent)
    : QAbstractListModel(parent), translator_(std::move(translator))
{
    connect(translator_.get(), &Translator::localeChanged, this,
        [this] {
            // The mark leaves one row and enters another, so the whole range is announced, but
            // only for the role that can change.
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CurrentRole});
            Q_EMIT currentChanged();
        });
}

int LanguageOptionsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(languageOptions().size());
}

QVariant LanguageOptionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LanguageOption& option = languageOptions().at(index.row());
    switch (role) {
    case LocaleRole: return option.locale;
    case NativeNameRole:
    case Qt::DisplayRole: return option.nativeName;
    case LabelKeyRole: return option.labelKey;
    // The translator's locale is first resolved to a table entry, as in currentNativeName(), so
    // the marked row and the displayed name agree.
    case CurrentRole: return currentAppLanguage(translator_->locale()).locale == option.locale;
    default: return {};
    }
}

QString LanguageOptionsModel::currentNativeName() const
{
    return currentAppLanguage(translator_->locale()).nativeName;
}

QHash<int, QByteArray> LanguageOptionsModel::roleNames() const
{
    return {{LocaleRole, "localeCode"}, {NativeNameRole, "nativeName"}, {LabelKeyRole, "labelKey"}, {CurrentRole, "current"}};
}

} // namespace tavelin
