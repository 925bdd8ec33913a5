// Test entry: a message box that a test did not script fails that test.
#include <gtest/gtest.h>

#include "platform/Headless.h"

namespace {
class BoxGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        pf::headless::reset();
        pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord& box) {
            ADD_FAILURE() << "unscripted message box [" << box.caption << "] " << box.text;
        });
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new BoxGuard);
    return RUN_ALL_TESTS();
}
