// Every texture the town level's faces name, without extension. The data
// archive must hold a picture for each (".jpg", ".tga" or ".png"; the level
// loader tries them in that order).
#pragma once

namespace town {

inline constexpr const char* kTextureGround = "textures/kob_draxo/asphalt";  // streets and squares
inline constexpr const char* kTextureTownWall = "textures/kob_draxo/town_wall";
inline constexpr const char* kTextureHouseWalls[3] = {
    "textures/kob_draxo/house_wall1",
    "textures/kob_draxo/house_wall2",
    "textures/kob_draxo/house_wall3",
};
inline constexpr const char* kTexturePubWall = "textures/kob_draxo/pub_wall";
inline constexpr const char* kTextureRoof = "textures/kob_draxo/roof";
inline constexpr const char* kTextureInteriorWall = "textures/kob_draxo/interior_wall";
inline constexpr const char* kTextureInteriorFloor = "textures/kob_draxo/interior_floor";
inline constexpr const char* kTextureCeiling = "textures/kob_draxo/ceiling";
inline constexpr const char* kTexturePubFloor = "textures/kob_draxo/pub_floor";
inline constexpr const char* kTextureBarCounter = "textures/kob_draxo/bar_counter";
inline constexpr const char* kTextureClubFloor = "textures/kob_draxo/club_floor";  // the shooting club's ground
inline constexpr const char* kTextureGymFloor = "textures/kob_draxo/gym_floor";

inline constexpr const char* kTownTextures[] = {
    kTextureGround,   kTextureTownWall,   kTextureHouseWalls[0], kTextureHouseWalls[1], kTextureHouseWalls[2],
    kTexturePubWall,  kTextureRoof,       kTextureInteriorWall,  kTextureInteriorFloor, kTextureCeiling,
    kTexturePubFloor, kTextureBarCounter, kTextureClubFloor,     kTextureGymFloor,
};
inline constexpr int kTownTextureCount = int(sizeof kTownTextures / sizeof kTownTextures[0]);

// The signs over the doors of the pubs and the workplace and over the gym and
// the shooting club: one picture each, of the words on it. They are not in
// the list above: a sign is drawn once over its board, not repeated.
struct SignTexture {
    const char* texture;
    const char* words;
};
inline constexpr SignTexture kSigns[] = {
    {"textures/kob_draxo/sign_pub1", "PUB 1"}, {"textures/kob_draxo/sign_pub2", "PUB 2"},
    {"textures/kob_draxo/sign_pub3", "PUB 3"}, {"textures/kob_draxo/sign_work", "WORK"},
    {"textures/kob_draxo/sign_gym", "GYM"},    {"textures/kob_draxo/sign_club", "CLUB"},
};
inline constexpr int kSignCount = int(sizeof kSigns / sizeof kSigns[0]);
inline constexpr int kSignWork = 3, kSignGym = 4, kSignClub = 5;  // a pub's sign is its index

// The collision floor under the whole town: solid, never drawn, needs no picture.
inline constexpr const char* kTextureFloorClip = "textures/kob_draxo/floor_clip";

}  // namespace town
