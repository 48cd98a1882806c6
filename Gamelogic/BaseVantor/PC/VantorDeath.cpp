/*
 * Runs the hero's death from the message that starts it until GameManager is told to kill the
 * hero. A death message or a killing collision requests this as main module; Activate then
 * prepares physics, picks a state from how the hero was placed, and that state's enter function
 * positions the hero and starts an intro or fall loop. Animation ends and a per-step fall check
 * lead on to the loop, the landing or the end. These endings go through TriggerDeath, which posts
 * a message; its handler sets mbDead, the shared guard against dying twice.
 */
#include "Gamelogic/BaseVantor/PC/VantorDeath.h"

#include <algorithm>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kDeathCue = 0x1B9673E5;
constexpr uint32_t kOverlayName = 0x8988C083;
constexpr uint32_t kDeathCameraName = 0x6999B2C8;
constexpr uint32_t kDeathCameraPriority = 13;
constexpr uint32_t kDeathCameraType = 23;
constexpr uint32_t kDeathActionsOffset = 40;
constexpr uint32_t kContextualActionPriority = 1;
constexpr uint32_t kHeroFlagCrawling = 0x80;
constexpr uint32_t kHeroFlagsGroundOrAir = 0x1 | 0x8;
constexpr uint32_t kHeroFlagPerched = 0x800;
constexpr uint32_t kCombatFlagActive = 0x1;
// Compared with the y of the hero's up axis: for a unit axis, below -0.9 means within about 26
// degrees of hanging straight down.
constexpr float kCeilingUpY = -0.9f;
constexpr float kDeathFriction = 1.0f;
constexpr float kLandDistance = 0.2f;
constexpr float kGroundProbe = 1.0f;
constexpr float kWallRayLength = 2.0f;
constexpr float kWallBackOff = 1.0f;
constexpr float kWallDrop = 1.0f;
constexpr float kWallUpOffset = 0.25f;
constexpr uint32_t kWallRayFlags = PSRayIntersectionIn::kFlagFirstContact | PSRayIntersectionIn::kFlagTwoSided;
constexpr float kInstantKillRise = 1.0f;
constexpr float kInstantKillMinLength = 2.0f;
constexpr uint32_t kInstantKillMask = 0x1500000;
constexpr uint32_t kPrimFlagCollides = 0x1;
constexpr uint32_t kPlayFlagsOnce = 24;
constexpr uint32_t kPlayFlagsLoop = 1;
constexpr uint8_t kPlayTransition = 2;
constexpr float kPlayBlend = 0.1f;
constexpr uint32_t kPlayLastWord = 1;
constexpr uint32_t kActionFlagOffset = 12;

// The name hashes of the nine sets {intro, fall loop, landing}; -1 none.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Columns must keep the order of the DEATHANIM values, because InitAnimHandle copies by index and
// GetSetAnim reads by them.
constexpr uint32_t kAnimNames[VantorDeath::kAnimSetCount][VantorDeath::DEATHANIM_COUNT] = {
    {0xBD02BE3E, 0x8768A031, 0xCFDC55BC}, {0x76C86269, 0xFDF73E97, 0x3A185B37}, {0xD4F3EAB1, kNone, kNone},
    {0xDB1ADE5F, 0xB63CFD97, 0xF50F1C12}, {0x1F8E1B18, 0xE20AD6FE, kNone},      {0xEBD2F620, 0x2B2E009C, kNone},
    {0x14EB1640, 0xEED9767A, kNone},      {0x0FF230C9, kNone, kNone},           {0x8F192A84, 0x6E208345, 0xE45A14BA},
};

// Upright frame facing the direction, side = (at.z, 0, -at.x).
BXMatrix3 UprightFacing(const BXVector3& at)
{
    // The side row is up cross at, so (0, 0, 1) gives (1, 0, 0). The rows are orthonormal only if
    // the direction is horizontal and of unit length; nothing is normalised here.
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kAtRow, at);
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(at.z, 0.0f, -at.x));
    return ori;
}

} // namespace

