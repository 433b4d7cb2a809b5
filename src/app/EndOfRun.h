#pragma once
// What is left once the event loop has ended.

#include <chrono>

namespace EndOfRun {

// How long the remaining windows may take to go.
inline constexpr std::chrono::milliseconds kWindowsEndBound{5000};

// Deletes every top-level window, on this thread. A window whose work
// outlasted the wait for it ends it in its destructor (a gallery worker
// thread, a batch's preparations); should that take longer than `bound`, the
// process ends there with `status` rather than hang.
void deleteWindows(int status, std::chrono::milliseconds bound = kWindowsEndBound);

} // namespace EndOfRun
