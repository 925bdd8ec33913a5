// Lets a test's decoders show boxes without scripting each one, and checks
// afterwards what they showed.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Headless.h"
#include "platform/MessageBox.h"

namespace test {

inline void acceptBoxes() {
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
}

// Every box shown since the test began carries one of the captions.
inline ::testing::AssertionResult onlyBoxesCaptioned(const std::set<std::string>& captions) {
    for (const auto& box : pf::headless::boxes())
        if (!captions.count(box.caption))
            return ::testing::AssertionFailure() << "box [" << box.caption << "] " << box.text;
    return ::testing::AssertionSuccess();
}

inline void clearBoxes() {
    pf::headless::reset();
    acceptBoxes();
}

}  // namespace test
