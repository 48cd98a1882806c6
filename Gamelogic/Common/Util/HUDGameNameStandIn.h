// Stand-in: the game's name string that the HUD manager keeps
// (HUDManager::smhGameName) and that saves and picture files carry as their
// display name, formatted into a caller's buffer, until the game's HUD
// manager lands.
#pragma once

#include <cstdint>

class HUDGameNameStandIn {
public:
    static inline const char16_t* smhGameName = u"KVR300";

    // The name into out (units with the terminator), cut to fit.
    static void Format(char16_t* out, uint32_t units)
    {
        if (units == 0)
            return;
        uint32_t at = 0;
        for (; smhGameName != nullptr && smhGameName[at] != 0 && at + 1 < units; ++at)
            out[at] = smhGameName[at];
        out[at] = 0;
    }
};
