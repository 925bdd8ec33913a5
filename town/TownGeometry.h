// The town's fixed positions and rectangles, in world units on the ground
// plane (x, z; y up). The game's rules read them and the generated town level is
// built from them, so each number exists here and nowhere else.
#pragma once

// ---- shapes -----------------------------------------------------------------

struct TownPoint {
    float x, z;
};

struct TownPoint3 {
    float x, y, z;
};

struct TownRect {
    int xFrom, xTo, zFrom, zTo;

    // Rooms and bar strips: the bounds themselves are outside.
    constexpr bool strictlyInside(float x, float z) const {
        return x > float(xFrom) && x < float(xTo) && z > float(zFrom) && z < float(zTo);
    }
    // Areas of the place lookup: lower bounds in, upper bounds out.
    constexpr bool halfOpenInside(int x, int z) const { return x >= xFrom && x < xTo && z >= zFrom && z < zTo; }
};

// ---- districts ----------------------------------------------------------------

inline constexpr int kDistrictCount = 4;
inline constexpr int kPubsPerDistrict = 3;

// The four districts meet at the centre crossing: district 0 lies at x <= 8250
// and z > -8300, district 1 east of it, district 2 south-east, district 3 south-west.
inline constexpr int kTownCentreX = 8250;
inline constexpr int kTownCentreZ = -8300;

// The district a ground point lies in.
inline int districtAt(float x, float z) {
    if (x > float(kTownCentreX)) return z > float(kTownCentreZ) ? 1 : 2;
    return z > float(kTownCentreZ) ? 0 : 3;
}

// Each district is an 11 x 11 grid of street cells; the centre of cell
// (column c, row r) is (x0 + 700 c, z0 + 700 r).
struct DistrictFrame {
    int x0, z0;
};
inline constexpr int kCellsPerSide = 11;
inline constexpr int kCellPitch = 700;
inline constexpr DistrictFrame kDistrictFrames[kDistrictCount] = {
    {164, -7219},
    {9300, -7219},
    {9350, -16400},
    {676, -16400},
};

// A cell's four crossing points lie this far from its centre, toward its neighbours.
inline constexpr int kCrossingOffset = 150;

// ---- border roads -----------------------------------------------------------

// Gate places line both sides of the four roads, one every 700 units.
inline constexpr int kGateSpacing = 700;
inline constexpr int kGateRowCount = 12;     // roads 0-3 and 1-2 (running east-west)
inline constexpr int kGateColumnCount = 11;  // roads 0-1 and 3-2 (running north-south)

// The road between districts 0, 1 and districts 3, 2: its two gate rows.
inline constexpr float kGateRowZDistricts01 = -7960;
inline constexpr float kGateRowZDistricts32 = -8700;
inline constexpr float kGateRowFirstXDistricts03 = 200;    // entry 0, counting toward the centre
inline constexpr float kGateRowFirstXDistricts12 = 16300;  // entry 0, counting toward the centre
// Two gates of district 3's side stand out of the 700-unit step.
inline constexpr float kGate30Entry5X = 3530;
inline constexpr float kGate30Entry6X = 4160;

// The road between districts 0, 3 and districts 1, 2: its two gate columns.
inline constexpr float kGateColumnXDistricts03 = 7900;
inline constexpr float kGateColumnXDistricts12 = 8600;
inline constexpr float kGateColumnFirstZDistricts01 = -260;    // entry 0, counting toward the centre
inline constexpr float kGateColumnFirstZDistricts32 = -16400;  // entry 0, counting toward the centre
inline constexpr float kGate01Entry6Z = -4340;

// Strips of the place lookup that belong to the roads rather than the grids:
// in districts 0 and 1 below z -7600, in districts 3 and 2 from z -9029 on,
// in districts 0 and 3 from x 7531 on, in districts 1 and 2 below x 8960.
inline constexpr int kRoadStripZDistricts01 = -7600;
inline constexpr int kRoadStripZDistricts32 = -9029;
inline constexpr int kRoadStripXDistricts03 = 7531;
inline constexpr int kRoadStripXDistricts12 = 8960;

// ---- areas of the place lookup ---------------------------------------------

