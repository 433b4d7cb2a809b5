#pragma once
// Writes that fail as on a full disk, whoever runs the test (root too): while
// a FileSizeLimit lives, the process may not make a file longer than `bytes`
// (RLIMIT_FSIZE, which binds root as well) and SIGXFSZ is ignored, so that a
// write going past the limit is cut there and the next one fails with
// EFBIG, the way a filling disk cuts a write and then refuses with ENOSPC.
// The limit binds every thread of the process: write nothing else meanwhile.
// Both are set back when it goes.

#include <csignal>
#include <sys/resource.h>

namespace mvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_saved.rlim_cur = m_saved.rlim_max = RLIM_INFINITY;
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = m_saved.rlim_max != RLIM_INFINITY && m_saved.rlim_max < bytes
                               ? m_saved.rlim_max
                               : bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // The limit holds (checked by the tests before they trust a failure).
    bool active() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace mvtest