VantorDeath::VantorDeath() : VantorModule(VNDEATH_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    // Until InitAnimHandle runs, each lookup must give kNoResourceHandle, which the playback code
    // treats as an absent animation.
    for (auto& set : mahAnims)
        std::fill(std::begin(set), std::end(set), kNoResourceHandle);
    // The falling states share one step function and differ only in how they are entered.
    // VNDEATH_KILLCOL has no step because its enter function asks for death straight away.
    const auto update = static_cast<StepFn>(&VantorDeath::UpdateDeathFall);
    SetStateFn(VNDEATH_GROUND, update, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromGround), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNDEATH_PERCH, update, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromPerch), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNDEATH_WALL, update, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromWall), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNDEATH_FLOOR, update, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromFloor), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNDEATH_CEILING, update, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromCeiling), nullptr,
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNDEATH_KILLCOL, nullptr, static_cast<TransitionFn>(&VantorDeath::EnterDeathFromKillCol), nullptr,
               nullptr, nullptr, nullptr, kNoState);
}

uint32_t VantorDeath::GetModuleType() const
{
    return Vantor::VNMODULE_DEATH;
}

void VantorDeath::InitAnimHandle()
{
    for (uint32_t set = 0; set < kAnimSetCount; ++set)
        for (uint32_t anim = 0; anim < DEATHANIM_COUNT; ++anim)
            mahAnims[set][anim] = VantorHurtHelper::FindAnim(kAnimNames[set][anim]);
    mhOverlay = VantorHurtHelper::FindAnim(kOverlayName);
}

uint32_t VantorDeath::HandleMessage(uint32_t id, void* data)
{
    Vantor* hero = GetVantor();
    switch (id) {
    case kMsgDie:
        if (hero != nullptr) {
            // Taken before the switch is requested, while the module being left is still the
            // current one. DeathFromWallWantedPlayAndMoveData uses it later to decide whether the
            // wall must be searched for.
            mbFromWallIdle = hero->GetCurrentMainModuleType() == Vantor::VNMODULE_WALLIDLE ? 1 : 0;
            hero->SafeSetNextMainModule(this);
        }
        return 1;
    case kMsgCollision: {
        uint32_t flags = 0;
        // Null data leaves the flags at zero, so the message counts as an ordinary collision and
        // goes to the base class. Copying the bytes avoids relying on the alignment or type of the
        // payload.
        if (data != nullptr)
            std::memcpy(&flags, static_cast<const uint8_t*>(data) + kCollisionFlagsOffset, sizeof(flags));
        // Rewritten by each collision message, so SetWantedDeathType sees the result of the latest
        // one.
        mbFromKillCol = (flags & kCollisionFlagKill) != 0 ? 1 : 0;
        if (mbFromKillCol == 0)
            return VantorModule::HandleMessage(id, data);
        if (hero != nullptr && hero->GetCurrentMainModuleType() != Vantor::VNMODULE_DEATH)
            hero->SafeSetNextMainModule(this);
        return 1;
    }
    case kMsgHandleDeath:
        // Several of these messages can be queued, since TriggerDeath tests mbDead but only
        // HandleDeath sets it. The first one kills and the rest are dropped here.
        if (mbDead == 0)
            HandleDeath();
        return 1;
    case kMsgRespawn:
        mbDead = 0;
        return 2;
    default:
        return VantorModule::HandleMessage(id, data);
    }
}

uint32_t VantorDeath::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionDeath)
        return VantorModule::HandleAction(context);
    // A zero field ends the hero directly through TriggerDeath. Any other value inflicts the full
    // maximum health as damage instead, leaving the outcome to the health manager.
    if (context->mpAction->ReadField<uint32_t>(kActionFlagOffset, 0) == 0) {
        TriggerDeath();
        return 1;
    }
    HealthManager::InflictDamage_MsgData damage{HealthManager::smuiMaxHealth, 0};
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgInflictDamage, &damage);
    return 1;
}

