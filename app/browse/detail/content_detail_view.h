#pragma once

#include "app/browse/detail/detail_page_rules.h"
#include "app/core/clock.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class ContentDetailsController;

// The episodes of the selected season, in the season's stored order.
class DetailEpisodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { EpisodeIdRole = Qt::UserRole + 1, LabelRole, ArtworkUrlRole, ProgressRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Row {
        Episode episode;
        // "<position>. <title>"
        QString label;
        QString artworkUrl;
        // Below 0 without progress.
        double progress = -1;
        bool operator==(const Row&) const = default;
    };
    // Resets only when the episodes changed; progress changes update their rows.
    void show(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }

private:
    QList<Row> rows_;
};

// The schedule rows of a channel: the programme on now and the next 24 hours.
class DetailScheduleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TimeTextRole = Qt::UserRole + 1, TitleRole, DescriptionRole, OnNowRole, ProgressRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Row {
        QString timeText;
        QString title;
        QString description;
        bool onNow = false;
        // Below 0 without progress.
        double progress = -1;
        bool operator==(const Row&) const = default;
    };
    void show(QList<Row> rows);

private:
    QList<Row> rows_;
};

// What the detail page draws, read from its controller: the hero, the action
// row's conditions, the watch progress line, seasons, episodes and the
// schedule. Follows the page's state and the three user lists; the page
// binds to it and sends its actions through it.
class ContentDetailView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString contentType READ contentType NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QStringList metaItems READ metaItems NOTIFY changed)
    // Empty when the rating is not shown.
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    Q_PROPERTY(QString primaryLabelKey READ primaryLabelKey NOTIFY changed)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY changed)
    Q_PROPERTY(bool hasProgressEntry READ hasProgressEntry NOTIFY changed)
    Q_PROPERTY(bool showsProgressLine READ showsProgressLine NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(int minutesLeft READ minutesLeft NOTIFY changed)
    Q_PROPERTY(bool showsToggles READ showsToggles NOTIFY changed)
    Q_PROPERTY(bool showsWatchLater READ showsWatchLater NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(bool inWatchLater READ inWatchLater NOTIFY changed)
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY changed)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* episodes READ episodes CONSTANT)
    Q_PROPERTY(bool showsSchedule READ showsSchedule NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* schedule READ schedule CONSTANT)
    // The compact page: its header image, how far its body has scrolled and
    // its schedule of the next day (without the programme on now), shown
    // while the channel's guide holds programmes.
    Q_PROPERTY(QString compactHeaderUrl READ compactHeaderUrl NOTIFY changed)
    Q_PROPERTY(double scrollOffset READ scrollOffset NOTIFY scrollOffsetChanged)
    Q_PROPERTY(double headerOpacity READ headerOpacity NOTIFY scrollOffsetChanged)
    Q_PROPERTY(bool showsComingSchedule READ showsComingSchedule NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* comingSchedule READ comingSchedule CONSTANT)

public:
    explicit ContentDetailView(QObject* parent = nullptr);
    ~ContentDetailView() override;

    QObject* controller() const;
    void setController(QObject* controller);
    // "Now" of the schedule; the system clock unless set.
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }

    QString contentType() const;
    bool loading() const;
    QString title() const { return hero_.title; }
    QString description() const { return hero_.description; }
    QString cast() const { return hero_.cast; }
    QString backdropUrl() const { return hero_.backdropUrl; }
    QString posterUrl() const { return hero_.posterUrl; }
    QStringList metaItems() const;
    QString ratingText() const;
    QString primaryLabelKey() const;
    bool hasTrailer() const;
    bool hasProgressEntry() const { return progressEntry_.has_value(); }
    bool showsProgressLine() const;
    double progressFraction() const;
    int minutesLeft() const;
    bool showsToggles() const;
    bool showsWatchLater() const;
    bool favorite() const;
    bool inWatchLater() const;
    QVariantList seasons() const;
    int selectedSeason() const;
    QAbstractItemModel* episodes() { return &episodes_; }
    bool showsSchedule() const;
    QAbstractItemModel* schedule() { return &schedule_; }
    QString compactHeaderUrl() const;
    double scrollOffset() const;
    double headerOpacity() const { return tavelin::compactHeaderOpacity(scrollOffset()); }
    bool showsComingSchedule() const;
    QAbstractItemModel* comingSchedule() { return &comingSchedule_; }

    Q_INVOKABLE int heroHeight(double windowHeight) const { return detailHeroHeight(windowHeight); }
    // {columns, tileWidth, rowHeight} for the grid's width.
    Q_INVOKABLE QVariantMap episodeGrid(double width) const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void playEpisodeAt(int row);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void toggleWatchLater();
    Q_INVOKABLE void removeFromHistory();
    Q_INVOKABLE void openTrailer();
    Q_INVOKABLE void selectSeason(int season);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void setScrollOffset(double offset);

Q_SIGNALS:
    void controllerChanged();
    void changed();
    void scrollOffsetChanged();

private:
    void attach();
    // Everything that follows the page's state, the schedule included.
    void onDetailsState();
    // What follows the user lists and the page's state.
    void refresh();
    void refreshEpisodes();
    void refreshSchedule();

    QPointer<ContentDetailsController> controller_;
    std::shared_ptr<Clock> clock_ = systemClock();
    QList<QMetaObject::Connection> connections_;
    bool attached_ = false;
    DetailHeroData hero_;
    std::optional<WatchProgress> progressEntry_;
    DetailEpisodeListModel episodes_;
    // Computed when the page's state changes, not as time passes.
    DetailScheduleListModel schedule_;
    DetailScheduleListModel comingSchedule_;
    // The state last drawn: a new one that only scrolled redraws nothing else.
    std::optional<ContentDetailsState> drawn_;
};

} // namespace tavelin
