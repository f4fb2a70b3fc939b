#pragma once

#include "app/catalog/lists/continue_watching_controller.h"
#include "app/core/app_logger.h"
#include "app/core/completion.h"
#include "app/kit/localization/translator.h"
#include "app/kit/window/window_service.h"
#include "app/player/engine/media_engine.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_use_cases.h"
#include "app/providers/streams/stream_source_builder.h"
#include "platform/system/key_value_preferences.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"

#include <QCoreApplication>
#include <QHash>

#include <functional>
#include <memory>
#include <ostream>

namespace tavelin {

// A rung of the retry ladder as a failed check prints it.
inline void PrintTo(const OpenCandidate& rung, std::ostream* out)
{
    *out << "{address " << rung.urlIndex << ", user agent " << rung.userAgentIndex << ", hardware decoding " << (rung.hardwareDecoding ? "on" : "off") << "}";
}

} // namespace tavelin

namespace tavelin::testing {

// Track choices in memory; a key listed in `failing` fails to load.
class MemoryTrackChoices final : public PlayerSettingsRepository {
public:
    QCoro::Task<Result<PlayerSettings>> readSettings() override { co_return Result<PlayerSettings>::success(settings); }
    QCoro::Task<Result<TrackChoice>> readTrackChoice(QString key) override
    {
        reads.append(key);
        if (failing.contains(key)) co_return Result<TrackChoice>::failure(QStringLiteral("Track choice unreadable"));
        co_return Result<TrackChoice>::success(choices.value(key));
    }
    QCoro::Task<Result<bool>> saveSettings(PlayerSettings) override { co_return Result<bool>::success(true); }
    QCoro::Task<Result<bool>> saveTrackChoice(QString key, TrackChoice choice) override
    {
        choices.insert(key, choice);
        co_return Result<bool>::success(true);
    }

    // What a read of the settings gives.
    PlayerSettings settings;
    QHash<QString, TrackChoice> choices;
    QStringList failing;
    QStringList reads;
};

// An engine that records what the controller asks of it; tests play its
// events by emitting its signals.
class FakeMediaEngine final : public MediaEngine {
public:
    struct Open {
        QString url;
        OrderedTextMap headers;
    };

    bool isNative() const override { return false; }
    QCoro::Task<> setOptions(EngineOptions options) override
    {
        if (disposed) throw EngineError(QStringLiteral("Failed to set options: the engine was disposed"));
        optionSets.append(options);
        if (duringOptions) duringOptions();
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        co_return;
    }
    QCoro::Task<> open(QString url, OrderedTextMap headers) override
    {
        if (refuseOpens > 0) {
            --refuseOpens;
            throw EngineError(QStringLiteral("Failed to open ") + url + QStringLiteral(": loading failed"));
        }
        opens.append({url, headers});
        if (afterOpen) afterOpen();
        co_return;
    }
    QCoro::Task<> seek(Micros position) override
    {
        seeks.append(position);
        co_return;
    }
    QCoro::Task<> setRate(double rate) override
    {
        rates.append(rate);
        co_return;
    }
    QCoro::Task<> setPaused(bool paused) override
    {
        if (disposed) throw EngineError(QStringLiteral("Failed to pause: the engine was disposed"));
        pauses.append(paused);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        volumes.append(volume);
        co_return;
    }
    QCoro::Task<> selectTrack(TrackKind kind, QString id) override
    {
        if (disposed) throw EngineError(QStringLiteral("Failed to select a track: the engine was disposed"));
        selections.append({kind, id});
        co_return;
    }
    std::optional<QVariant> readProperty(const QString& name) const override
    {
        if (!properties.contains(name)) return std::nullopt;
        return properties.value(name);
    }
    void dispose() override { ++disposals, disposed = true; }
    bool isDisposed() const override { return disposed; }

    QStringList openedUrls() const
    {
        QStringList urls;
        for (const Open& open : opens) urls.append(open.url);
        return urls;
    }
    // The hardware decoding option of every attempt, in order.
    QStringList hwdecPerAttempt() const
    {
        QStringList values;
        for (const EngineOptions& options : optionSets) {
            for (const EngineOption& option : options) {
                if (option.name == QStringLiteral("hwdec")) values.append(std::get<QString>(option.value));
            }
        }
        return values;
    }

    QList<EngineOptions> optionSets;
    QList<Open> opens;
    QList<Micros> seeks;
    QList<double> rates;
    QList<bool> pauses;
    QList<double> volumes;
    QList<QPair<TrackKind, QString>> selections;
    // What readProperty answers.
    QVariantMap properties;
    // Runs after every accepted open, to play what the media does next.
    std::function<void()> afterOpen;
    // Runs while the options of an attempt are set, to play what the media
    // before it still does meanwhile.
    std::function<void()> duringOptions;
    int stops = 0;
    int refuseOpens = 0;
    int disposals = 0;
    bool disposed = false;
};

// Answers source requests from a script; a held request waits until released.
class ScriptedStreamSource final : public GetStreamSource {
public:
    ScriptedStreamSource() : GetStreamSource(nullptr, std::make_shared<AppLogger>()) {}

