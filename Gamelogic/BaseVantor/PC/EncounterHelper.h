// What the hero modules of object-carried encounters share: the upright
// frame the hero leaves in, the hand-over to the ground or fall module, and
// the hero's attachments made during an encounter, removed at its end
// while those the hero had before (the web leech among them) stay.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Vantor;
class VantorModule;

class EncounterHelper {
public:
    static constexpr uint32_t kFirstReferenceBone = 0xE1B66EA4;
    static constexpr uint32_t kSecondReferenceBone = 0x5284488D;
    static constexpr float kfDrop = 0.5f;
    static constexpr float kfStraightUp = 0.95f;
    static constexpr float kfGroundProbe = 1.0f;
    static constexpr float kfInAirDistance = 0.8f;
    static constexpr uint32_t kMaxKeptChildren = 32;

    // Half a metre under the first reference bone, facing the way that bone
    // faces (its negated up axis when it faces almost straight up), turned
    // to agree with the second bone, with the world's up.
    static BXMatrix4 FindWantedHeroAlign();
    static BXMatrix4 ComputeAlign(const BXVector3& up, const BXVector3& forward, const BXVector3& position,
                                  const BXVector3& secondForward);
    // The fall module, starting as the entry record says, when the ground
    // is further than 0.8 below, else the ground module, becomes the next
    // main module.
    static void LeaveToGroundOrFall(VantorModule& module, Vantor& hero,
                                    const VantorFall::EntryParams& entry = VantorFall::EntryParams());

    // The hero's children at the start of an encounter.
    class KeptChildren {
    public:
        void Keep(GameObjHandle hero);
        // Kills the 3D-object children attached since Keep. When Keep met
        // more children than it holds, nothing is killed.
        void KillNew(GameObjHandle hero);

    private:
        GameObjHandle mahChildren[kMaxKeptChildren] = {};
        uint32_t muiCount = 0;
        uint8_t mbOverflow = 0;
    };
};
