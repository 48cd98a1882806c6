// Stand-in: the game's name string that the HUD manager keeps
// (HUDManager::smhGameName), until the game's HUD manager lands. Saves and
// picture files carry it as their display name.
#pragma once

class HUDGameNameStandIn {
public:
    static inline const char16_t* smhGameName = u"KVR300";
};
