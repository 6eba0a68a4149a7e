// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/publisher.h"

#include <mosquitto.h>

#include <cstring>

#include "platform/process.h"

namespace mqtt {
namespace {

// Messages handed to the library and not yet acknowledged; more wait in our
// queue, where the bound holds.
constexpr std::size_t kWindow = 20;
// Passed to mosquitto_connect_async as the keepalive interval: the longest quiet spell between
// client and broker before the link is checked.
constexpr int kKeepAliveSeconds = 10;
// How long Send waits after the first successful connect call for a connection, a stop or any
// problem a callback noted, before it reports the broker as silent; the number also appears in
// that message.
constexpr int kSilenceSeconds = 5;
// Retained payload that OnConnect publishes on the status topic each time a connection is
// accepted.
constexpr const char* kOnline = "online";
// Payload of the last will set in Start and of the goodbye that Stop publishes while still
// connected; both use QoS 1 and are retained.
constexpr const char* kOffline = "offline";

// The library is set up once for the process and never torn down: other
// publishers may still use it.
void InitLibrary() {
    // A function-local static is initialised once and thread-safely, so publishers that start one
    // after another call mosquitto_lib_init a single time.
    static const int once = mosquitto_lib_init();
    (void)once;
}

std::string ReasonOf(int rc) {
    // MOSQ_ERR_ERRNO means the library failed in a system call and left the cause in errno, so the
    // text comes from strerror; the library describes any other code itself.
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

// The queue reads its bounds from settings_, which is declared before queue_ and so is already
// moved in by then.
TPublisher::TPublisher(TPublisherSettings settings, TNote note)
    : settings_(std::move(settings)),
      note_(std::move(note)),
      queue_(settings_.maxMessages, settings_.maxBytes) {
    // Payload inserts this quoted name as is into every message.
    benchJson_ = "\"" + settings_.bench + "\"";  // the name holds nothing to escape
    // Topics are built once here; for prefix "lab" and bench "b1" the row topic is "lab/b1/row".
    rowTopic_ = Topic("row");
    readingTopic_ = Topic("reading");
    statusTopic_ = Topic("status");
}

TPublisher::~TPublisher() {
    Stop(std::chrono::milliseconds(0));
}

// Joins the prefix, bench and leaf with '/'; OnConnect passes "#" so its line shows the wildcard
// over all of the bench's topics.
std::string TPublisher::Topic(const char* leaf) const {
    return settings_.address.prefix + "/" + settings_.bench + "/" + leaf;
}

bool TPublisher::Start(std::string& error) {
    InitLibrary();
    // The id joins "rlc-", at most 40 characters of the bench name and the process id, so two runs
    // for one bench on the same machine get different ids: bench "b1" in process 123 gives
    // "rlc-b1-123".
    const std::string id =
        "rlc-" + settings_.bench.substr(0, 40) + "-" + std::to_string(platform::ProcessId());
    // The clean-session flag is set, and `this` becomes the `self` every callback receives; Stop
    // returns at once while mosq_ is still null.
    mosq_ = mosquitto_new(id.c_str(), true, this);
    if (mosq_ == nullptr) {
        error = "mqtt: the client library could not start";
        return false;
    }
    // The protocol is fixed at MQTT 3.1.1, which the connack codes read in OnConnect follow.
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The library's own limit on outgoing QoS 1 messages in flight is set to the same kWindow that
    // Send keeps in inFlight_.
    mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(kWindow));
    // Callbacks run on the library's network thread, which Send starts; each one casts `self` back
    // to this publisher.
    mosquitto_connect_callback_set(mosq_, &TPublisher::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &TPublisher::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &TPublisher::OnPublish);
    mosquitto_log_callback_set(mosq_, &TPublisher::OnLog);
    // Reconnect waits start at 1 s and grow exponentially up to retryMaxSeconds.
    mosquitto_reconnect_delay_set(mosq_, 1, static_cast<unsigned>(settings_.retryMaxSeconds), true);
    // A password is sent only together with a user name; a user without a password passes nullptr.
    if (settings_.user) {
        const char* password = settings_.password ? settings_.password->c_str() : nullptr;
        if (mosquitto_username_pw_set(mosq_, settings_.user->c_str(), password) !=
            MOSQ_ERR_SUCCESS) {
            error = "mqtt: the user name is not accepted";
            return false;
        }
    }
    // The will must be set before connecting; the broker then publishes a retained "offline" with
    // QoS 1 if the link ends without a clean disconnect.
    const std::size_t offline = std::strlen(kOffline);
    if (mosquitto_will_set(mosq_, statusTopic_.c_str(), static_cast<int>(offline), kOffline, 1,
                           true) != MOSQ_ERR_SUCCESS) {
        error = "mqtt: the topic " + statusTopic_ + " is not accepted";
        return false;
    }
    // A given CA file is used alone; otherwise the platform's folder is used; where there is no
    // such folder, the OS store is used.
    if (settings_.address.tls) {
        const char* caFile = settings_.caFile ? settings_.caFile->c_str() : nullptr;
        // A CA file given in the settings excludes the system folder, so only that authority is
        // trusted.
        const char* caPath = settings_.caFile ? nullptr : platform::SystemCaFolder();
        // Without a folder of them, the system's own store of authorities.
        if (!caFile && !caPath) mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        // A failure here ends Start before the sender thread exists, so a later Stop finds no
        // thread to join and no loop to stop.
        const int rc = mosquitto_tls_set(mosq_, caFile, caPath, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            const std::string where =
                settings_.caFile.value_or(caPath ? caPath : "of the system's certificate store");
            error = "mqtt: cannot use the CA file " + where + ": " + ReasonOf(rc);
            return false;
        }
    }
    // Started last, once every option is set; the thread does the connecting, so Start returns
    // without waiting on the network.
    sender_ = std::thread([this] { Send(); });
    return true;
}

// The payload is built before the lock is taken, so formatting does not hold up the sender or the
// callbacks; once stopping_ is set, messages are discarded without being counted as dropped.
void TPublisher::Publish(TTopic topic, std::string_view jsonLine) {
    TMessage m{topic, Payload(benchJson_, jsonLine)};
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // Push's result, as a count, adds to dropped_, which Counts reports as messages lost to a
        // full queue.
        dropped_ += static_cast<long>(queue_.Push(std::move(m)));
    }
    // The sender is woken only after the lock is released, so it does not wake straight into a
    // held mutex.
    wake_.notify_one();
}

// The sender thread: connects (the first time; the library reconnects after
// that), then hands queued messages on while fewer than kWindow are
// unacknowledged.
void TPublisher::Send() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The lock is dropped around the connect call so that Publish, Stop and the callbacks are
        // not held up by network work.
        lock.unlock();
        const int rc = mosquitto_connect_async(mosq_, settings_.address.host.c_str(),
                                               settings_.address.port, kKeepAliveSeconds);
        lock.lock();
        // After the first connect call succeeds this loop ends for good; later reconnects are left
        // to the library's loop.
        if (rc == MOSQ_ERR_SUCCESS) break;
        lock.unlock();
        if (rc == MOSQ_ERR_TLS) {
            // The handshake failed. OpenSSL's reason usually comes through the
            // log callback; when it did not, the next try brings it, and only a
            // second try without it, or the end, says the bare failure.
            const bool said = TlsFailureSaid();
            // The count starts at 0, so the first unexplained failure only raises it to 1, and the
            // second (value 1) reports the bare library text.
            if (!said && tlsTriesUnsaid_++ > 0) NoteTls(ReasonOf(rc));
        } else {
            // Note drops a text equal to the last one, so a broker that stays down is reported
            // once, not at every retry.
            Note(TProblem::Unreachable, "mqtt: cannot reach the broker at " +
                                            BrokerName(settings_.address) + ": " + ReasonOf(rc) +
                                            "; rows are kept and sent once it is there");
        }
        lock.lock();
        // Waiting on the condition variable instead of sleeping lets Stop end the retries at once.
        wake_.wait_for(lock, std::chrono::seconds(settings_.retryMaxSeconds),
                       [this] { return stopping_; });
    }
    if (stopping_) return;
    // Recorded so that Stop calls mosquitto_loop_stop only when a network thread exists.
    loopRunning_ = mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
    // A broker that does not answer (nothing listens, a firewall) gives no
    // callback: its silence is said once.
    const bool heard = wake_.wait_for(lock, std::chrono::seconds(kSilenceSeconds), [this] {
        return stopping_ || connected_ || problem_ != TProblem::None;
    });
    // heard is false only when the whole kSilenceSeconds passed with no connection, no stop and no
    // problem noted; a refusal or a TLS failure has already said its own line.
    if (!heard) {
        lock.unlock();
        Note(TProblem::Unreachable, "mqtt: cannot reach the broker at " +
                                        BrokerName(settings_.address) + ": no answer within " +
                                        std::to_string(kSilenceSeconds) +
                                        " s; rows are kept and sent once it is there");
        lock.lock();
    }
    while (true) {
        // Each connect and each acknowledgement in OnPublish notifies wake_, so this condition is
        // checked again whenever a slot or the link comes back.
        wake_.wait(lock, [this] {
            return stopping_ || (connected_ && !queue_.Empty() && inFlight_.size() < kWindow);
        });
        if (stopping_) return;
        TMessage m = queue_.Pop();
        // Row picks the row topic; every other TTopic value goes to the reading topic.
        const std::string& topic = m.topic == TTopic::Row ? rowTopic_ : readingTopic_;
        int mid = 0;
        // The library may acknowledge before its publish returns: the id is
        // entered under the lock the acknowledgement waits for.
        const int rc =
            mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(m.payload.size()),
                              m.payload.data(), 1, false);
        if (rc == MOSQ_ERR_SUCCESS) {
            inFlight_.insert(mid);
        } else {
            queue_.PushFront(std::move(m));  // tried again once connected
            // Marking the link down makes the wait above block until OnConnect sets it again, so
            // the message is not retried in a tight loop.
            connected_ = false;
        }
    }
}

void TPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* p = static_cast<TPublisher*>(self);
    // rc 0 is an accepted connection.
    if (rc == 0) {
        // The retained "online" replaces the will's "offline" on the broker; no message id is
        // kept, so OnPublish finds none in inFlight_ and ignores its acknowledgement.
        mosquitto_publish(mosq, nullptr, p->statusTopic_.c_str(),
                          static_cast<int>(std::strlen(kOnline)), kOnline, 1, true);
        {
            const std::lock_guard lock(p->mutex_);
            p->connected_ = true;
        }
        // notify_all wakes both the sender's window wait and Stop's drain wait.
        p->wake_.notify_all();
        // Noting None clears any earlier problem; "#" makes the line show the wildcard, such as
        // "lab/b1/#".
        p->Note(TProblem::None, "mqtt: publishing to " + BrokerName(p->settings_.address) +
                                    " under " + p->Topic("#"));
        return;
    }
    // 4 and 5 are the refusals of a login (MQTT 3.1.1).
    const bool login = rc == 4 || rc == 5;
    // mosquitto_connack_string turns rc into the broker's reason, which is appended after this
    // prefix.
    std::string text = "mqtt: the broker at " + BrokerName(p->settings_.address) + " refused ";
    if (login)
        text += "the login" + (p->settings_.user ? " of user " + *p->settings_.user : "") + ": ";
    else
        text += "the connection: ";
    text += mosquitto_connack_string(rc);
    text += "; recording goes on, rows are kept";
    // LoginRefused lets Stop skip waiting for acknowledgements that cannot come; other refusals
    // count as Unreachable, and Stop waits its full time.
    p->Note(login ? TProblem::LoginRefused : TProblem::Unreachable, text);
}

void TPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<TPublisher*>(self);
    bool was = false;
    {
        const std::lock_guard lock(p->mutex_);
        // was separates a lost link from a failed attempt: only a link that had been up is
        // reported, and rc 0, the disconnect Stop asks for, never is.
        was = p->connected_;
        p->connected_ = false;
    }
    if (rc != 0 && was)
        p->Note(TProblem::Unreachable, "mqtt: lost the broker at " +
                                           BrokerName(p->settings_.address) + " (" + ReasonOf(rc) +
                                           "); rows are kept until it is back");
}

void TPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<TPublisher*>(self);
    {
        const std::lock_guard lock(p->mutex_);
        if (p->inFlight_.erase(mid) == 0) return;  // the status
        // Only data messages are counted; erasing frees a window slot, so the sender is woken
        // below.
        ++p->acknowledged_;
    }
    p->wake_.notify_all();
}

void TPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    // Only error-level lines are read, and among them only those that mention OpenSSL or TLS.
    if (level != MOSQ_LOG_ERR || text == nullptr) return;
    auto* p = static_cast<TPublisher*>(self);
    const std::string t = text;
    if (t.find("OpenSSL") == std::string::npos && t.find("TLS") == std::string::npos) return;
    // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
    const std::size_t reason = t.rfind(':');
    // NoteTls sets problem_ to TlsFailed, which Send and Stop read through TlsFailureSaid to
    // decide whether the bare failure still needs saying.
    p->NoteTls(reason == std::string::npos ? t : t.substr(reason + 1));
}

