#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/GLActionArgs.h"

struct BaseArgs;

// What the owner gives each leg of the walking robot before the legs are set
// up: its IK chain, hip, cone and the action lists it fires.
struct PhysicRobotLegData {
    static constexpr uint32_t kuiMaxChainBones = 16;
    static constexpr uint32_t kuiNoHipBone = 0xFFFFFFFFu;

    using ActionList = GLArgBlockArray<GLActionArgs>;

    uint32_t muiChainLength = 0;
    // The leg's hip bone name; none means the hip sits on the first chain bone.
    uint32_t muiHipBone = kuiNoHipBone;
    // Name CRCs, root first, foot last.
    uint32_t mauiChainBones[kuiMaxChainBones] = {};
    // Legs that must stand before this one may lift for comfort.
    uint32_t muiNeighbourMask = 0;
    // Degrees about x, y and z.
    float mafHipAngles[3] = {};
    // Half-angles in degrees of the reachable cone about the hip's y and x axes.
    float mfConeA = 0.0f;
    float mfConeB = 0.0f;
    // Sender of the leg's actions; none sends them without a sender.
    GameObjHandle mhActionObject = kNoGameObjHandle;
    // The owner's arguments that hold the lists; null for lists built in memory.
    const BaseArgs* mpArgs = nullptr;
    const ActionList* mpLandingActions = nullptr;
    const ActionList* mpNearHeroLandingActions = nullptr;
    const ActionList* mpLiftOffActions = nullptr;
    const ActionList* mpScrapeStartActions = nullptr;
    const ActionList* mpScrapeStopActions = nullptr;

    // The defaults above; the cone angles are kept.
    void Clear();
};
