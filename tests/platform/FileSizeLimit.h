// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Limits the size of any file this process writes, so that a write fails
// with EFBIG partway through, as on a full disk. The old limit and the
// signal handling come back when the object goes.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit limited = Old;
        limited.rlim_cur = bytes;
        Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Active = false;

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};