// A pub's area: its far strip (z below farZ) answers the bar's far end, its near
// strip (x below nearX) the pub's building, the rest the bar's near end.
struct PubArea {
    TownRect area;
    int farZ;
    int nearX;
};
inline constexpr PubArea kPubAreas[kDistrictCount][kPubsPerDistrict] = {
    {
        {{286, 738, -2209, -1757}, -2180, 386},
        {{3806, 4258, -5729, -5277}, -5700, 3906},
        {{4510, 4962, -801, -349}, -772, 4610},
    },
    {
        {{10142, 10594, -5729, -5277}, -5700, 10242},
        {{13662, 14114, -3616, -3165}, -3587, 13762},
        {{13662, 14114, -2209, -1757}, -2180, 13762},
    },
    {
        {{15070, 15522, -12073, -11621}, -12044, 15170},
        {{12958, 13410, -13473, -13021}, -13444, 13058},
        {{12958, 13410, -15585, -15133}, -15556, 13058},
    },
    {
        {{4510, 4978, -9953, -9501}, -9924, 4610},
        {{1710, 2162, -12769, -12317}, -12740, 1810},
        {{5230, 5682, -13473, -13021}, -13444, 5330},
    },
};

// The player's home (district 0, cell (0, 9)): the area answers the cell's access place.
inline constexpr TownRect kHomeArea = {286, 738, -1505, -1053};

// Draxo's three houses in district 2: the areas answer the house's building place.
inline constexpr TownRect kAntagonistHouse64Area = {13663, 14114, -14177, -13726};  // cell (6, 4)
inline constexpr TownRect kAntagonistHouse94Area = {15775, 16225, -14177, -13726};  // cell (9, 4)
inline constexpr TownRect kAntagonistHouse82Area = {15071, 15585, -15520, -15134};  // cell (8, 2)

// ---- rooms of the location rules (strict bounds) -----------------------------

inline constexpr TownRect kHomeRoom = {285, 738, -1506, -1053};
inline constexpr TownRect kShootingClubRoom = {5900, 6000, -3450, -3340};
inline constexpr TownRect kGymRoom = {5930, 5971, -690, -597};
inline constexpr TownRect kWorkplaceRoom = {4745, 4800, -2030, -1935};

inline constexpr TownRect kPubRooms[kDistrictCount][kPubsPerDistrict] = {
    {{285, 738, -2210, -1757}, {3805, 4258, -5730, -5277}, {4509, 4962, -802, -349}},
    {{10141, 10594, -5730, -5277}, {13661, 14114, -3617, -3165}, {13661, 14114, -2210, -1757}},
    {{15069, 15522, -12074, -11621}, {12957, 13410, -13474, -13021}, {12957, 13410, -15586, -15133}},
    {{4509, 4978, -9954, -9501}, {1709, 2162, -12770, -12317}, {5229, 5682, -13474, -13021}},
};

// Bar strips: the player stands at the bar while strictly inside.
inline constexpr TownRect kBarStrips[kDistrictCount][kPubsPerDistrict] = {
    {{456, 466, -2180, -1970}, {3976, 3986, -5708, -5490}, {4680, 4690, -780, -562}},
    {{10312, 10322, -5704, -5487}, {13832, 13842, -3590, -3375}, {13832, 13842, -2184, -1969}},
    {{15240, 15250, -12049, -11832}, {13128, 13138, -13445, -13233}, {13128, 13138, -15561, -15348}},
    {{4680, 4690, -9928, -9714}, {1864, 1874, -12743, -12527}, {5384, 5394, -13443, -13232}},
};

// ---- points -------------------------------------------------------------------

// Start value of gHomePosition: the target of the way-home hint.
inline constexpr TownPoint3 kHomePosition = {511, 0, -1279};

// Where travel puts the player in each district.
inline constexpr TownPoint kArrivalPoints[kDistrictCount] = {
    {2760, -4009},
    {12371, -2713},
    {12784, -12161},
    {3859, -12552},
};

// Where an arrest leaves the player: the cell of districts 1 and 2, and the one
// of district 0, which also serves district 3.
inline constexpr TownPoint kArrestDropDistrict1 = {10041, -4111};
inline constexpr TownPoint kArrestDropDistrict2 = {12869, -14671};
inline constexpr TownPoint kArrestDropOther = {4432, -3409};

// The showdown in district 2 puts the player and Draxo at one of two pairs of points.
inline constexpr TownPoint3 kShowdownPlayerA = {12488, 30, -10970};
inline constexpr TownPoint3 kShowdownAntagonistA = {12488, 30, -12970};
inline constexpr TownPoint3 kShowdownPlayerB = {11370, 30, -11845};
inline constexpr TownPoint3 kShowdownAntagonistB = {13370, 30, -11845};
