// The rush's side effects: the collision flags of the hero's main
// primitive, the selection effect, and the web ropes thrown by the hero's
// rope animation events.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

// Applies and undoes what a rush does around the hero: collision flags on one primitive, emitters
// at the selected landing, and web ropes with their splats. The emitter templates are looked up
// once from the effect block, and a later selection spawns from them, so the lookup has to come
// first. Ropes and splats live in handle arrays indexed by rope slot; creating a rope replaces
// what its slot held, and destroying it empties the slot. Rope ends are worked out from
// mTargetGhost, which must therefore describe the current target before a rope is made.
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

// The effect block's names of the selection emitter templates, and of the
// web-splat template; the first two are spawned on a selection.
constexpr size_t kSelectFXOffsets[VantorWebRush::kSelectFXCount] = {32, 48, 36};
constexpr uint32_t kSpawnedSelectFX = 2;
constexpr size_t kSplatOffset = 92;
constexpr uint32_t kNoName = 0;
// A web-splat object told this answers 0 when it is to be killed.
constexpr uint32_t kMsgSplatRelease = 0x5AC44634;

// The empty handle is tested first, so IsKilled is asked only about a handle that was set.
bool IsAlive(GameObjHandle object)
{
    return object != kNoGameObjHandle && !GLAPIGameObj::IsKilled(object, nullptr);
}

void StopEmitter(GameObjHandle emitter)
{
    EmitterStop_MsgData stop{0, kAllParticles, 0, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(emitter, nullptr, kMsgEmitterStop, &stop);
}

bool IsHeroHeldRopeLand(uint8_t land)
{
    for (uint8_t held : kHeroHeldRopeLands) {
        if (held == land)
            return true;
    }
    return false;
}

} // namespace

// The removals mirror the additions flag for flag. A flag added to one branch must also go in the
// other, or it would stay on the primitive after the rush.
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

// Must run before StartSelectionAppliedFX, which reads these templates. With no effect block, or
// no name in it, the template becomes kNoGameObjHandle rather than keeping an old value.
void VantorWebRush::InitSelectFX()
{
    for (uint32_t i = 0; i < kSelectFXCount; ++i) {
        const uint32_t name =
            mpEffectParams != nullptr ? mpEffectParams->ReadField<uint32_t>(kSelectFXOffsets[i], kNoName) : kNoName;
        mSelectFX[i].mhTemplate =
            name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, name) : kNoGameObjHandle;
    }
}

void VantorWebRush::KillWebRushFX()
{
    GameObjHandle& first = mSelectFX[0].mhInstance;
    if (IsAlive(first))
        StopEmitter(first);
    first = kNoGameObjHandle;
}

void VantorWebRush::StartSelectionAppliedFX(const WebRushGhost& target)
{
    // These tests come before the stop below, so a selection refused here leaves an emitter from
    // an earlier selection running.
    if (!WebRushGhostManager::smbGhostDisplayed ||
        mTargetGhost.Register.CombatSlot != WebRushDynamicGhostRegister::kNoCombatSlot ||
        PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext)
        return;
    if (IsAlive(mSelectFX[0].mhInstance))
        StopEmitter(mSelectFX[0].mhInstance);
    // One set of parameters serves each spawn: position and axes are filled once from the landing,
    // and only the template changes in the loop.
    SpawnObjectParams spawn;
    spawn.mPosition = GetEndPos(target);
    spawn.mUp = target.LandOri.GetUp();
    spawn.mAt = target.LandOri.GetAt();
    for (uint32_t i = 0; i < kSpawnedSelectFX; ++i) {
        spawn.mhTemplate = mSelectFX[i].mhTemplate;
        mSelectFX[i].mhInstance = VFXUtil::SpawnObject(spawn, PlayerData::smPlayerInfo.mhHero);
    }
}

void VantorWebRush::SpawnWebSplatObj(uint32_t slot)
{
    BU_ASSERT(slot < kRopeSlots, "web splats have one slot per rope");
    const uint32_t name =
        mpEffectParams != nullptr ? mpEffectParams->ReadField<uint32_t>(kSplatOffset, kNoName) : kNoName;
    const GameObjHandle splat = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name) : kNoGameObjHandle;
    // Without a template the slot keeps the handle it already had.
    if (splat == kNoGameObjHandle)
        return;
    SpawnObjectParams spawn;
    spawn.mhTemplate = splat;
    spawn.mPosition = mTargetGhost.AimPos.GetPos();
    spawn.mUp = mTargetGhost.LandOri.GetUp();
    spawn.mAt = mTargetGhost.LandOri.GetAt();
    mahWebSplats[slot] = VFXUtil::SpawnObject(spawn, PlayerData::smPlayerInfo.mhHero);
}