void VantorDeath::TriggerDeath()
{
    // Posting defers the kill to HandleMessage, so callers in the middle of an enter or step
    // function finish first. mbDead stays zero until then, and repeated calls may post again.
    if (mbDead == 0)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHandleDeath, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void VantorDeath::HandleDeath()
{
    // Set before the kill so that any TriggerDeath reached from inside KillHero posts nothing.
    mbDead = 1;
    GameManager::KillHeroData kill;
    kill.muiTransitionParams = kDeathTransitionParams;
    GameManager::KillHero(&kill);
}

void VantorDeath::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    // Cleared first because the enter functions and TriggerDeath do nothing fatal while it is set.
    // The camera must also be looked up before the state is entered, as PlayFPS registers it.
    mbDead = 0;
    mhDeathCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kDeathCameraName);
    InitPhysic();
    // A state chosen beforehand is kept. SetWantedDeathType never picks VNDEATH_FLOOR, so a floor
    // death depends on such a preset.
    if (muiNextState == kNoDeathState)
        SetWantedDeathType();
    // Copied because muiNextState is reset below, so that the next death chooses afresh, while the
    // camera test still needs the value.
    const uint32_t state = muiNextState;
    SetNextState(state, kExecutingSlot);
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kDeathActionsOffset, hero->GetHandle());
    PlayerData::smHeroCombatStateFlags &= ~kCombatFlagActive;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgPlayerDying, nullptr);
    GameManager::smbIsVNDying = true;
    if (state != VNDEATH_FLOOR && hero != nullptr)
        muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kDeathCameraType));
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_DEATH, nullptr);
    muiNextState = kNoDeathState;
    HUDManager::RemoveContextualAction(kContextualActionPriority);
}

void VantorDeath::Deactivate(LogicModuleDisabled_MsgData&)
{
    mbDead = 0;
    VantorHurtHelper::UnregisterCamera(muiCamera);
    GameManager::smbIsVNDying = false;
    VantorHurtHelper::SetHurtPhysicFlag(false);
    // Sets the bit that Activate cleared, whatever its value was before the death.
    PlayerData::smHeroCombatStateFlags |= kCombatFlagActive;
}

void VantorDeath::InitPhysic()
{
    VantorHurtHelper::SetHurtPhysicFlag(true);
    VantorHurtHelper::ZeroLinearVelocity();
    // For a ground death this context lasts only through the intro; HandleAnimInEnd removes it
    // when the fall may begin.
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextGrounded);
    VantorHurtHelper::SetFriction(kDeathFriction);
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        VantorHurtHelper::ClearOneShotVelocity(*hero);
}

void VantorDeath::SetWantedDeathType()
{
    // The order of tests is the priority: kill collision, crawling, perch, then ground as the
    // fallback. Flags 0x880 give wall or ceiling, 0x800 gives perch, and 0x801 gives ground
    // because a ground-or-air bit overrules the perch.
    if (mbFromKillCol != 0) {
        muiNextState = VNDEATH_KILLCOL;
        return;
    }
    const uint32_t flags = PlayerData::smuiHeroStateFlags;
    if ((flags & kHeroFlagCrawling) != 0) {
        BXMatrix3 ori;
        BXVector3 position;
        VantorHurtHelper::GetHeroTransform(ori, position);
        muiNextState = ori.GetUp().y < kCeilingUpY ? VNDEATH_CEILING : VNDEATH_WALL;
        return;
    }
    if ((flags & kHeroFlagsGroundOrAir) == 0 && (flags & kHeroFlagPerched) != 0) {
        muiNextState = VNDEATH_PERCH;
        return;
    }
    muiNextState = VNDEATH_GROUND;
}

void VantorDeath::ReadHeroTransform()
{
    VantorHurtHelper::GetHeroTransform(mDeathOri, mDeathPos);
}

void VantorDeath::EnterDeathFromGround(uint32_t)
{
    // The transform must be read before InitTree, which moves the hero to mDeathPos and mDeathOri.
    // The fall timer restarts so that time from an earlier death does not count.
    ReadHeroTransform();
    InitTree();
    mfFallTime = 0.0f;
    PlayFPS(true);
    if (mbDead == 0 && CheckInstantKill())
        TriggerDeath();
}

void VantorDeath::EnterDeathFromPerch(uint32_t)
{
    ReadHeroTransform();
    InitTree();
    mfFallTime = 0.0f;
    // No instant-kill test here; CheckLand makes it once the fall loop is playing.
    PlayFPS(true);
}

