// The skinhead gangs of district 3 (gSkinheadGangs): gang g belongs to the
// district's pub g and can be hired there.
#pragma once

inline constexpr int kSkinheadGangDistrict = 3;
inline constexpr int kSkinheadGangCount = 3;

// District 3 and a gang of 0 to 2.
bool isSkinheadGang(int district, int gang);

// Whether the gang has at least n members that are there and alive; any
// district but 3, or a gang outside 0 to 2, has none.
bool gangHasMembers(int district, int gang, int n);

// Every living member of the gang joins the hunt for Draxo; any district but
// 3, or a gang outside 0 to 2, has nobody to send.
void sendGangAfterAntagonist(int district, int gang);
