// Counts the frame reads from the GL (glReadPixels) that the process makes:
// linking ReadPixelsCounter.cpp puts a counting glReadPixels in front of the
// driver's for every caller in the executable.
#pragma once

namespace test {

long readPixelsCalls();

}  // namespace test
