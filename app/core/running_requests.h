#pragma once

namespace tavelin {

// Aborts every request of the calling thread that is still running, so the
// work waiting on them ends (with a transport failure) before this returns,
// while its owners are still there: a reply deleted with the thread's
// network manager at exit would never wake it. For the end of the program,
// once its event loop has ended and before its services go. True when there
// was one to abort.
bool abortRunningRequestsOfThisThread();

// The last network step of a thread's work, once its event loop has ended
// and what it handed to deleteLater has gone (for the main thread: before
// the application object goes): the running requests end, the replies go,
// then the thread's network manager. A request sent after this gets a new
// manager.
void endNetworkOfThisThread();

} // namespace tavelin
