// The pistol and the rifle: dark metal boxes with the grip (where the hand
// holds it) at the origin, pointing along +x, up along +z, in the bodies'
// units. Each carries the muzzle tag the game takes the flash from.
#pragma once
#include "tools/model/Model.h"

namespace standin {

// The game puts the flash this far along the muzzle tag's x axis; the tags
// sit that far behind a point just ahead of the muzzle, so that the flash
// bursts from the barrel's end.
constexpr float kFlashOffset = 30;
constexpr float kFlashLead = 4;

modelwriter::Pose pistolMuzzleTag();  // "tag_gun"
modelwriter::Pose rifleMuzzleTag();   // "tag_rifle"

modelwriter::Model makePistol();
modelwriter::Model makeRifle();

}  // namespace standin
