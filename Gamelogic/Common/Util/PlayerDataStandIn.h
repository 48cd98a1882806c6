// Stand-in: the players' shared data that the animation helpers and the
// hero read and write, until the player data lands: the camera-holder and
// hero handles, the hero's bone indices, the respawn point, the player
// context, the carried backpack, the hero's power state and suit, the hero's
// state and combat bits, the level's height map, and the hero
// position record (three orientation rows with a fourth word of 0, then the
// position and 1).
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

inline constexpr uint32_t kPlayerBoneIndexCount = 6;
inline constexpr uint8_t kPlayerNoBone = 255;
inline constexpr uint32_t kPlayerCameraLenseCount = 2;

// The shared record of player 0.
struct PlayerDataStandInInfo {
    GameObjHandle mhHero;
    // The camera rig: also the object told when the hero activates.
    GameObjHandle mhCameraHolder;
    GameObjHandle mhCameraManager = kNoGameObjHandle;
    uint8_t mauiBoneIndices[kPlayerBoneIndexCount] = {kPlayerNoBone, kPlayerNoBone, kPlayerNoBone,
                                                      kPlayerNoBone, kPlayerNoBone, kPlayerNoBone};
    float mafRespawnPos[3] = {};
    // Right, up and front axes.
    float mafRespawnAxes[3][3] = {};
    // The checkpoint's respawn value: the hero's spawn state.
    uint32_t muiRespawnValue = 0;
    uint32_t muiPlayerContext = 3;
    // Whether a fight runs (written by combat).
    uint8_t mbInCombat = 0;
    uint8_t mbBackPackOn = 0;
    GameObjHandle mhBackPack = kNoGameObjHandle;
    uint8_t muiPowerState = 4;
    // The height the level's ground is measured from.
    float mfGroundReference = 0.0f;
    // The player's suit (name hash, -1 none) and its value in the suit table.
    uint32_t muiSuitHash = 0xFFFFFFFFu;
    uint32_t muiSuitValue = 0;
    // The object the hero rides on; -1 none.
    GameObjHandle mhCarrier = kNoGameObjHandle;
    // The camera object of each lens (0 the main one).
    GameObjHandle mhCameras[kPlayerCameraLenseCount] = {kNoGameObjHandle, kNoGameObjHandle};
};

class HeightMapHelper;

class PlayerDataStandIn {
public:
    static constexpr uint32_t kBoneIndexCount = kPlayerBoneIndexCount;
    static constexpr uint8_t kNoBone = kPlayerNoBone;
    static constexpr uint32_t kMsgPlayerContextChanged = 0xF52E8358;

    using PlayerInfo = PlayerDataStandInInfo;

    static void ResetCharacterData()
    {
        for (uint8_t& bone : smPlayerInfo.mauiBoneIndices)
            bone = kNoBone;
    }

    static void SetHumanBackPackOn(bool on, GameObjHandle backpack, uint32_t)
    {
        smPlayerInfo.mbBackPackOn = on ? 1 : 0;
        smPlayerInfo.mhBackPack = on ? backpack : kNoGameObjHandle;
    }

    // Tells the hero that the player context changed, at once or posted.
    static void NotifyPlayerContextHasChanged(uint32_t, bool post)
    {
        ++smuiContextNotifications;
        if (gpAPILogic == nullptr || smPlayerInfo.mhHero == kNoGameObjHandle)
            return;
        if (post)
            gpAPILogic->PostMessage(smPlayerInfo.mhHero, nullptr, kMsgPlayerContextChanged, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        else
            gpAPILogic->SendMessage(smPlayerInfo.mhHero, nullptr, kMsgPlayerContextChanged, nullptr);
    }

    static inline PlayerInfo smPlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
    static inline BXMatrix4 smHeroPos;
    // The hero's ground animation state: none while ground movement does not
    // run, else idle, walk or run.
    static constexpr uint32_t kAnimStateNone = 0;
    static constexpr uint32_t kAnimStateIdle = 1;
    static constexpr uint32_t kAnimStateWalk = 2;
    static constexpr uint32_t kAnimStateRun = 3;
    static inline uint32_t muiAnimState = kAnimStateNone;
    static inline uint32_t smuiContextNotifications = 0;
    // The web-rush target selector waits for a choice.
    static inline bool mbIsWebRushSelectorActive = false;
    // The hero's state bits (0x1 on ground, 0x8 in air, 0x80 crawling, ...)
    // and combat state bits (0x1 cleared while a module holds combat off,
    // 0x2 no hurt); whether a fight runs is smPlayerInfo.mbInCombat.
    static inline uint32_t smuiHeroStateFlags = 0;
    static inline uint32_t smHeroCombatStateFlags = 0;
    // The level's terrain height map; null when the level has none.
    static inline HeightMapHelper* smpHeightMapHelper = nullptr;
};
