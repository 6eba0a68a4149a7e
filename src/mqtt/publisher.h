// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "mqtt/broker_address.h"
#include "mqtt/message_queue.h"

struct mosquitto;

// Rows and readings to an MQTT broker, over libmosquitto, as JSON objects on
// PREFIX/BENCH/row and PREFIX/BENCH/reading (QoS 1), with a retained
// PREFIX/BENCH/status of "online", set to "offline" by the broker (the
// client's last will) when the process goes without saying goodbye.
//
// Publish only queues: the network is the library's own thread, and a sender
// thread hands queued messages on, a few unacknowledged at a time, so a slow
// or absent broker never holds up the caller. While the broker is away the
// queue holds the rows (bounded, see message_queue.h); they go out in order
// once it is back.
namespace mqtt {

struct TPublisherSettings {
    TBrokerAddress address;
    std::string bench;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // TLS: the certificate authority that signed the broker's certificate;
    // none: the system's authorities.
    std::optional<std::string> caFile;
    std::size_t maxMessages = TMessageQueue::kMaxMessages;
    std::size_t maxBytes = TMessageQueue::kMaxBytes;
    int retryMaxSeconds = 4;  // the longest wait between tries to reconnect
};

// What went wrong last, for the exit status and the window's status line.
enum class TProblem { None, Unreachable, LoginRefused, TlsFailed };

class TPublisher {
  public:
    // `note` gets one line for the user per new state of the link (connected,
    // refused, lost, TLS failure); it is called from the library's threads.
    using TNote = std::function<void(TProblem, const std::string&)>;
    TPublisher(TPublisherSettings settings, TNote note);
    ~TPublisher();
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    // Sets the library up (TLS files are read here) and starts connecting in
    // the background. False with `error` when it cannot start at all.
    bool Start(std::string& error);

    // A JSON object as a log line writes it ("{...}" and a line end): the
    // bench name goes in first, then it is queued.
    void Publish(TTopic topic, std::string_view jsonLine);

    // Waits up to `wait` for what is queued to be acknowledged (not at all
    // while the login or TLS is refused), marks the bench offline and
    // disconnects.
    void Stop(std::chrono::milliseconds wait);

    struct TCounts {
        long acknowledged = 0;
        long dropped = 0;        // the queue was full
        std::size_t queued = 0;  // not acknowledged yet, in the queue or the library
        TProblem problem = TProblem::None;
        bool connected = false;
    };
    TCounts Counts() const;

    // The payload of a log line: its object with "bench" first.
    static std::string Payload(const std::string& benchJson, std::string_view jsonLine);

  private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    void Send();
    void Note(TProblem problem, const std::string& text);
    void NoteTls(const std::string& reason);
    bool TlsFailureSaid() const;
    std::string Topic(const char* leaf) const;

    TPublisherSettings settings_;
    TNote note_;
    std::string benchJson_;
    std::string rowTopic_, readingTopic_, statusTopic_;
    mosquitto* mosq_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TMessageQueue queue_;
    std::set<int> inFlight_;  // message ids handed to the library, not acknowledged
    long acknowledged_ = 0;
    long dropped_ = 0;
    bool connected_ = false;
    bool stopping_ = false;
    bool loopRunning_ = false;
    TProblem problem_ = TProblem::None;
    std::string lastNote_;
    int tlsTriesUnsaid_ = 0;  // handshakes that failed before OpenSSL said why (sender thread)
    std::thread sender_;
};

}  // namespace mqtt
