// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/message_queue.h"

#include <gtest/gtest.h>

#include "mqtt/publisher.h"

namespace {

mqtt::TMessage Row(const std::string& text) {
    return {mqtt::TTopic::Row, text};
}

TEST(MessageQueue, PastItsCountTheOldestGoFirst) {
    mqtt::TMessageQueue q(3, 1000);
    for (const char* t : {"1", "2", "3"}) EXPECT_EQ(q.Push(Row(t)), 0u);
    EXPECT_EQ(q.Push(Row("4")), 1u);
    EXPECT_EQ(q.Size(), 3u);
    EXPECT_EQ(q.Pop().payload, "2");
    EXPECT_EQ(q.Pop().payload, "3");
    EXPECT_EQ(q.Pop().payload, "4");
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Bytes(), 0u);
}

TEST(MessageQueue, PastItsBytesTheOldestGoFirstButTheNewestStays) {
    mqtt::TMessageQueue q(100, 10);
    EXPECT_EQ(q.Push(Row("aaaa")), 0u);
    EXPECT_EQ(q.Push(Row("bbbb")), 0u);
    EXPECT_EQ(q.Push(Row("cccc")), 1u);  // 12 bytes: "aaaa" goes
    EXPECT_EQ(q.Bytes(), 8u);
    // One message larger than the bound is still kept, alone.
    EXPECT_EQ(q.Push(Row(std::string(50, 'x'))), 2u);
    EXPECT_EQ(q.Size(), 1u);
}

TEST(MessageQueue, TakesBackAtTheFront) {
    mqtt::TMessageQueue q;
    q.Push(Row("2"));
    q.PushFront(Row("1"));
    EXPECT_EQ(q.Pop().payload, "1");
    EXPECT_EQ(q.Bytes(), 1u);
}

TEST(Payload, TheBenchComesFirstAndTheLineEndGoes) {
    EXPECT_EQ(mqtt::TPublisher::Payload("\"b1\"", "{\"time\":\"x\",\"n\":1}\n"),
              "{\"bench\":\"b1\",\"time\":\"x\",\"n\":1}");
    EXPECT_EQ(mqtt::TPublisher::Payload("\"b1\"", "{}\r\n"), "{\"bench\":\"b1\"}");
}

}  // namespace
