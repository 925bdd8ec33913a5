// The stand-in archive's bodies (models/<kind>/<kind>.mdl: man, woman, barman,
// policeman, skinhead, draxo, player), made once per test binary. Loading
// needs a GL context, which the test holds.
#pragma once

#include <memory>
#include <string>

#include "world/GLBot.h"

namespace gamekit {

// Null, with the reason in error, when the archive or the body cannot be made.
std::unique_ptr<GLBot> standinBody(const char* kind, std::string* error = nullptr);

}  // namespace gamekit
