// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what publishing a log row to an MQTT broker costs on the caller's
// thread (the window's or rlc-meter log's), with the broker away (the queue at
// its bound, the oldest rows dropped) and, when mosquitto is installed, with
// a broker on this machine; the window's row with its JSON made as well; and
// the memory of the queue at its bound.
// No assertions.
//
// usage: bench_mqtt [ROWS]
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>

#include "cli/row_json.h"
#include "i18n/lexicon.h"
#include "mqtt/publisher.h"

namespace {

// Bytes currently held through the replaced operator new and delete below. It is atomic so that
// allocations on any thread update it. main reads it before and after filling a queue to get that
// queue's heap.
std::atomic<long long> gHeap{0};

// A log line as rlc-meter log --format jsonl writes it (a capacitor sorted
// against a reference).
const std::string kLine =
    R"json({"time":"2026-12-11T15:36:27.424+00:00","mode":"single","position":1,"name":"","cells":["1","11.12.26 15:36:27","C  99.827 нФ","D 0.0000","S","10кГц","1.0Вскз","-","-0.17",""],"Rs":2.5380672013852745e-05,"Xs":159.43031311035156,"Rp":1001471699.5906274,"Xp":159.4303131103556,"frequency_hz":10000,"primary":9.982727875704188e-08,"secondary":1.5919602438643657e-07,"verdict":0,"bin":null,"display":"rlcd","screen":{"L_Prim_RLC":"C","L_prim_n":" 99.827 нФ","L_Sec_RLC":"D","L_sec_n":"0.0000","L_freq_RLC":"A10кГц","L_Level_RLC":" 1.0Вскз","RD_Prim":"","RD_prim_R":"","RD_V":"","U_Prim":"","U_vrm":"","U_pp":""},"deviation1":-0.17272124295813096,"deviation2":null,"frame":"94e8d437296e1fc3e4ba210100000001c10a"})json"
    "\n";

// Binds a loopback socket to port 0 so the kernel picks a free port, reads that port back, and
// closes the socket. Nothing reserves the port after the return.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

struct TTimes {
    // All four are microseconds for one call of the timed step.
    double mean = 0, median = 0, p99 = 0, max = 0;  // µs
};

// Times each call of step on its own, then sorts the times. rows must be at least 1, because the
// mean divides by the count and the indices read the vector unchecked.
template <class F>
TTimes Time(long rows, F&& step) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(rows));
    for (long i = 0; i < rows; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    TTimes t;
    for (double u : us) t.mean += u;
    t.mean /= static_cast<double>(us.size());
    std::sort(us.begin(), us.end());
    t.median = us[us.size() / 2];
    // The 99th percentile by index: with 100 000 rows, element 99 000 of the sorted times.
    t.p99 = us[us.size() * 99 / 100];
    t.max = us.back();
    return t;
}

TTimes Publish(mqtt::TPublisher& p, long rows) {
    // The same recorded line every time, so only the queuing is measured.
    return Time(rows, [&p] { p.Publish(mqtt::TTopic::Row, kLine); });
}

// The window's row: its JSON made from the journal row and the screen as the
// window has them (cli/row_json.h), then queued.
TTimes PublishWindowRows(mqtt::TPublisher& p, long rows) {
    // Built once and shared by every call.
    static const i18n::TLexicons lexicons;
    display::TScreenState screen(lexicons, {".", ""});
    screen.Start(protocol::TMeterModel::Ks15);
    const QByteArray frameBytes = QByteArray::fromHex("94e8d437296e1fc3e4ba210100000001c10a");
    const std::vector<std::uint8_t> frame(frameBytes.begin(), frameBytes.end());
    // One fed frame gives the screen a state and texts for the row's JSON.
    screen.Feed(frame);
    logcore::TJournalRow row =
        logcore::MakeJournalRow(logcore::LocalTimeNow(), logcore::TLogMode::Single, 1, "",
                                {"1", "11.12.26 15:36:27", "C  99.827 нФ", "D 0.0000", "S", "10кГц",
                                 "1.0Вскз", "-", "-0.17", ""},
                                screen.State(), screen.Settings());
    const std::optional<double> deviation = -0.17272124295813096;
    return Time(rows, [&] {
        // The position changes each step so that each row differs. RowJson runs inside the timed
        // step, so making the JSON counts along with Publish.
        ++row.position;
        p.Publish(mqtt::TTopic::Row,
                  cli::RowJson(row, cli::RowScreen(screen), deviation, std::nullopt, frame));
    });
}

void Print(const char* what, const TTimes& t) {
    std::printf("%-34s mean %6.2f  median %6.2f  p99 %6.2f  max %8.1f µs\n", what, t.mean, t.median,
                t.p99, t.max);
}

