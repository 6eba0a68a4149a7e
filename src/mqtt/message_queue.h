// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The rows waiting for the broker, oldest first. Bounded: past kMaxMessages
// messages or kMaxBytes of payload the oldest is dropped (and counted), so a
// broker gone for a day costs a bounded amount of memory and the newest rows
// are the ones kept.
namespace mqtt {

enum class TTopic { Row, Reading };

struct TMessage {
    TTopic topic = TTopic::Row;
    std::string payload;
};

class TMessageQueue {
  public:
    static constexpr std::size_t kMaxMessages = 10000;
    static constexpr std::size_t kMaxBytes = 16u << 20;

    explicit TMessageQueue(std::size_t maxMessages = kMaxMessages, std::size_t maxBytes = kMaxBytes)
        : maxMessages_(maxMessages), maxBytes_(maxBytes) {}

    // Adds at the end; gives how many old messages it dropped for room.
    std::size_t Push(TMessage message);
    bool Empty() const { return messages_.empty(); }
    std::size_t Size() const { return messages_.size(); }
    std::size_t Bytes() const { return bytes_; }
    TMessage Pop();
    // Back at the front, for a message the library would not take.
    void PushFront(TMessage message);

  private:
    std::size_t maxMessages_;
    std::size_t maxBytes_;
    std::deque<TMessage> messages_;
    std::size_t bytes_ = 0;
};

}  // namespace mqtt
