/*
 * A second thread sleeps on a condition variable while the caller's thread runs the work;
 * whichever comes first, the done flag or the bound, decides between a normal return and the end
 * of the process.
 */
#include "platform/FinishWithin.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {

void finishWithin(std::chrono::milliseconds bound, int status, const std::function<void()> &work)
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> held(lock);
        // The flag is tested before sleeping too, so work that ends before this thread starts to
        // wait is still noticed.
        if (changed.wait_for(held, bound, [&] { return done; }))
            return;
        std::fprintf(stderr, "The program ends without waiting any longer for its last work.\n");
        std::fflush(nullptr);
        std::_Exit(status);
    });
    // Joined whichever way the work leaves.
    struct Join {
        std::mutex &lock;
        std::condition_variable &changed;
        bool &done;
        std::thread &watch;
        ~Join()
        {
            {
                const std::lock_guard<std::mutex> held(lock);
                done = true;
            }
            changed.notify_one();
            watch.join();
        }
    } join{lock, changed, done, watch};
    work();
}

} // namespace platform
