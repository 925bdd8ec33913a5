// Recording stand-ins for what the character dispatch calls on a policeman and
// on Draxo, written to the shared journal like the other doubles.
#pragma once

#include "tests/gamekit/Humans.h"

namespace gamekit {

class RecordingPoliceman : public RecordingHuman {
public:
    using RecordingHuman::RecordingHuman;

    bool isAlive() { return !dead; }
    // "name.receiveTargetReport(target x,y,z arrest district)"
    void receiveTargetReport(AIHuman* target, float x, float y, float z, uint8_t arrest, int district);
};

class RecordingDraxo : public RecordingHuman {
public:
    using RecordingHuman::RecordingHuman;

    // "name.onShotEvent(district id flag x,y,z)"
    void onShotEvent(int district, int id, uint8_t flag, float x, float y, float z);
};

}  // namespace gamekit
