/*
 * Each change copies the current state, alters the copy and publishes it whole, so observers never
 * see half an update. Results clear the loading flag in the same step that stores them. Publishing
 * goes through emitIfOpen, which lets late results reach a closed model without effect.
 */
#include "app/browse/detail/content_details_model.h"

namespace tavelin {

std::optional<std::int64_t> smallestSeasonOf(const Series& series)
{
    std::optional<std::int64_t> smallest;
    for (const auto& [season, episodes] : series.seasonEpisodes) {
        // Compares every key, so the result does not depend on their order: seasons 3, 0 and 1
        // give 0.
        if (!smallest || season < *smallest) smallest = season;
    }
    return smallest;
}

void ContentDetailsModel::startLoading()
{
    ContentDetailsState next = state();
    next.isLoading = true;
    publish(std::move(next));
}

void ContentDetailsModel::stopLoading()
{
    ContentDetailsState next = state();
    next.isLoading = false;
    publish(std::move(next));
}

void ContentDetailsModel::setMovieDetails(Movie movie)
{
    ContentDetailsState next = state();
    next.movieDetails = std::move(movie);
    next.isLoading = false;
    publish(std::move(next));
}

void ContentDetailsModel::setSeriesDetails(Series series)
{
    ContentDetailsState next = state();
    // Must come before the series is moved from below. A series without seasons leaves the current
    // selection unchanged.
    if (const auto season = smallestSeasonOf(series)) next.selectedSeason = *season;
    next.seriesDetails = std::move(series);
    next.isLoading = false;
    publish(std::move(next));
}

void ContentDetailsModel::setChannelGuide(EpgData guide)
{
    ContentDetailsState next = state();
    next.channelGuide = std::move(guide);
    next.isLoading = false;
    publish(std::move(next));
}

void ContentDetailsModel::selectInitialSeason(const ContentDetailParams& params)
{
    if (params.contentType != QStringLiteral("series")) return;
    const auto* series = std::get_if<Series>(&params.item);
    if (!series) return;
    // Only the selection is published; the route's series is not stored as details.
    if (const auto season = smallestSeasonOf(*series)) selectSeason(*season);
}

void ContentDetailsModel::selectSeason(std::int64_t season)
{
    ContentDetailsState next = state();
    next.selectedSeason = season;
    publish(std::move(next));
}

void ContentDetailsModel::setScrollOffset(double offset)
{
    ContentDetailsState next = state();
    next.scrollOffset = offset;
    publish(std::move(next));
}

} // namespace tavelin
