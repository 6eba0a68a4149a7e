// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long the window takes from process start to its first completed
// paint (offscreen), next to a minimal Qt Widgets window with a few labels, a
// program of its own that loads only Qt Widgets (bare_window.cpp): the median
// of several runs each, and their ratio, also taken pair by pair. No assertions.
//
//   bench_startup [runs]
//
// Each run is a fresh process (this program with --child, or the bare window),
// so the library loading and font set-up a user waits for are counted. Each
// child also reports its processor time and page faults up to that paint.
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/main.h"
#include "first_paint.h"
#include "link/adapter_locator.h"

namespace {

using bench::FirstPaint;
using bench::NowNs;

int RunWindow(int argc, char** argv) {
    // When main began, so the parent can split library loading from our own work.
    std::printf("%lld\n", static_cast<long long>(NowNs()));
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    TForm1Ports ports;
    ports.locator = std::make_unique<FixedPortLocator>(QString());  // no adapter
    ports.settingsFolder = settingsDir.path();
    TForm1 form(std::move(ports));
    FirstPaint watch(&form);
    form.show();
    return app.exec();
}

struct TRun {
    double total = -1;      // ms from starting the child to its first completed paint
    double beforeMain = 0;  // ms of that spent before main: exec and library loading
    double cpuMs = 0;       // the child's processor time by then
    double pageFaults = 0;  // ... and its page faults
};

// One child run; total is negative on failure.
TRun OneRun(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const std::int64_t start = NowNs();
    child.start(program, arguments);
    if (!child.waitForFinished(30000)) return {};
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 3) return {};
    bool mainOk = false, paintOk = false;
    const long long mainAt = lines[0].trimmed().toLongLong(&mainOk);
    const long long paintedAt = lines[1].trimmed().toLongLong(&paintOk);
    const QList<QByteArray> usage = lines[2].trimmed().split(' ');
    if (!mainOk || !paintOk || usage.size() != 2) return {};
    return {static_cast<double>(paintedAt - start) / 1e6, static_cast<double>(mainAt - start) / 1e6,
            usage[0].toDouble(), usage[1].toDouble()};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.bluetooth*=false");
    if (argc >= 3 && std::string_view(argv[1]) == "--child") return RunWindow(argc, argv);

    QCoreApplication app(argc, argv);
    int runs = 15;
    if (argc > 1) {
        bool ok = false;
        runs = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || runs < 1) {
            std::fprintf(stderr, "usage: bench_startup [runs]  (runs: a whole number from 1)\n");
            return 2;
        }
    }
    const QString self = QCoreApplication::applicationFilePath();
    struct TSeries {
        std::vector<double> total, fromMain, cpuMs, pageFaults;
        void Add(const TRun& r) {
            if (r.total < 0) return;
            total.push_back(r.total);
            fromMain.push_back(r.total - r.beforeMain);
            cpuMs.push_back(r.cpuMs);
            pageFaults.push_back(r.pageFaults);
        }
    } window, minimal;
    // Each window run over the minimal run just before it: a busy moment of
    // the machine slows both of a pair, so their ratio stays steadier than
    // either time.
    std::vector<double> pairRatios;
    for (int i = 0; i < runs; ++i) {
        const TRun bare = OneRun(BARE_WINDOW_PATH, {});
        const TRun full = OneRun(self, {"--child", "window"});
        minimal.Add(bare);
        window.Add(full);
        if (bare.total > 0 && full.total > 0) pairRatios.push_back(full.total / bare.total);
    }
    if (window.total.empty() || minimal.total.empty()) {
        std::fprintf(stderr, "bench_startup: a child did not report its first paint\n");
        return 1;
    }
    std::printf("start to first paint, median of %d runs (offscreen):\n", runs);
    for (const auto& [name, series] :
         {std::pair{"window:        ", &window}, std::pair{"minimal window:", &minimal}})
        std::printf(
            "  %s %.1f ms (%.1f ms of it from main; %.1f ms of processor, %.0f page faults)\n",
            name, Median(series->total), Median(series->fromMain), Median(series->cpuMs),
            Median(series->pageFaults));
    std::printf("  ratio:          %.2f (of the medians)\n",
                Median(window.total) / Median(minimal.total));
    if (pairRatios.empty()) return 0;
    std::sort(pairRatios.begin(), pairRatios.end());
    std::printf(
        "  paired ratio:   %.2f (median of %zu side-by-side pairs; middle half %.2f to %.2f)\n",
        Median(pairRatios), pairRatios.size(), pairRatios[pairRatios.size() / 4],
        pairRatios[pairRatios.size() * 3 / 4]);
    return 0;
}
