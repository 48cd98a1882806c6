// Records exchanged with the web-rush ghost manager and with target
// objects. Records holding pointers are only ever sent, never posted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// A target's own answer to "where are you" (0x67615D7E): aim point, and
// landing point and orientation when it gives one.
struct WebRushGhostData {
    WebRushGhostData()
        : AimPos(BXVector3(WebRushGhost::kUnsetX, 0.0f, 0.0f)), LandPos(BXVector3(WebRushGhost::kUnsetX, 0.0f, 0.0f)),
          LandOri(BXMatrix3::sIdentity)
    {}

    PositionHelper AimPos;
    PositionHelper LandPos;
    BXMatrix3 LandOri;
    uint8_t HasLandPos = 0;
};

// Interactive objects fill the answer through their own view of it.
static_assert(offsetof(WebRushGhostData, AimPos) == offsetof(InteractiveObjectModule::WebRushLanding, mPoint));
static_assert(offsetof(WebRushGhostData, LandOri) == offsetof(InteractiveObjectModule::WebRushLanding, mOri));

// The contextual marker's target and the objects whose materials it lights.
struct ContextualGhostTarget {
    static constexpr uint32_t kMaterialObjCount = 5;

    GameObjHandle Target = kNoGameObjHandle;
    GameObjHandle MaterialObjs[kMaterialObjCount] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                     kNoGameObjHandle, kNoGameObjHandle};
};

// 0x4EDC7EDC: the best ghosts on screen into the caller's array.
struct WebRushGhostRequestData {
    WebRushGhost* Ghosts = nullptr;
    uint32_t Capacity = 0;
    uint32_t Count = 0;
    // A ghost of this object survives merging.
    GameObjHandle Preferred = kNoGameObjHandle;
};

// 0xB796A648 to the hero: the objects of the rush's final and current
// targets.
struct CurrentDestinationGhost_MsgData {
    GameObjHandle Destination = kNoGameObjHandle;
    GameObjHandle Previous = kNoGameObjHandle;
};

// 0xD1BDE477: a target between the rush's reference point and From.
struct WebRushTransitionGhostData {
    const WebRushGhost* From = nullptr;
    WebRushGhost* Out = nullptr;
    GameObjHandle Exclude = kNoGameObjHandle;
    BXVector3 RefPos;
    // 0: the wide cone and short reach instead of the rush limits.
    uint8_t UseLimits = 0;
};

// 0xC2985144: the ghost nearest the screen centre; Pending while its rays
// are out (the answer then comes as 0x889FD1EF).
struct WebRushGetCenterGhost_MsgData {
    uint8_t Pending = 0;
    WebRushGhost Ghost;
};

// 0x787561FA to a combat provider: its own array of ghosts.
struct GetWebRushGhosts_MsgData {
    const WebRushGhost* Ghosts = nullptr;
    uint32_t Count = 0;
};

struct ContextualGhosts_MsgData {
    const WebRushGhost* Ghosts = nullptr;
    uint32_t Count = 0;
    GameObjHandle Owner = kNoGameObjHandle;
    uint8_t ByOwner = 0;
};
