/*
 * Formats each call as one journal line and does nothing else, so a report or a shot leaves the
 * double's own state unchanged; std::to_string prints the uint8_t arguments as digits, not
 * characters.
 */
#include "tests/gamekit/Dispatch.h"

namespace gamekit {

void RecordingPoliceman::receiveTargetReport(AIHuman* target, float x, float y, float z, uint8_t arrest, int district) {
    journal.add(std::string(name) + ".receiveTargetReport(" + who(target) + " " + point(M3tVectorf(x, y, z)) + " " +
                std::to_string(arrest) + " " + std::to_string(district) + ")");
}

void RecordingDraxo::onShotEvent(int district, int id, uint8_t flag, float x, float y, float z) {
    journal.add(std::string(name) + ".onShotEvent(" + std::to_string(district) + " " + std::to_string(id) + " " +
                std::to_string(flag) + " " + point(M3tVectorf(x, y, z)) + ")");
}

}  // namespace gamekit
