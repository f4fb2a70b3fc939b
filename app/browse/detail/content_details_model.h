#pragma once

#include "app/browse/detail/content_detail_params.h"
#include "app/content/records/epg_data.h"
#include "app/core/state_holder.h"

#include <cstdint>
#include <optional>

namespace tavelin {

struct ContentDetailsState {
    // The season whose episodes are listed.
    std::int64_t selectedSeason = 1;
    // A details or guide load runs.
    bool isLoading = false;
    std::optional<Movie> movieDetails;
    std::optional<Series> seriesDetails;
    std::optional<EpgData> channelGuide;
    // The scroll position of the compact page.
    double scrollOffset = 0.0;

    bool operator==(const ContentDetailsState&) const = default;
};

// The state of one detail page. Until details arrive the page shows the
// route's item; afterwards every field prefers the details.
class ContentDetailsModel : public StateHolder<ContentDetailsState> {
public:
    explicit ContentDetailsModel(QObject* parent = nullptr) : StateHolder<ContentDetailsState>(ContentDetailsState(), parent) {}

    void startLoading();
    void stopLoading();
    void setMovieDetails(Movie movie);
    // Shows the smallest season of the loaded series first.
    void setSeriesDetails(Series series);
    void setChannelGuide(EpgData guide);
    // A series opens on its smallest season before its details arrive.
    void selectInitialSeason(const ContentDetailParams& params);
    void selectSeason(std::int64_t season);
    void setScrollOffset(double offset);

private:
    void publish(ContentDetailsState next) { emitIfOpen<ContentDetailsState>(*this, std::move(next)); }
};

// The smallest season number of the series, or none without seasons.
std::optional<std::int64_t> smallestSeasonOf(const Series& series);

} // namespace tavelin
