// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What bench_startup's children report: when main began and when the first
// paint of their window was done, with their processor time and page faults.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace bench {

inline std::int64_t NowNs() {
    // steady_clock is the system-wide monotonic clock here, so a parent and its
    // child read the same time line.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TUsage {
    double cpuMs = 0;     // user and system time of this process
    long pageFaults = 0;  // minor and major
};

// Where the time goes besides the code: on a virtual machine a page fault can
// cost several microseconds, and the window touches more memory than a bare one.
inline TUsage Usage() {
#if !defined(__unix__)
    return {};
#else
    rusage r{};
    if (getrusage(RUSAGE_SELF, &r) != 0) return {};
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(r.ru_utime) + ms(r.ru_stime), r.ru_minflt + r.ru_majflt};
#endif
}

// Prints the time of the first paint of `window` once that paint is done, and quits.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Runs after the paint event (and the rest of this paint pass) returned.
            QTimer::singleShot(0, [] {
                const long long paintedAt = NowNs();
                const TUsage usage = Usage();
                std::printf("%lld\n%.3f %ld\n", paintedAt, usage.cpuMs, usage.pageFaults);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace bench
