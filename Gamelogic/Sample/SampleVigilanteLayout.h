// The sample game's vigilante mode, shared by the sample ROM (which writes
// it) and the tests that play it: a level of its own, the main menu's
// VIGILANTE loads it, holding the vigilante control and its screens. The
// city has two areas: Midtown, open from the start, whose one story
// mission always succeeds (its difficulty is 0), and the Harbour, which
// opens at vigilante level 3 with a patrol. A story mission outside
// Midtown would lead to the skill point screen, whose points only touch
// buttons place, and the sample has none: the Harbour has no story.
#pragma once

#include <cstdint>

namespace samplegame::vigilante {

inline constexpr uint32_t kPackage = 3100;
inline constexpr const char* kPackageName = "Vigilante";
inline constexpr const char* kControlName = "VigilanteControl";

// The rules: an AP point every five minutes of real time, 10 AP at every
// level, 100 XP to leave a level.
inline constexpr int32_t kMinutesPerAP = 5;
inline constexpr int32_t kAPPerCoin = 10;
inline constexpr int32_t kXPPerStreetPass = 10;
inline constexpr float kAPMax = 10.0f;
inline constexpr float kXPNeeded = 100.0f;

struct Style {
    const char* name;
    const char16_t* text;
    int32_t xp;
};

struct Mission {
    const char* name; // its strings: name + "Title", "About", "Won", "Lost"
    const char16_t* title;
    const char16_t* about;
    const char16_t* won;
    const char16_t* lost;
    uint32_t id;
    int32_t difficulty;
    int32_t apCost;
    int32_t xp;
    Style styles[2];
};

// The mission groups an area's mission may be in.
inline constexpr uint32_t kStoryGroup = 0;
inline constexpr uint32_t kPatrolGroup = 1;
inline constexpr uint32_t kHeroicGroup = 2;

struct Area {
    const char* name; // its strings and pictures: name + "Name", "Picture", "Locked"
    const char16_t* label;
    int32_t neededLevel;
    int32_t rewardPoints;
    int32_t right;
    int32_t left;
    // The area's one mission and its group.
    Mission mission;
    uint32_t group;
    // The area's picture (0xRRGGBBAA) when open.
    uint32_t colour;
};

inline constexpr int32_t kNoNeighbour = 11;
inline constexpr uint32_t kAreaCount = 2;
inline constexpr Area kAreas[kAreaCount] = {
    {"VigilanteMidtown",
     u"MIDTOWN",
     0,
     5,
     1,
     kNoNeighbour,
     {"VigilanteThieves",
      u"STOP THE THIEVES",
      u"A GANG ROBS A SHOP",
      u"THE GANG IS CAUGHT",
      u"THE GANG GOT AWAY",
      1,
      0,
      2,
      40,
      {{"VigilanteStealth", u"STEALTH", 10}, {"VigilanteForce", u"FORCE", 0}}},
     kStoryGroup,
     0x3080E0FFu},
    {"VigilanteHarbour",
     u"HARBOUR",
     3,
     10,
     kNoNeighbour,
     0,
     {"VigilanteSmugglers",
      u"THE SMUGGLERS",
      u"A SHIP UNLOADS AT NIGHT",
      u"THE CARGO IS SEIZED",
      u"THE SHIP SAILED",
      2,
      3,
      3,
      60,
      {{"VigilanteAmbush", u"AMBUSH", 20}, {"VigilanteChase", u"CHASE", 5}}},
     kPatrolGroup,
     0x30C060FFu},
};

// The mission the sample's test plays: Midtown's story mission, with its
// first style.
inline constexpr uint32_t kPlayedArea = 0;
inline constexpr uint32_t kPlayedStyle = 0;

} // namespace samplegame::vigilante
