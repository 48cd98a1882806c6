// A web-rush target ("ghost"): where the web is aimed, where and how the
// hero lands, how it shows on screen, and the object-side data of the level
// object it belongs to. Ghosts are exchanged by value between the managers
// that build them and the hero modules that consume them, and are copied
// into posted messages, so the record is a plain, trivially copyable value.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// The land the rush performs, converted from the authored land type.
enum WebRushLand_e : uint8_t {
    WEBRUSHLAND_GROUND = 0,
    WEBRUSHLAND_WALL_A = 1,
    WEBRUSHLAND_WALL_B = 2,
    WEBRUSHLAND_WALL_NEAR = 6,
    WEBRUSHLAND_CEILING = 7,
    WEBRUSHLAND_AIR = 9,
    WEBRUSHLAND_NONE = 15,
};

// The object-side data a ghost carries: what the hero interacts with and
// the land type as authored.
struct WebRushDynamicGhostRegister {
    static constexpr uint32_t kNoCombatSlot = 255;
    static constexpr uint32_t kDefaultLandType = 8;
    static constexpr uint32_t kMaxInteractObjs = 20;
    // Flags: the block's Option14 is zero / its Option38 is set.
    static constexpr uint32_t kFlagOption14Zero = 0x4;
    static constexpr uint32_t kFlagOption38 = 0x10;

    WebRushDynamicGhostRegister() { Reset(); }
    void Reset();

    uint32_t CombatSlot;
    BXVector3 AnimOffset;
    GameObjHandle Object;
    GameObjHandle SecondObject;
    GameObjHandle InteractObjs[kMaxInteractObjs];
    uint8_t InteractCount;
    ResourceHandle AnimCue;
    uint32_t LandType;
    GameObjHandle LinkedObject;
    uint32_t Flags;
};

struct WebRushGhost {
    static constexpr uint32_t kMaxPaths = 5;
    static constexpr uint32_t kDefaultType = 2;
    static constexpr float kDefaultLandDistance = 5.0f;
    // The x of an unset aim point.
    static constexpr float kUnsetX = 3.4028235e38f;

    WebRushGhost();
    // Back to "no target"; the screen position, the landing orientation and
    // the path points keep their contents.
    void Invalidate();
    bool IsValid() const;

    float ScreenX;
    float ScreenY;
    PositionHelper AimPos;
    PositionHelper LandPos;
    BXMatrix3 LandOri;
    uint8_t Land;
    float LandDistance;
    BXVector3 BoundCentre;
    uint32_t Priority;
    float CentreScore;
    WebRushDynamicGhostRegister Register;
    uint32_t Type;
    uint8_t Option74;
    PositionHelper Paths[kMaxPaths];
    uint32_t PathCount;
    uint8_t Option78;
    uint8_t AirborneStacked;
    uint8_t CutMode;
    GameObjHandle BoundObject;
    float MarkerScale;
};

static_assert(std::is_trivially_copyable_v<WebRushGhost>);

// One candidate of a request: the id of its ray request while the centre
// query waits for it, then the ghost.
struct WebRushPossibleGhost {
    uint32_t RayState = 0;
    WebRushGhost Ghost;
};

// Nearer to the screen centre first.
bool CompareGhostsByCenterDistance(const WebRushPossibleGhost& a, const WebRushPossibleGhost& b);