// How the splat goes depends on its type: a 3D object is killed only if it answers 0, and an
// emitter is told to stop. The slot is emptied whatever the outcome, so an object that answers
// otherwise lives on untracked, and a second call on the slot does nothing.
void VantorWebRush::KillWebSplatObj(uint32_t slot)
{
    BU_ASSERT(slot < kRopeSlots, "web splats have one slot per rope");
    GameObjHandle& splat = mahWebSplats[slot];
    if (splat != kNoGameObjHandle && gpAPILogic != nullptr) {
        const GameObjectTypes_e type = GLAPIGameObj::GetType(splat, nullptr);
        if (type == GAMEOBJ_3DOBJ) {
            if (gpAPILogic->SendMessage(splat, nullptr, kMsgSplatRelease, nullptr) == 0)
                GLAPIGameObj::Kill(splat, nullptr);
        } else if (type == GAMEOBJ_EMITTER) {
            StopEmitter(splat);
        }
    }
    splat = kNoGameObjHandle;
}

void VantorWebRush::KillWebSplats()
{
    for (uint32_t slot = 0; slot < kRopeSlots; ++slot)
        KillWebSplatObj(slot);
}

// Picks the wanted end in order of preference: the ghost's own path point while the spline is
// within the rope limit, then the end block of the event, then the aim or landing position by
// ghost type.
BXVector3 VantorWebRush::ChooseRopeEnd(const ParamDescBlocks::StartWebRopeArgs& args) const
{
    const uint32_t paths = std::min<uint32_t>(mTargetGhost.PathCount, WebRushGhost::kMaxPaths);
    // The paths > 0 test also keeps the unsigned paths - 1 from wrapping. A rope index past the
    // last path uses the last one: with one path, index 1 gives min(1, 0) = 0.
    if (paths > 0 && GetSplineLength() <= skfWebRopeMaxLength)
        return mTargetGhost.Paths[std::min(args.muiRopeIndex, paths - 1)].GetPos();
    if (args.HasEndBlock())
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
    // The flag is or-ed in, so flags the caller already put in data are kept.
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    const bool second = args->muiHand != 0;
    const uint32_t handBone = hero->GetBone(second ? VantorWebShot::kSecondHandBone : VantorWebShot::kFirstHandBone);
    data.mStartPt.Init(mHandle, handBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    BXVector3 end = ChooseRopeEnd(*args);
    // The rope leaves the hand: its attach point is searched from there
    // (from the hero's position when the hand cannot be found).
    const BXVector3 heroPos = PlayerData::GetHeroPos().GetTranslation();
    BUVector3 hand = heroPos;
    // The bone index is checked against the model's bone count before the read; if it fails, hand
    // keeps the hero's position set above.
    if (gpAPI3dObj != nullptr && handBone < gpAPI3dObj->BoneGetNb(kEffectsSelf, nullptr))
        gpAPI3dObj->BoneGetWorldPos(kEffectsSelf, nullptr, handBone, nullptr, nullptr, nullptr, &hand);
    const BXVector3 start = hand;
    GameObjHandle endObject = kNoGameObjHandle;
    // A short indoor rope skips the attach point search and the length limit. For land types
    // outside the held list it keeps the end from ChooseRopeEnd and stays fixed in the world.
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext && GetSplineLength() <= kfDirectRopeLength) {
        if (IsHeroHeldRopeLand(mTargetGhost.Land)) {
            end = GetEndPos(mTargetGhost);
            endObject = PlayerData::smPlayerInfo.mhHero;
        }
    } else {
        end = FindWebAttachPt(start, end);
        const BXVector3 reach = end - start;
        // The limit is applied after the search because the point found may be farther than the
        // one asked for. Squared lengths are compared, so the root is taken only when shortening.
        // Were the limit 40 and the reach 50, the factor would be 0.8, keeping the direction. The
        // divisor cannot be zero here, as the squared reach exceeds a square.
        if (reach * reach > skfWebRopeMaxLength * skfWebRopeMaxLength)
            end = start + reach * (skfWebRopeMaxLength / std::sqrt(reach * reach));
    }
    data.mEndPt.Init(end);
    // An end on the hero starts at the chosen point and follows the hero.
    if (endObject != kNoGameObjHandle) {
        // The offset is in world axes from the hero's position: hero at (10, 0, 0) and end at (12,
        // 0, 5) give (2, 0, 5). This second Init replaces the fixed point set above.
        const BXVector3 offset = end - heroPos;
        data.mEndPt.Init(endObject, PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    }
    data.mfFadeTime = kfRopeSlack;
    GameObjHandle& rope = mahWebRopes[args->muiRopeIndex];
    // The slot's old rope is killed before its handle is overwritten, as the handle is what this
    // class later uses to destroy it.
    WebRope::KillRope(rope, 0);
    rope = WebRope::CreateRope(&data, second);
}

void VantorWebRush::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    // The same bound as in CreateWebRope, since the index comes from event data and is used
    // directly on mahWebRopes.
    if (args == nullptr || args->muiRopeIndex >= kRopeSlots)
        return;
    if (Vantor* hero = GetVantor())
        hero->GetFX().StartWebSlingOutFX();
    WebRope::KillRope(mahWebRopes[args->muiRopeIndex], 0);
    // Emptying the slot keeps a later create or destroy from acting on the rope just killed.
    mahWebRopes[args->muiRopeIndex] = kNoGameObjHandle;
    if (IsAlive(mahWebSplats[0]))
        KillWebSplatObj(0);
}
