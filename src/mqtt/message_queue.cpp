// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/message_queue.h"

#include <utility>

namespace mqtt {

std::size_t TMessageQueue::Push(TMessage message) {
    bytes_ += message.payload.size();
    messages_.push_back(std::move(message));
    std::size_t dropped = 0;
    // The message just pushed is never dropped, so one payload larger than maxBytes is still kept.
    // Example: with a limit of 3 messages holding 3, a fourth push drops the oldest and returns 1.
    while (messages_.size() > 1 && (messages_.size() > maxMessages_ || bytes_ > maxBytes_)) {
        Pop();
        ++dropped;
    }
    return dropped;
}

TMessage TMessageQueue::Pop() {
    TMessage m = std::move(messages_.front());
    messages_.pop_front();
    // The byte total is kept in step with the messages that remain.
    bytes_ -= m.payload.size();
    return m;
}

void TMessageQueue::PushFront(TMessage message) {
    bytes_ += message.payload.size();
    // No limits are checked here, so the queue may exceed them until the next Push trims it.
    messages_.push_front(std::move(message));
}

}  // namespace mqtt
