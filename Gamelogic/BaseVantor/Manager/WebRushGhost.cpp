/*
 * Puts ghosts into an unset state, tells set from unset ones and orders possible ghosts by score.
 * The constructor ends in Invalidate, so a new ghost is not valid until AimPos gets another x.
 */
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"

void WebRushDynamicGhostRegister::Reset()
{
    CombatSlot = kNoCombatSlot;
    AnimOffset = BXVector3::sZero;
    Object = kNoGameObjHandle;
    SecondObject = kNoGameObjHandle;
    for (GameObjHandle& object : InteractObjs)
        object = kNoGameObjHandle;
    InteractCount = 0;
    AnimCue = kNoResourceHandle;
    LandType = kDefaultLandType;
    LinkedObject = kNoGameObjHandle;
    Flags = 0;
}

WebRushGhost::WebRushGhost()
    : ScreenX(0.0f), ScreenY(0.0f), LandOri(BXMatrix3::sIdentity), Land(WEBRUSHLAND_NONE),
      LandDistance(kDefaultLandDistance), BoundCentre(BXVector3::sZero), Priority(0), CentreScore(0.0f),
      Type(kDefaultType), Option74(0), PathCount(0), Option78(1), AirborneStacked(0), CutMode(0),
      BoundObject(kNoGameObjHandle), MarkerScale(0.0f)
{
    Invalidate();
}

// ScreenX, ScreenY and LandOri keep their old values, so they mean nothing while IsValid is false.
void WebRushGhost::Invalidate()
{
    const BXVector3 unset(kUnsetX, 0.0f, 0.0f);
    AimPos.Init(unset);
    LandPos.Init(unset);
    Land = WEBRUSHLAND_NONE;
    LandDistance = kDefaultLandDistance;
    BoundCentre = BXVector3::sInvalid;
    Priority = 0;
    CentreScore = 0.0f;
    Register.Reset();
    Type = kDefaultType;
    Option74 = 0;
    PathCount = 0;
    Option78 = 1;
    AirborneStacked = 0;
    CutMode = 0;
    BoundObject = kNoGameObjHandle;
    MarkerScale = 0.0f;
}

bool WebRushGhost::IsValid() const
{
    // Only x is compared, so a real aim position must not use kUnsetX there.
    return AimPos.GetPos().x != kUnsetX;
}

bool CompareGhostsByCenterDistance(const WebRushPossibleGhost& a, const WebRushPossibleGhost& b)
{
    // The lower score comes first; equal scores compare false both ways, as a sort needs.
    return a.Ghost.CentreScore < b.Ghost.CentreScore;
}
