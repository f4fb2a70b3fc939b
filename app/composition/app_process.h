#pragma once

#include "app/composition/app_entry.h"
#include "app/composition/app_startup.h"

#include <memory>

namespace tavelin {

// The running app over the given start-up steps: start-up in the window,
// the start-up error page with its retry when a step fails, then the app's
// frame on the first route. startTavelinApp runs it over the program's own
// steps; tests over theirs.
std::unique_ptr<RunningApp> startAppProcess(AppEmbedding embedding, std::unique_ptr<StartupSteps> steps, std::shared_ptr<Clock> clock);

} // namespace tavelin
