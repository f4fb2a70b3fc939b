#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The interface languages in their fixed order, for the language chips;
// "current" follows the interface language as it switches.
class LanguageOptionsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The current language's own name ("Deutsch").
    Q_PROPERTY(QString currentNativeName READ currentNativeName NOTIFY currentChanged)

public:
    enum Role { LocaleRole = Qt::UserRole + 1, NativeNameRole, LabelKeyRole, CurrentRole };

    explicit LanguageOptionsModel(QObject* parent = nullptr);
    LanguageOptionsModel(std::shared_ptr<Translator> translator, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QString currentNativeName() const;

Q_SIGNALS:
    void currentChanged();

private:
    std::shared_ptr<Translator> translator_;
};

} // namespace tavelin
