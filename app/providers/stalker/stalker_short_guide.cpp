#include "app/providers/stalker/stalker_short_guide.h"

#include "app/providers/stalker/stalker_catalog_rows.h"

namespace tavelin {

QList<EpgProgram> readStalkerShortGuide(const json::array& list)
{
    QList<EpgProgram> programmes;
    for (const json::value& element : list) {
        if (!element.is_object()) continue;
        const json::object& item = element.as_object();
        EpgProgram programme;
        programme.title = stalkerText(item, "name");
        if (!programme.title) programme.title = stalkerText(item, "t_time");
        programme.description = stalkerText(item, "descr");
        const qint64 start = stalkerInteger(item, "start_timestamp").value_or(0);
        const qint64 stop = stalkerInteger(item, "stop_timestamp").value_or(0);
        if (start > 0) programme.startTime = Instant::fromCheckedSecondsSinceEpoch(start);
        if (stop > 0) programme.endTime = Instant::fromCheckedSecondsSinceEpoch(stop);
        programmes.append(std::move(programme));
    }
    return programmes;
}

} // namespace tavelin
