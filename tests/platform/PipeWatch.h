// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A named pipe that tells whether anyone opened it. A reader that opens a
// pipe waits until a writer comes, which in the program means a frozen
// window; here a helper thread plays the writer as soon as a reader waits,
// so that a test of such a reader fails instead of hanging.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

class TPipeWatch {
public:
    explicit TPipeWatch(std::string path) : Path(std::move(path)) {
        if (mkfifo(Path.c_str(), 0600) != 0)
            return;
        Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Notify < 0 || inotify_add_watch(Notify, Path.c_str(), IN_OPEN) < 0)
            return;
        Valid = true;
        Writer = std::thread([this] {
            while (!Done) {
                // Succeeds only while a reader has the pipe open or waits in open.
                const int descriptor = open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    ReaderSeen = true;
                    close(descriptor);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~TPipeWatch() {
        Done = true;
        if (Writer.joinable())
            Writer.join();
        if (Notify >= 0)
            close(Notify);
    }
    TPipeWatch(const TPipeWatch&) = delete;
    TPipeWatch& operator=(const TPipeWatch&) = delete;

    bool IsValid() const { return Valid; }
    const std::string& FilePath() const { return Path; }

    bool WasOpened() const {
        if (ReaderSeen)
            return true;
        alignas(inotify_event) char events[4096];
        return read(Notify, events, sizeof events) > 0;
    }

private:
    std::string Path;
    int Notify = -1;
    bool Valid = false;
    std::atomic<bool> Done{false};
    std::atomic<bool> ReaderSeen{false};
    std::thread Writer;
};
