// The rush's side effects: the collision flags of the hero's main
// primitive, the selection effect, and the web ropes thrown by the hero's
// rope animation events.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr GameObjHandle kEffectsSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kMainPrimitive = 0;
constexpr uint32_t kRushCollisionFlag = 0x100;
constexpr uint32_t kRushEnvNoResponseFlag = 0x100;
constexpr uint32_t kRushObjNoResponseFlag = 0x200;
// An emitter told this stops.
constexpr uint32_t kMsgEmitterStop = 0x5CC2F746;
struct EmitterStop_MsgData {
    uint32_t muiMode;
    int32_t miParticles;
    uint32_t muiFlags;
    uint32_t muiDelay;
};
constexpr int32_t kAllParticles = -1;
constexpr uint32_t kTargetPositionKind = 12;
constexpr uint32_t kIndoorContext = 1;
constexpr float kfDirectRopeLength = 60.0f;
constexpr float kfRopeSlack = 0.5f;
// Land types whose short indoor ropes end at the landing, held by the hero.
constexpr uint8_t kHeroHeldRopeLands[] = {0, 1, 2, 6, 7};

bool IsHeroHeldRopeLand(uint8_t land)
{
    for (uint8_t held : kHeroHeldRopeLands) {
        if (held == land)
            return true;
    }
    return false;
}

} // namespace

void VantorWebRush::EnableWebRushCollisions(bool on)
{
    if (gpAPIPhysic == nullptr)
        return;
    if (on) {
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kEffectsSelf, nullptr, kMainPrimitive, kRushCollisionFlag);
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kEffectsSelf, nullptr, kMainPrimitive, kRushEnvNoResponseFlag);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kEffectsSelf, nullptr, kMainPrimitive, kRushObjNoResponseFlag);
        return;
    }
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kEffectsSelf, nullptr, kMainPrimitive, kRushCollisionFlag);
    gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kEffectsSelf, nullptr, kMainPrimitive, kRushEnvNoResponseFlag);
    gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kEffectsSelf, nullptr, kMainPrimitive, kRushObjNoResponseFlag);
}

void VantorWebRush::KillWebRushFX()
{
    if (mhSelectionFX == kNoGameObjHandle)
        return;
    EmitterStop_MsgData stop{0, kAllParticles, 0, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelectionFX, nullptr, kMsgEmitterStop, &stop);
    mhSelectionFX = kNoGameObjHandle;
}

BXVector3 VantorWebRush::ChooseRopeEnd(const ParamDescBlocks::StartWebRopeArgs& args) const
{
    const uint32_t paths = std::min<uint32_t>(mTargetGhost.PathCount, WebRushGhost::kMaxPaths);
    if (paths > 0 && GetSplineLength() <= skfWebRopeMaxLength)
        return mTargetGhost.Paths[std::min(args.muiRopeIndex, paths - 1)].GetPos();
    if (args.muiHasEnd != 0)
        return PositionHelper(args.GetEnd()).GetPos();
    return mTargetGhost.Type == kTargetPositionKind ? mTargetGhost.AimPos.GetPos() : GetEndPos(mTargetGhost);
}

void VantorWebRush::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    // Rope indices come from package data: one beyond the slots is refused.
    if (args == nullptr || args->muiRopeIndex >= kRopeSlots)
        return;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->GetFX().StartWebSlingInFX();
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    const bool second = args->muiHand != 0;
    data.mStartPt.Init(mHandle, hero->GetBone(second ? VantorWebShot::kSecondHandBone : VantorWebShot::kFirstHandBone),
                       nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    BXVector3 end = ChooseRopeEnd(*args);
    const BXVector3 start = PlayerData::GetHeroPos().GetTranslation();
    GameObjHandle endObject = kNoGameObjHandle;
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext && GetSplineLength() <= kfDirectRopeLength) {
        if (IsHeroHeldRopeLand(mTargetGhost.Land)) {
            end = GetEndPos(mTargetGhost);
            endObject = PlayerData::smPlayerInfo.mhHero;
        }
    } else {
        end = FindWebAttachPt(start, end);
        const BXVector3 reach = end - start;
        if (reach * reach > skfWebRopeMaxLength * skfWebRopeMaxLength)
            end = start + reach * (skfWebRopeMaxLength / std::sqrt(reach * reach));
    }
    data.mEndPt.Init(end);
    // An end on the hero starts at the chosen point and follows the hero.
    if (endObject != kNoGameObjHandle) {
        const BXVector3 offset = end - start;
        data.mEndPt.Init(endObject, PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    }
    data.mfFadeTime = kfRopeSlack;
    GameObjHandle& rope = mahWebRopes[args->muiRopeIndex];
    WebRope::KillRope(rope, 0);
    rope = WebRope::CreateRope(&data, second);
}

void VantorWebRush::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    if (args == nullptr || args->muiRopeIndex >= kRopeSlots)
        return;
    if (Vantor* hero = GetVantor())
        hero->GetFX().StartWebSlingOutFX();
    WebRope::KillRope(mahWebRopes[args->muiRopeIndex], 0);
    mahWebRopes[args->muiRopeIndex] = kNoGameObjHandle;
    mahWebSplats[0] = kNoGameObjHandle;
}
