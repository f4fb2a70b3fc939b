#pragma once

#include "app/core/json.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

class ServiceLocator;
struct AppGateState;

// The remote switches, process-wide, as screens of every subsystem read
// them. Each is on unless the configuration holds the JSON boolean false for
// it (a missing key, the text "false" or a 0 all leave it on).
class FeatureFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool remotePlayEnabled READ remotePlayEnabled NOTIFY changed)
    Q_PROPERTY(bool stalkerMagEnabled READ stalkerMagEnabled NOTIFY changed)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled NOTIFY changed)
    Q_PROPERTY(bool m3uModeEnabled READ m3uModeEnabled NOTIFY changed)
    Q_PROPERTY(bool qrScanEnabled READ qrScanEnabled NOTIFY changed)
    Q_PROPERTY(bool tvQrLoginEnabled READ tvQrLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool googleSignInEnabled READ googleSignInEnabled NOTIFY changed)
    Q_PROPERTY(bool signupEnabled READ signupEnabled NOTIFY changed)
    Q_PROPERTY(bool supportEnabled READ supportEnabled NOTIFY changed)

public:
    static FeatureFlags& instance();

    bool remotePlayEnabled() const { return flag("remote_play_enabled"); }
    bool stalkerMagEnabled() const { return flag("stalker_mag_enabled"); }
    bool analyticsEnabled() const { return flag("analytics_enabled"); }
    bool m3uModeEnabled() const { return flag("m3u_mode_enabled"); }
    bool qrScanEnabled() const { return flag("qr_scan_enabled"); }
    bool tvQrLoginEnabled() const { return flag("tv_qr_login_enabled"); }
    bool googleSignInEnabled() const { return flag("google_sign_in_enabled"); }
    bool signupEnabled() const { return flag("signup_enabled"); }
    bool supportEnabled() const { return flag("support_enabled"); }

    // Every switch from the flag map.
    void readFrom(const json::object& flags);
    // All switches on again; for tests.
    void reset();

    // The keys of the switches, in their fixed order.
    static const QStringList& keys();

    static FeatureFlags* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void changed();

private:
    FeatureFlags() = default;
    bool flag(const char* key) const;

    QHash<QString, bool> values_;
};

// The map's value for the key when it is a JSON boolean, else the default.
bool readRemoteBool(const json::object& flags, const QString& key, bool defaultValue = true);

// "m3u_mode", "stalker_mag" and "tv_qr_login", those switched on, in this
// order and joined with ","; "none" when none is.
QString featureFlagsSummary();

// Copies the configuration's switches into FeatureFlags, then, when they are
// registered, sets analytics collection to consent AND the remote switch
// (without waiting) and hands the switch summary to the crash reporter.
void applyRemoteConfig(const AppGateState& state);
void applyRemoteConfig(const AppGateState& state, ServiceLocator& locator);

} // namespace tavelin
