#pragma once
// Work that must not hold up the end of a run: it runs under a time bound,
// past which the process ends without waiting for it.

#include <chrono>
#include <functional>

namespace platform {

// Runs `work` on this thread and returns once it has returned. When it has
// not returned `bound` after the call, the process ends at that moment with
// `status`: open streams are flushed, no further destructor runs. The thread
// that keeps the time is joined before the call returns.
void finishWithin(std::chrono::milliseconds bound, int status, const std::function<void()> &work);

} // namespace platform