void VantorDeath::EnterDeathFromWall(uint32_t)
{
    DeathFromWallWantedPlayAndMoveData();
    const BXVector3 at = mDeathOri.GetAt();
    mDeathOri.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
    // The facing points into the wall, so subtracting it moves the hero out. With the hero at (0,
    // 5, 0), up (1, 0, 0) and no wall idle, the helper gives (-0.25, 4, 0) and this step gives
    // (0.75, 4, 0).
    mDeathPos = mDeathPos - mDeathOri.GetAt() * kWallBackOff;
    InitTree();
    mfFallTime = 0.0f;
    // The fall loop starts without an intro, so HandleAnimInEnd will not run to turn gravity on.
    if (Vantor* hero = GetVantor())
        hero->EnableGravity(true);
    PlayFPS(false);
}

void VantorDeath::EnterDeathFromFloor(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagCollides);
    ReadHeroTransform();
    InitTree();
    // A fall time left from an earlier death would end this one at once.
    mfFallTime = 0.0f;
    // Gravity stays off for the whole floor death: HandleAnimInEnd skips this state when it
    // enables gravity.
    if (hero != nullptr)
        hero->EnableGravity(false);
    PlayFPS(true);
    if (mbDead == 0 && CheckInstantKill())
        TriggerDeath();
}

void VantorDeath::EnterDeathFromCeiling(uint32_t)
{
    ReadHeroTransform();
    // Uses the hanging up axis, so it must come before the orientation is rebuilt around world up.
    mDeathPos = mDeathPos - mDeathOri.GetUp();
    const BXVector3 at = mDeathOri.GetAt();
    mDeathOri.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
    InitTree();
    mfFallTime = 0.0f;
    if (Vantor* hero = GetVantor())
        hero->EnableGravity(true);
    PlayFPS(false);
}

void VantorDeath::EnterDeathFromKillCol(uint32_t)
{
    TriggerDeath();
}

void VantorDeath::DeathFromWallWantedPlayAndMoveData()
{
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    // On a wall the hero's up axis points away from the surface, so its opposite faces the wall.
    BXVector3 forward = -heroOri.GetUp();
    if (mbFromWallIdle != 0) {
        // After a wall idle the wall is searched for along the hero's six axis directions. The
        // first hit wins, so the order matters, and with no hit the facing stays (1, 0, 0). A hit
        // with normal (0, 0, -1) gives facing (0, 0, 1).
        const BXVector3 probes[] = {-heroOri.GetAt(), -heroOri.GetRight(), heroOri.GetRight(),
                                    -heroOri.GetUp(), heroOri.GetUp(),     heroOri.GetAt()};
        forward = BXVector3(1.0f, 0.0f, 0.0f);
        for (const BXVector3& probe : probes) {
            BXVector3 normal;
            if (ComputeRayCastNormal(probe, normal)) {
                forward = -normal;
                break;
            }
        }
    }
    mDeathOri = UprightFacing(forward);
    mDeathPos = heroPos - heroOri.GetUp() * kWallUpOffset - BXVector3(0.0f, kWallDrop, 0.0f);
}

bool VantorDeath::ComputeRayCastNormal(const BXVector3& direction, BXVector3& normal) const
{
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    PSRayIntersectionIn ray;
    ray.start = position;
    // Probes are unit axes, so the ray reaches two units. On a miss the function returns false and
    // leaves normal untouched.
    ray.rayVector = direction * kWallRayLength;
    ray.flags = kWallRayFlags;
    ray.ignoredObject = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == 0)
        return false;
    normal = hit.normal;
    return true;
}

bool VantorDeath::CheckInstantKill()
{
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // The ray starts one unit above the hero and lengthens with falling speed. At a vertical
    // velocity of -10 it is 21 long and reaches 20 below the hero; at rest or rising it is 2 long
    // and reaches 1 below.
    const float length = std::max(kInstantKillMinLength, 1.0f - 2.0f * velocity.y);
    PSRayIntersectionIn ray;
    ray.start = position + BXVector3(0.0f, kInstantKillRise, 0.0f);
    ray.rayVector = BXVector3(0.0f, -length, 0.0f);
    ray.flags = PSRayIntersectionIn::kFlagFirstContact;
    ray.objectMask = kInstantKillMask;
    ray.environmentMask = kInstantKillMask;
    ray.ignoredObject = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) != 0;
}

void VantorDeath::InitTree()
{
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::PlayAndMove(*hero, mhOverlay, kPlayTransition, mDeathPos, mDeathOri);
}

