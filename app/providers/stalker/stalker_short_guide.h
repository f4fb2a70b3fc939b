#pragma once

#include "app/content/records/epg_data.h"
#include "app/core/json.h"

#include <QList>

namespace tavelin {

// The programmes of a get_short_epg reply's "js" list, one per object in
// it: the title from "name", else "t_time"; the description from "descr";
// the start and stop from "start_timestamp" and "stop_timestamp" in
// seconds, none when not above zero or past the date range.
QList<EpgProgram> readStalkerShortGuide(const json::array& list);

} // namespace tavelin