// The loopback address at the given port. With FreePort's port nothing listens there, which is how
// the broker is kept away.
mqtt::TPublisherSettings Settings(int port) {
    mqtt::TPublisherSettings s;
    s.address = {false, "127.0.0.1", port, "bench"};
    s.bench = "b1";
    return s;
}

}  // namespace

// Replaces global allocation to count heap use. Each block gets 16 extra bytes at its front,
// holding the requested size, and the caller receives the address just past them. The 16-byte
// offset keeps the alignment malloc gives, up to 16.
void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    gHeap += static_cast<long long>(n);
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // Steps back over the 16-byte prefix to read the size stored by operator new and take it off
    // the count.
    char* base = static_cast<char*>(p) - 16;
    gHeap -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
    // The sized form forwards, so the count uses the stored size and not the size passed in.
    operator delete(p);
}

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    // The row as it goes to the broker, wrapped by Payload; its size is the one printed.
    const std::string payload = mqtt::TPublisher::Payload("\"b1\"", kLine);
    std::printf("a row: %zu bytes of JSON; the queue holds %zu rows or %zu MiB\n\n", payload.size(),
                mqtt::TMessageQueue::kMaxMessages, mqtt::TMessageQueue::kMaxBytes >> 20);

    {
        // The queue lives in its own block, so its heap is measured while it lives and freed
        // before the publisher runs.
        const long long before = gHeap;
        mqtt::TMessageQueue q;
        // Pushes exactly kMaxMessages rows to bring the queue to its row bound. Bytes a row is the
        // heap growth divided by Size.
        for (std::size_t i = 0; i < mqtt::TMessageQueue::kMaxMessages; ++i)
            q.Push({mqtt::TTopic::Row, payload});
        const long long used = gHeap - before;
        std::printf("queue at its bound: %zu rows, %.1f MiB of heap (%.0f bytes a row)\n\n",
                    q.Size(), static_cast<double>(used) / (1 << 20),
                    static_cast<double>(used) / static_cast<double>(q.Size()));
    }

    {
        // No broker listens on the fresh port, so rows pile up in the queue and, at its bound, the
        // oldest are dropped.
        mqtt::TPublisher p(Settings(FreePort()), {});
        std::string error;
        p.Start(error);
        const TTimes t = Publish(p, rows);
        Print("Publish, broker away (queue full):", t);
        std::printf("  %ld rows given, %ld dropped as the oldest\n", rows, p.Counts().dropped);
        const TTimes w = PublishWindowRows(p, rows);
        Print("window row (JSON made + Publish):", w);
        // A zero wait stops without waiting for the queued rows to leave.
        p.Stop(std::chrono::milliseconds(0));
    }

    // A broker of its own, when installed.
    const int port = FreePort();
    // The child tries mosquitto through PATH, then at /usr/sbin. If neither exec succeeds it exits
    // with 127. Its stderr goes to /dev/null to keep the output clean.
    const pid_t broker = fork();
    if (broker == 0) {
        const std::string portText = std::to_string(port);
        freopen("/dev/null", "w", stderr);
        execlp("mosquitto", "mosquitto", "-p", portText.c_str(), static_cast<char*>(nullptr));
        execl("/usr/sbin/mosquitto", "mosquitto", "-p", portText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Half a second for the broker to start. If the child has already exited by then, WNOHANG
    // reaps it and the broker run is skipped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    if (waitpid(broker, &status, WNOHANG) == broker) {
        std::printf("\nno mosquitto: the run against a broker is left out\n");
        return 0;
    }
    {
        mqtt::TPublisher p(Settings(port), {});
        std::string error;
        p.Start(error);
        while (!p.Counts().connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Caps the rows at the queue's row bound, so the count given does not exceed what the
        // queue holds by row count.
        const long n = std::min<long>(rows, static_cast<long>(mqtt::TMessageQueue::kMaxMessages));
        const auto t0 = std::chrono::steady_clock::now();
        const TTimes t = Publish(p, n);
        // Stop may wait up to 60 s. The elapsed time s includes that wait, so the rate covers the
        // rows that were acknowledged.
        p.Stop(std::chrono::seconds(60));
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Print("Publish, broker on this machine:", t);
        const auto c = p.Counts();
        // queued is the number of rows still waiting after Stop returned.
        std::printf("  %ld rows acknowledged (QoS 1) in %.2f s: %.0f rows/s, %zu left\n",
                    c.acknowledged, s, static_cast<double>(c.acknowledged) / s, c.queued);
    }
    // Ends the broker and reaps the child before returning.
    kill(broker, SIGTERM);
    waitpid(broker, &status, 0);
    return 0;
}
