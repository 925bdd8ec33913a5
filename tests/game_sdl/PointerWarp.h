// Real pointer input on the X server, made with its XTEST extension on a
// connection of its own (so any thread may call it): the events reach the
// window as a user's would.
#pragma once

namespace test {
// False when the server or the XTEST library is not there.
bool xtestAvailable();
// Moves the pointer to the screen point and clicks the left button there.
bool clickOnScreen(int screenX, int screenY);
}  // namespace test
