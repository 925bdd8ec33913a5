/*
 * Checks that key state and quitting follow the order of the message queue. Taking a message, not
 * posting it, changes the state of its key, and a caught signal shows up as a quit message behind
 * those already posted.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/Keys.h"
#include "platform/QuitSignal.h"

namespace {

using pf::Message;
using pf::MessageQueue;

Message key(uint32_t kind, int virtualKey) { return {nullptr, kind, pf::WParam(virtualKey), 0}; }

TEST(MessageQueue, KeysAreDownAsOfTheMessagesTakenNotThoseWaiting) {
    struct Step {
        Message message;
        bool shiftDown;  // after taking it
    };
    const std::vector<Step> steps = {
        {key(pf::MSG_KEYDOWN, pf::VK_SHIFT), true},
        {key(pf::MSG_MOUSEMOVE, pf::VK_SHIFT), true},  // a mouse message's bits are no key
        {key(pf::MSG_KEYUP, pf::VK_SHIFT), false},
        {key(pf::MSG_SYSKEYDOWN, pf::VK_SHIFT + 0x100), true},  // the key is the low byte
        {key(pf::MSG_SIZE, pf::VK_SHIFT), true},
        {key(pf::MSG_SYSKEYUP, pf::VK_SHIFT), false},
    };
    MessageQueue q;
    // The last message releases shift, so a queue that tracked keys on posting would show it up
    // where the first step expects it down.
    for (const Step& s : steps) q.post(s.message);
    EXPECT_EQ(q.keyStateWord(pf::VK_SHIFT), 0) << "nothing taken yet";
    for (const Step& s : steps) {
        Message m;
        ASSERT_TRUE(q.take(m));
        EXPECT_EQ(m.kind, s.message.kind) << "in the order posted";
        // A key that is down sets the top bit, which makes the short negative.
        EXPECT_EQ(q.keyStateWord(pf::VK_SHIFT), s.shiftDown ? short(0x8000) : 0) << "after kind " << m.kind;
    }
    Message m;
    EXPECT_FALSE(q.take(m));
    q.post(key(pf::MSG_KEYDOWN, pf::VK_SHIFT));
    ASSERT_TRUE(q.take(m));
    q.releaseKeys();
    EXPECT_EQ(q.keyStateWord(pf::VK_SHIFT), 0);
}

TEST(MessageQueue, ACaughtSignalWaitsAsTheQuitMessageBehindTheOthers) {
    MessageQueue q;
    q.post(key(pf::MSG_KEYDOWN, 'A'));
    EXPECT_FALSE(q.quitWaiting());
    // Must come before raise: an uncaught SIGTERM would end the test process.
    pf::catchQuitSignals();
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(q.quitWaiting());
    EXPECT_TRUE(q.quitWaiting()) << "the quit stays in the queue";
    ASSERT_EQ(q.size(), 2u) << "one quit for one signal";
    Message m;
    ASSERT_TRUE(q.take(m));
    EXPECT_EQ(m.kind, pf::MSG_KEYDOWN);
    ASSERT_TRUE(q.take(m));
    EXPECT_EQ(m.kind, pf::MSG_QUIT);
    EXPECT_EQ(int(m.wParam), pf::signalExitCode(SIGTERM));
}

}  // namespace