void TPublisher::NoteTls(const std::string& reason) {
    // The CA file's name is added only when the settings give one.
    Note(TProblem::TlsFailed, "mqtt: TLS with " + BrokerName(settings_.address) +
                                  " failed: " + reason +
                                  (settings_.caFile ? " (CA file " + *settings_.caFile + ")" : "") +
                                  "; recording goes on, rows are kept");
}

bool TPublisher::TlsFailureSaid() const {
    // Takes the mutex itself, so it must be called unlocked, as Send and Stop do.
    const std::lock_guard lock(mutex_);
    return problem_ == TProblem::TlsFailed;
}

void TPublisher::Note(TProblem problem, const std::string& text) {
    {
        const std::lock_guard lock(mutex_);
        // A refusal repeats at every try to reconnect: it is said once.
        if (text == lastNote_) return;
        lastNote_ = text;
        // A failed handshake also ends the connection: TLS stays the cause.
        if (!(problem == TProblem::Unreachable && problem_ == TProblem::TlsFailed && !connected_))
            problem_ = problem;
    }
    // The user's callback runs outside the mutex, so it may call Counts; it runs on the sender,
    // network or calling thread.
    if (note_) note_(problem, text);
}

void TPublisher::Stop(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // mosq_ is null when Start never ran, could not create the client, or Stop has already
    // finished, so the destructor's call does nothing then.
    if (mosq_ == nullptr) return;
    if (!stopping_) {
        const auto until = std::chrono::steady_clock::now() + wait;
        // The wait ends once everything queued and in flight is acknowledged, once a login or TLS
        // refusal means it never will be, or once `wait` runs out; the destructor passes 0, so the
        // condition is checked only once.
        wake_.wait_until(lock, until, [this] {
            const bool refused = !connected_ && (problem_ == TProblem::LoginRefused ||
                                                 problem_ == TProblem::TlsFailed);
            return refused || (queue_.Empty() && inFlight_.empty());
        });
        stopping_ = true;
    }
    // Read under the lock; after the join below, nothing else publishes.
    const bool connected = connected_;
    lock.unlock();
    wake_.notify_all();
    // Joining before mosq_ is touched keeps the sender's publish calls apart from the disconnect
    // and the destroy below.
    if (sender_.joinable()) sender_.join();
    // The sender is joined, so tlsTriesUnsaid_ is stable; a failure that was counted but never
    // explained is reported here, so a run that ends early still says why.
    if (tlsTriesUnsaid_ > 0 && !TlsFailureSaid()) NoteTls(ReasonOf(MOSQ_ERR_TLS));
    if (connected) {
        // Said before leaving: a clean goodbye does not fire the last will.
        int mid = 0;
        mosquitto_publish(mosq_, &mid, statusTopic_.c_str(),
                          static_cast<int>(std::strlen(kOffline)), kOffline, 1, true);
        mosquitto_disconnect(mosq_);
    }
    // The second argument forces the loop to end; it forces only when there was no connection,
    // since otherwise the disconnect just sent ends the loop by itself.
    if (loopRunning_) mosquitto_loop_stop(mosq_, !connected);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

TPublisher::TCounts TPublisher::Counts() const {
    const std::lock_guard lock(mutex_);
    // queued adds the messages waiting here to those handed to the library and not yet
    // acknowledged.
    return {acknowledged_, dropped_, queue_.Size() + inFlight_.size(), problem_, connected_};
}

}  // namespace mqtt