    QList<StreamSourceParams> requests;
    // Where the primary address of every stream points.
    QString baseUrl = QStringLiteral("http://panel.example/");
    QString extension;
    bool fail = false;
    std::shared_ptr<Completion> hold;

protected:
    QCoro::Task<Result<StreamSource>> execute(std::optional<StreamSourceParams> params) override
    {
        requests.append(*params);
        if (auto waiting = hold) {
            auto awaiter = Completion::waitFor(waiting);
            co_await awaiter;
        }
        if (fail) co_return Result<StreamSource>::failure(QStringLiteral("Stream not found in playlist"));
        co_return Result<StreamSource>::success(StreamSource{params->streamId, params->contentType, params->title,
            baseUrl + params->streamId + extension, {u"http://backup.example/"_qs + params->streamId}, std::nullopt,
            {{u"Referer"_qs, u"http://panel.example/"_qs}}});
    }
};

// A window that goes in and out of full screen at once when asked.
class FakeWindowManager final : public WindowManager {
public:
    void setFullScreen(bool fullScreen) override
    {
        requests.append(fullScreen);
        if (fullScreen == fullScreen_) return;
        fullScreen_ = fullScreen;
        if (fullScreen) {
            Q_EMIT fullScreenEntered();
        } else {
            Q_EMIT fullScreenLeft();
        }
    }
    bool isFullScreen() const override { return fullScreen_; }

    QList<bool> requests;

private:
    bool fullScreen_ = false;
};

inline std::shared_ptr<Translator> englishTranslator()
{
    auto translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    translator->initialize(QStringLiteral("en_US"));
    return translator;
}

struct ControllerParts {
    std::shared_ptr<MediaEngine> engine;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<MemoryTrackChoices> choices = std::make_shared<MemoryTrackChoices>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<Translator> translator = englishTranslator();
    // None: positions are not saved.
    std::shared_ptr<ContinueWatchingController> continueWatching = nullptr;
    // None: no full screen.
    std::shared_ptr<WindowService> windowService = nullptr;
};

inline std::unique_ptr<PlayerController> makeController(const ControllerParts& parts)
{
    auto logger = std::make_shared<AppLogger>();
    PlayerControllerDependencies dependencies;
    dependencies.engine = parts.engine;
    dependencies.continueWatching = parts.continueWatching;
    dependencies.loadTrackChoice = std::make_shared<LoadTrackChoice>(parts.choices, logger);
    dependencies.saveTrackChoice = std::make_shared<SaveTrackChoice>(parts.choices, logger);
    dependencies.logger = logger;
    dependencies.analytics = parts.analytics;
    dependencies.translator = parts.translator;
    dependencies.windowService = parts.windowService;
    dependencies.clock = parts.clock;
    dependencies.scheduler = parts.scheduler;
    return std::make_unique<PlayerController>(std::move(dependencies));
}

// The events of one name, in the order they were sent.
inline QList<RecordingAnalytics::Event> eventsNamed(const RecordingAnalytics& analytics, const QString& name)
{
    QList<RecordingAnalytics::Event> found;
    for (const auto& event : analytics.events) {
        if (event.name == name) found.append(event);
    }
    return found;
}

// One parameter of each event of that name, in order: compared whole, a
// missing event fails the check instead of reading past the list.
inline QVariantList parameterOf(const RecordingAnalytics& analytics, const QString& name, const QString& key)
{
    QVariantList values;
    for (const auto& event : eventsNamed(analytics, name)) values.append(event.parameters.value(key));
    return values;
}

// A controller over the fake engine, with time in the test's hands.
class FakeEngineSession {
public:
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    ControllerParts parts{engine, scheduler, scheduler->clock()};
    std::unique_ptr<PlayerController> controller;

    // Made on first use, so that a test can set up `parts` before.
    PlayerController& player()
    {
        if (!controller) controller = makeController(parts);
        return *controller;
    }
    const PlaybackState& state() { return player().state(); }
    void settle() { QCoreApplication::processEvents(); }
    void advance(std::chrono::milliseconds by)
    {
        scheduler->advance(by);
        settle();
    }
    QList<RecordingAnalytics::Event> eventsNamed(const QString& name) const { return testing::eventsNamed(*parts.analytics, name); }
    QVariantList parameterOf(const QString& name, const QString& key) const { return testing::parameterOf(*parts.analytics, name, key); }
};

} // namespace tavelin::testing
