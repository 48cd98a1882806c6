// Stand-in: the combat-slot manager's answer to whether the hero can be
// reached by the enemies, until the combat-slot manager lands. Tests set
// the answer; it is true by default.
#pragma once

class CombatSlotManagerStandIn {
public:
    static bool IsHeroReachable() { return smbHeroReachable; }

    static inline bool smbHeroReachable = true;
};
