#include "tests/fuzz/FuzzSupport.h"

#include "platform/Headless.h"

namespace fuzz {

void quietBoxes() {
    pf::headless::reset();
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
}

}  // namespace fuzz
