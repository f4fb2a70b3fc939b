#pragma once

#include "app/settings/tv/dpad_settings_rows.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The D-pad settings list's rows for its view: rebuilt whenever one of
// their inputs or the language changes.
class DpadSettingsListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasHomeContent READ hasHomeContent WRITE setHasHomeContent NOTIFY rowsChanged)
    Q_PROPERTY(bool refreshing READ refreshing WRITE setRefreshing NOTIFY rowsChanged)
    Q_PROPERTY(bool lightMode READ lightMode WRITE setLightMode NOTIFY rowsChanged)
    Q_PROPERTY(bool analyticsConsent READ analyticsConsent WRITE setAnalyticsConsent NOTIFY rowsChanged)
    Q_PROPERTY(bool guest READ guest WRITE setGuest NOTIFY rowsChanged)
    Q_PROPERTY(QString languageName READ languageName WRITE setLanguageName NOTIFY rowsChanged)
    // {focusId, label, icon, marked, autofocus, up, down, selectable} per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    // With the container's translator.
    explicit DpadSettingsListModel(QObject* parent = nullptr);
    explicit DpadSettingsListModel(std::shared_ptr<Translator> translator, QObject* parent = nullptr);

    bool hasHomeContent() const { return hasHomeContent_; }
    void setHasHomeContent(bool value) { change(hasHomeContent_, value); }
    bool refreshing() const { return refreshing_; }
    void setRefreshing(bool value) { change(refreshing_, value); }
    bool lightMode() const { return lightMode_; }
    void setLightMode(bool value) { change(lightMode_, value); }
    bool analyticsConsent() const { return analyticsConsent_; }
    void setAnalyticsConsent(bool value) { change(analyticsConsent_, value); }
    bool guest() const { return guest_; }
    void setGuest(bool value) { change(guest_, value); }
    QString languageName() const { return languageName_; }
    void setLanguageName(const QString& value) { change(languageName_, value); }

    QVariantList rows() const;
    // The focus id a move reaches, or an empty text at the list's end.
    Q_INVOKABLE QString neighbour(const QString& focusId, bool down) const;

Q_SIGNALS:
    void rowsChanged();

private:
    template <class T>
    void change(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        Q_EMIT rowsChanged();
    }
    QList<DpadSettingsRow> current() const;

    std::shared_ptr<Translator> translator_;
    bool hasHomeContent_ = false;
    bool refreshing_ = false;
    bool lightMode_ = false;
    bool analyticsConsent_ = false;
    bool guest_ = false;
    QString languageName_;
};

} // namespace tavelin
