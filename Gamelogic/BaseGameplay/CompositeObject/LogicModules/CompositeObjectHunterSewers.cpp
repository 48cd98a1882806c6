/*
 * Runs a sentry that alternates between idle, where it picks and follows an enemy, and shooting,
 * where it follows for 1.5 seconds, fires once and returns to idle after 3. Registration finds the
 * laser and joins the body parts before idle is requested, and both updates begin by re-pinning
 * those parts. The two states share one timer, reset on each entry, and one target handle;
 * tracking clears the handle when the target is lost, which also cuts shooting short. The shot is
 * a ray cast, and the object it meets takes the hit, even if that is not the target.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHunterSewers.h"

#include <bit>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Sewers = CompositeObjectHunterSewers;
using Args = Sewers::Args;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr float kfEpsilon = 1e-6f;
constexpr float kfHalfPi = 1.5707964f;
constexpr int32_t kNoLimit = -1;

// The bone pairs of each body part: part bone <- own bone, by name hash.
struct NamedPair {
    uint32_t muiPartBone;
    uint32_t muiOwnBone;
};
// The slot selects both the argument field that names the part and the entry in maBodyParts. It is
// stored explicitly because the joining order, 0, 1, 4, 2, 3, differs from the slot order.
struct BodyPartTable {
    uint32_t muiSlot;
    const NamedPair* mpPairs;
    uint32_t muiCount;
};

constexpr NamedPair kHeadPairs[] = {{0x49E9FB35, 0x5F38C05B}};
constexpr NamedPair kBodyPairs[] = {{0x2A0F3ECA, 0x97FB1515}, {0x8FADD198, 0x8FADD198}, {0x75A2ECFB, 0x75A2ECFB},
                                    {0x9335644F, 0x9335644F}, {0x693A592C, 0x693A592C}, {0x5F7A6283, 0x5F7A6283},
                                    {0xA5755FE0, 0xA5755FE0}, {0x3B16A787, 0x3B16A787}, {0xC1199AE4, 0xC1199AE4},
                                    {0xD8E27E4C, 0xD8E27E4C}, {0x22ED432F, 0x22ED432F}};
constexpr NamedPair kEyePairs[] = {{0xCBE8B6DA, 0x61F42BBE}};
// The left and right tables list the same five part bones and differ only in the own bones they
// follow. In both, the first two part bones share one own bone.
constexpr NamedPair kLeftPairs[] = {{0xEABBD431, 0xB7CE16E8},
                                    {0xB7CE16E8, 0xB7CE16E8},
                                    {0x55B52F6D, 0x55B52F6D},
                                    {0xE02B7F67, 0xE02B7F67},
                                    {0xA14F303D, 0xA14F303D}};
constexpr NamedPair kRightPairs[] = {{0xEABBD431, 0x4DC12B8B},
                                     {0xB7CE16E8, 0x4DC12B8B},
                                     {0x55B52F6D, 0xAFBA120E},
                                     {0xE02B7F67, 0x1A244204},
                                     {0xA14F303D, 0x5B400D5E}};

// In the order the parts are joined.
constexpr BodyPartTable kBodyParts[] = {
    {0, kHeadPairs, std::size(kHeadPairs)},   {1, kBodyPairs, std::size(kBodyPairs)},
    {4, kEyePairs, std::size(kEyePairs)},     {2, kLeftPairs, std::size(kLeftPairs)},
    {3, kRightPairs, std::size(kRightPairs)},
};
// Checking the longest list is enough: it has 11 pairs for a capacity of 12, and the others have
// at most 5. If another list outgrows it, this check must follow.
static_assert(std::size(kBodyPairs) <= Sewers::kMaxBonePairs);

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

uint32_t CompositeObjectHunterSewersCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectHunterSewers, Args>(buffer, args);
}

// The pairs hold bone indices here, no longer name hashes. Helpers are appended, not replaced, so
// this is meant to run once per part.
void CompositeObjectHunterSewers::HunterBodyPart::Initialize(GameObjHandle part, GameObjHandle owner,
                                                             const BonePairs& pairs)
{
    mhPart = part;
    for (const BonePair& pair : pairs) {
        SnapBoneHelper helper;
        helper.mhTarget = part;
        helper.muiTargetBone = pair.muiPartBone;
        helper.mhReference = owner;
        helper.muiReferenceBone = pair.muiOwnBone;
        mHelpers.PushBack(helper);
    }
    // The first pair also decides which own bone the part is parented to, so the order inside the
    // pair tables matters. With no pairs the part stays unparented.
    if (!pairs.IsEmpty())
        gpAPI3dObj->AddChild(kSelf, nullptr, part, nullptr, pairs[0].muiOwnBone);
}

void CompositeObjectHunterSewers::HunterBodyPart::Refresh()
{
    // A slot whose part was unnamed or not found keeps the null handle and is skipped, before the
    // bone update is opened, so begin and end stay paired.
    if (mhPart == kNoGameObjHandle)
        return;
    gpAPI3dObj->BeginMultiBoneUpdate(mhPart, nullptr);
    for (SnapBoneHelper& helper : mHelpers)
        helper.SnapBone();
    gpAPI3dObj->EndMultiBoneUpdate(mhPart, nullptr);
}

CompositeObjectHunterSewers::CompositeObjectHunterSewers(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 0), mpArgs(args)
{
    // The active state has no callbacks; it serves only as the parent of idle and shooting.
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Sewers::UpdateIdle), static_cast<TransitionFn>(&Sewers::EnterIdle),
               nullptr, nullptr, nullptr, nullptr, STATE_ACTIVE);
    SetStateFn(STATE_SHOOTING, static_cast<StepFn>(&Sewers::UpdateShooting),
               static_cast<TransitionFn>(&Sewers::EnterShooting), static_cast<TransitionFn>(&Sewers::ExitShooting),
               nullptr, nullptr, nullptr, STATE_ACTIVE);
}

// A field the record is too short for reads -1 (no name).
uint32_t CompositeObjectHunterSewers::Word(size_t offset) const
{
    // A null record gives the same answer as a short one, so callers need a single test.
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

void CompositeObjectHunterSewers::OnModuleRegistered()
{
    Init();
    SetNextState(STATE_IDLE, 0);
}

void CompositeObjectHunterSewers::Init()
{
    // The laser is required: without it the object asks to be killed and no body part is joined.
    // Missing body parts, by contrast, are just skipped.
    mhLaser = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kLaserName);
    if (mhLaser == kNoGameObjHandle) {
        gpAPIGameObj->Kill(kSelf, nullptr);
        return;
    }
    InitializeBodyParts();
}

void CompositeObjectHunterSewers::InitializeBodyParts()
{
    const GameObjHandle own = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    for (const BodyPartTable& table : kBodyParts) {
        // The name fields are consecutive 32-bit words from offset 16: slot 4 reads 16 + 4 * 4 =
        // 32, the last word before the idle time at 36.
        const uint32_t name = Word(kArgFirstPart + table.muiSlot * sizeof(uint32_t));
        if (name == kNoName)
            continue;
        const GameObjHandle part = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
        if (part == kNoGameObjHandle)
            continue;
        gpAPILogic->RedirectMessageHandler(part, nullptr, own, nullptr);
        BonePairs pairs;
        // Name hashes are resolved to bone indices once here, so the refresh in each update needs
        // no search by name.
        for (uint32_t i = 0; i < table.muiCount; ++i)
            pairs.PushBack({gpAPI3dObj->FindBoneIndexFromCRC(part, nullptr, table.mpPairs[i].muiPartBone),
                            gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, table.mpPairs[i].muiOwnBone)});
        maBodyParts[table.muiSlot].Initialize(part, own, pairs);
    }
}

void CompositeObjectHunterSewers::RefreshBodyParts()
{
    for (HunterBodyPart& part : maBodyParts)
        part.Refresh();
}

void CompositeObjectHunterSewers::EnterIdle(uint32_t)
{
    mfTimer = 0.0f;
    // Forgetting the target makes each cycle choose afresh, even if the last one is still in
    // reach.
    mhTarget = kNoGameObjHandle;
}

// The timer runs on without a target, so a target found late shoots at once.
void CompositeObjectHunterSewers::UpdateIdle(float dt)
{
    RefreshBodyParts();
    // A newly picked target is not tested for being in front in this update; tracking does that
    // from a later one, in whichever state is then running.
    if (mhTarget == kNoGameObjHandle)
        UpdateAcquireTarget();
    else
        UpdateTargeting();
    mfTimer += dt;
    const float idle = mpArgs != nullptr ? mpArgs->ReadField<float>(kArgIdleTime, 0.0f) : 0.0f;
    if (mfTimer > idle && mhTarget != kNoGameObjHandle)
        SetNextState(STATE_SHOOTING, 0);
}

void CompositeObjectHunterSewers::UpdateAcquireTarget()
{
    const BXVector3 centre = PositionOf(kSelf);
    StaticArray<CombatTargettingData, kMaxResults> found;
    CombatTableManager::CombatTableSpecialiseTargetting query;
    query.mpCentre = &centre;
    query.mfMaxRange = kfRange;
    query.mfMinRange = 0.0f;
    query.miLimit = kNoLimit;
    query.mpResult = &found;
    CombatTableManager::ProcessGetTargetInRange(query, false);
    const uint32_t count = found.GetCount();
    // Returning here leaves the target null and keeps the remainder below from dividing by zero.
    if (count == 0)
        return;
    // The choice is random, not the nearest: with 3 results, a roll of 7 gives 7 % 3 = 1, the
    // second entry.
    mhTarget = found[MathUtil::smRandGen.Rand() % count].mhEnemy;
}

bool CompositeObjectHunterSewers::TargetAlive() const
{
    return gpAPIGameObj->IsActive(mhTarget, nullptr) && !gpAPIGameObj->IsKilled(mhTarget, nullptr);
}

// The target is dropped when it is gone, asks not to be targeted or moves
// behind the sentry.
void CompositeObjectHunterSewers::UpdateTargeting()
{
    if (!TargetAlive()) {
        mhTarget = kNoGameObjHandle;
        return;
    }
    // The reply starts at 0, so a target that does not answer the question remains targetable.
    uint8_t untargetable = 0;
    gpAPILogic->SendMessage(mhTarget, nullptr, kMsgAskUntargetable, &untargetable);
    if (untargetable != 0) {
        mhTarget = kNoGameObjHandle;
        return;
    }
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    BUVector3 own(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, &up, &front, &own);
    const BXVector3 d = PositionOf(mhTarget) - BXVector3(own);
    // A target at the sentry's own position gives no direction to measure, so it is kept without
    // the angle test.
    if (d.SquaredLength() <= kfEpsilon)
        return;
    const float angle = MathUtil::Get2DVectorAngle(BXVector3(front), d, BXVector3(up));
    // Neither value is negative, so comparing their bits as integers orders them as floats would,
    // except that a NaN angle counts as larger and drops the target. An angle of 1.4 keeps it,
    // 1.75 drops it.
    if (std::bit_cast<int32_t>(std::fabs(angle)) > std::bit_cast<int32_t>(kfHalfPi))
        mhTarget = kNoGameObjHandle;
}

void CompositeObjectHunterSewers::EnterShooting(uint32_t)
{
    mfTimer = 0.0f;
    mucFired = 0;
}

void CompositeObjectHunterSewers::UpdateShooting(float dt)
{
    RefreshBodyParts();
    mfTimer += dt;
    // A target lost while tracking ends the state on the next update, before a shot can be fired.
    if (mfTimer > kfShootingTime || mhTarget == kNoGameObjHandle) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    // The flag is set even when UpdateLaser returns early, so a shot that meets nothing is still
    // spent. Tracking stops from this time on, and the state then waits out its 3 seconds.
    if (mfTimer > kfShotTime && mucFired == 0) {
        gpAPILogic->SendMessage(mhLaser, nullptr, kMsgActivate, nullptr);
        UpdateLaser(true);
        mucFired = 1;
        return;
    }
    if (mfTimer < kfShotTime)
        UpdateTargeting();
}

void CompositeObjectHunterSewers::ExitShooting(uint32_t)
{
    // Sent on every exit, including one before the laser was activated.
    gpAPILogic->SendMessage(mhLaser, nullptr, kMsgDeActivate, nullptr);
}

// The beam runs from the eye to what it meets on the way to a point above
// the target.
void CompositeObjectHunterSewers::UpdateLaser(bool damage)
{
    if (!TargetAlive())
        return;
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 origin(0.0f, 0.0f, 0.0f);
    const uint32_t eye = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kEyeBone);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, eye, nullptr, &up, &at, &origin);
    const BXVector3 end = PositionOf(mhTarget) + BXVector3(0.0f, kfBeamRaise, 0.0f);

    PSRayIntersectionIn ray;
    ray.start = origin;
    // The vector spans the whole distance, not a unit direction: from an eye at (0, 2, 0) to a
    // target at (1, 0, 4), raised to (1, 1, 4), it is (1, -1, 4).
    ray.rayVector = end - BXVector3(origin);
    ray.radius = 0.0f;
    ray.flags = kRayFlags;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    ray.ignoredObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    ray.requester = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut result;
    const unsigned int met = gpAPIPhysic->RayIntersect(ray, result);
    // With nothing met there is no end point, so the beam bones stay where they were.
    if (met == PSRayIntersectionOut::kResultNone)
        return;
    gpAPI3dObj->BoneSetWorldPos(mhLaser, nullptr, gpAPI3dObj->FindBoneIndexFromCRC(mhLaser, nullptr, kBeamStartBone),
                                &up, &at, &origin);
    gpAPI3dObj->BoneSetWorldPos(mhLaser, nullptr, gpAPI3dObj->FindBoneIndexFromCRC(mhLaser, nullptr, kBeamEndBone), &up,
                                &at, &result.point);
    // Meeting the environment still places the beam but deals no damage.
    if (damage && met == PSRayIntersectionOut::kResultObject)
        HitObject(result.object);
}

// Only enemies that are not immune take the shot.
void CompositeObjectHunterSewers::HitObject(GameObjHandle object) const
{
    uint8_t enemy = 0;
    gpAPILogic->SendMessage(object, nullptr, kMsgAskEnemy, &enemy);
    if (enemy == 0)
        return;
    // Silence counts differently for the two questions: an object that does not answer the first
    // is spared, one that does not answer this one is hit.
    uint32_t immune = 0;
    gpAPILogic->SendMessage(object, nullptr, kMsgAskImmune, &immune);
    if (immune != 0)
        return;
    HitData hit;
    // The field holds an offset counted from itself, with 0 for none: a value of 40 puts the
    // settings at byte 12 + 40 = 52 of the record.
    const uint16_t offset = mpArgs != nullptr ? mpArgs->ReadField<uint16_t>(kArgHitDamage, 0) : 0;
    const auto* settings = reinterpret_cast<const ParamDescBlocks::HitDamageArgs*>(
        reinterpret_cast<const uint8_t*>(mpArgs) + kArgHitDamage + offset);
    // The header must lie inside the record before muiSize can be read, and only then can the full
    // size be checked. If either fails, the hit is posted without these settings.
    if (offset != 0 && mpArgs->Contains(settings, BaseArgs::kHeaderSize) &&
        mpArgs->Contains(settings, settings->muiSize)) {
        HitDamageData damage;
        damage.FillFrom(*settings);
        damage.CopyTo(hit);
    }
    // Filled in after the copy so that these values stand whatever the settings wrote.
    hit.code = 0;
    hit.flags = kHitFlags;
    hit.attacker = PlayerData::smPlayerInfo.mhHero;
    hit.source = kNoGameObjHandle;
    hit.origin = PositionOf(kSelf);
    hit.direction = BXVector3();
    HitData::PostHit(object, hit);
}