void VantorDeath::PlayFPS(bool intro)
{
    // Must be set before any play call, because GetSetAnim picks the row with it.
    muiAnimSet = kPlayedAnimSet;
    RegisterCameraFP();
    if (intro)
        PlayDeathAnim(DEATHANIM_INTRO, kPlayFlagsOnce);
    else
        PlayDeathAnim(DEATHANIM_LOOP, kPlayFlagsLoop);
}

void VantorDeath::RegisterCameraFP()
{
    // The handle is kept for Deactivate to unregister.
    muiCamera = VantorHurtHelper::RegisterCamera(mhDeathCamera, kDeathCameraPriority);
}

void VantorDeath::PlayDeathAnim(uint32_t anim, uint32_t flags)
{
    mAnimTree.Play(kDeathCue, GetSetAnim(anim), flags, kPlayTransition, kPlayBlend, 0.0f, 1.0f, 0.0f, kPlayLastWord);
}

ResourceHandle VantorDeath::GetSetAnim(uint32_t anim) const
{
    // Neither index is checked: muiAnimSet must be below kAnimSetCount and anim below
    // DEATHANIM_COUNT.
    return mahAnims[muiAnimSet][anim];
}

bool VantorDeath::IsPlaying(uint32_t anim)
{
    const ResourceHandle resource = GetSetAnim(anim);
    // An absent animation never counts as playing, whatever the tree reports for the cue.
    return resource != kNoResourceHandle && mAnimTree.GetPlaying(kDeathCue) == resource;
}

uint32_t VantorDeath::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    // Without this test an empty handle would match an animation missing from the set and be taken
    // for its end.
    if (ended == kNoResourceHandle)
        return 0;
    if (ended == GetSetAnim(DEATHANIM_INTRO)) {
        HandleAnimInEnd();
        return 1;
    }
    if (ended == GetSetAnim(DEATHANIM_LANDING)) {
        TriggerDeath();
        return 1;
    }
    return 0;
}

void VantorDeath::HandleAnimInEnd()
{
    if (mbDead != 0)
        return;
    Vantor* hero = GetVantor();
    const uint32_t state = GetCurrentState(kExecutingSlot);
    if (state == VNDEATH_GROUND)
        VantorHurtHelper::RemoveContext(VantorHurtHelper::kPhysicContextGrounded);
    if (hero != nullptr && state != VNDEATH_FLOOR)
        hero->EnableGravity(true);
    // Falls through to the next animation the set has: the loop, else the landing, else death at
    // once. A set with only an intro therefore dies when it ends.
    if (GetSetAnim(DEATHANIM_LOOP) != kNoResourceHandle)
        PlayDeathAnim(DEATHANIM_LOOP, kPlayFlagsLoop);
    else if (GetSetAnim(DEATHANIM_LANDING) != kNoResourceHandle)
        PlayDeathAnim(DEATHANIM_LANDING, kPlayFlagsOnce);
    else
        TriggerDeath();
}

void VantorDeath::UpdateDeathFall(float dt)
{
    mfFallTime += dt;
    // Time runs from state entry, intro included, so a fall that never finds ground still ends.
    // Past the limit each step asks again until mbDead is set.
    if (mfFallTime > kMaxFallTime) {
        TriggerDeath();
        return;
    }
    CheckLand();
}

void VantorDeath::CheckLand()
{
    // Only the loop can lead to a landing. Once the landing plays this returns early, so it is not
    // restarted each step, and its end triggers the death.
    if (!IsPlaying(DEATHANIM_LOOP))
        return;
    // Tested before the landing, so a surface that kills at once takes precedence over ground
    // within reach.
    if (mbDead == 0 && CheckInstantKill()) {
        TriggerDeath();
        return;
    }
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kGroundProbe);
    // The probe looks one unit down but the landing waits until the ground is nearer than 0.2.
    // Without a landing animation the loop goes on until the instant-kill test or the time limit
    // ends it.
    if (ground.mfDistance < kLandDistance && GetSetAnim(DEATHANIM_LANDING) != kNoResourceHandle)
        PlayDeathAnim(DEATHANIM_LANDING, kPlayFlagsOnce);
}
