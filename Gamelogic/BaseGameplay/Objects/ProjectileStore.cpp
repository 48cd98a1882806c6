/*
 * Runs a pool of projectile copies through free, flying and ending, with each entry's own state
 * deciding what a frame does to it. PostInit fills the pool with object copies; a launch message
 * then claims an entry and makes sure the single update state is running. That update ages, tests
 * and moves the busy entries and leaves the state once none is left. An impact or an expired
 * lifetime goes through StartEnding, and the next update hands the entry to Free, which runs the
 * end actions. Settings come from the argument record by byte offset.
 */
#include "Gamelogic/BaseGameplay/Objects/ProjectileStore.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateProjectileStore(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ProjectileStore>(args, first, second);
}

// The fallback is returned when there is no record at all and is also handed on to ReadField, so
// callers read settings without a null check of their own.
template <class T>
T ProjectileStore::Arg(size_t offset, T fallback) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<T>(offset, fallback) : fallback;
}

ProjectileStore::ProjectileStore(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The state is only registered here; the first launch enters it, so a store that has fired
    // nothing runs no projectile update.
    SetStateFn(STATE_UPD_PROJECTILES, static_cast<StepFn>(&ProjectileStore::UpdateUpdProjectiles), nullptr, nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    uint32_t count = Arg<uint32_t>(kArgProjectileCount, 0);
    if (count > kMaxProjectiles)
        count = kMaxProjectiles;
    // With a count of zero mpPool stays null, and the loops over muiCount then never touch it.
    if (count != 0)
        mpPool = new Projectile[count];
    muiCapacity = count;
    muiCount = count;
    BU_ASSERT(muiCount <= muiCapacity && muiCapacity <= kMaxProjectiles, "the pool within its capacity");
}

ProjectileStore::~ProjectileStore()
{
    // The pool holds the handles of the copies, so the copies are killed before the array goes.
    // Entries that never got a copy are skipped.
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mpPool[i].mhObject != kNoGameObjHandle)
            GLAPIGameObj::Kill(mpPool[i].mhObject, nullptr);
    }
    delete[] mpPool;
    mpPool = nullptr;
}

// Enable and pause are set as opposites on each trail. The camera mask changes with them, so this
// is also the switch that shows or hides the object itself, even when it has no trails.
void ProjectileStore::SetTrails(GameObjHandle object, bool on) const
{
    if (gpAPI3dObj == nullptr || object == kNoGameObjHandle)
        return;
    const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(object, nullptr);
    for (uint32_t trail = 0; trail < trails; ++trail) {
        gpAPI3dObj->MotionTrailSetEnable(object, nullptr, on, trail);
        gpAPI3dObj->MotionTrailSetPause(object, nullptr, !on, trail);
    }
    gpAPI3dObj->SetRenderCamMask(object, nullptr, on ? kFlightRenderCams : kNoRenderCams);
}

// The pooled copies are made once; without a template the entries keep no
// object and launches still cycle them.
void ProjectileStore::PostInit()
{
    BaseLogic::PostInit();
    if (gpAPIGameObj == nullptr)
        return;
    const GameObjHandle source =
        gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, Arg<uint32_t>(kArgProjectileTemplate, TriggerHelper::kNoName));
    if (source == kNoGameObjHandle)
        return;
    // Each copy starts hidden and inactive. It becomes active through kMsgActivate or a launch,
    // and visible only through a launch.
    for (uint32_t i = 0; i < muiCount; ++i) {
        const GameObjHandle copy = gpAPIGameObj->Copy(source, nullptr, nullptr, kCopyFlags);
        mpPool[i].mhObject = copy;
        SetTrails(copy, false);
        GLAPIGameObj::Activate(copy, nullptr, 0);
    }
    // The bone is looked up by name once and kept as an index, because HeroPoint needs it in each
    // update. A result of kNoBone makes HeroPoint use the hero's own position.
    if (gpAPI3dObj != nullptr)
        muiHeroBone = gpAPI3dObj->FindBoneIndexFromCRC(PlayerData::smPlayerInfo.mhHero, nullptr,
                                                       Arg<uint32_t>(kArgHeroTargetBone, GLAPI3dObj::kNoBone));
    // The copies were just switched off, so a store that is already active posts itself the
    // activate message to bring them in line with its own state.
    if (GLAPIGameObj::IsActive(kSelf, nullptr) && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t ProjectileStore::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLaunchProjectile:
        if (data == nullptr)
            return 1;
        // Launches are served on the main thread only.
        if (gpAPILogic != nullptr && !gpAPILogic->IsRunningOnMainThread()) {
            // Posted to the store itself, so the launch comes back through this same case. The
            // size given is that of the matrix, sixteen floats of four bytes, and has to follow
            // any change of the payload type.
            gpAPILogic->PostMessage(kSelf, nullptr, id, data, kLaunchPayloadSize, ENGINE_STATE_CURRENT_PHASE);
            return 1;
        }
        Launch(*static_cast<const BXMatrix4*>(data));
        return 1;
    // Activating and deactivating act on the objects alone; the entries keep their muiState and
    // age.
    case kMsgActivate:
        for (uint32_t i = 0; i < muiCount; ++i) {
            SetTrails(mpPool[i].mhObject, false);
            GLAPIGameObj::Activate(mpPool[i].mhObject, nullptr, GLAPIGameObj::kActivateOn);
        }
        return 1;
    case kMsgDeActivate:
        for (uint32_t i = 0; i < muiCount; ++i)
            GLAPIGameObj::Activate(mpPool[i].mhObject, nullptr, 0);
        return 1;
    case kMsgGetSpeed: {
        // Returning 0 tells the sender that nothing was written. Otherwise the float is copied
        // byte by byte, so the buffer needs four bytes but no particular type or alignment.
        if (data == nullptr)
            return 0;
        const float speed = Arg<float>(kArgSpeed, 0.0f);
        std::memcpy(data, &speed, sizeof(speed));
        return 1;
    }
    case kMsgHeroHitsEnabled:
        // A message without data means on; with data, a first byte of zero turns hero hits off.
        mbHeroHitsEnabled = data == nullptr || *static_cast<const uint8_t*>(data) != 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// The projectile, not the store, goes into the context, so the list at this offset is run for that
// one object.
void ProjectileStore::Fire(size_t offset, GameObjHandle object) const
{
    ActionContext context(object, 0);
    TriggerHelper::Fire(GetArgs(), offset, &context);
}

void ProjectileStore::Launch(const BXMatrix4& matrix)
{
    BU_ASSERT(muiCount == 0 || mpPool != nullptr, "a pool with entries is allocated");
    Projectile* entry = nullptr;
    // An entry that is still ending does not count as free; it can be taken again only after an
    // update has passed it to Free.
    for (uint32_t i = 0; i < muiCount && entry == nullptr; ++i) {
        if (mpPool[i].muiState == ENTRY_FREE)
            entry = &mpPool[i];
    }
    if (entry == nullptr)
        return;
    entry->muiState = ENTRY_FLYING;
    entry->mfAge = 0.0f;
    entry->mfSpeed = Arg<float>(kArgSpeed, 0.0f);
    // Rows 1, 2 and 3 serve as up axis, flight direction and position. The direction is stored as
    // it comes, and the hero test projects onto it as a unit vector, so the sender must supply a
    // row 2 of length one.
    entry->mDirection = matrix.GetRow(2);
    const BXVector3 up = matrix.GetRow(1);
    const BXVector3 position = matrix.GetRow(3);
    const BUVector3 upAxis(up.x, up.y, up.z);
    const BUVector3 front(entry->mDirection.x, entry->mDirection.y, entry->mDirection.z);
    const BUVector3 at(position.x, position.y, position.z);
    // Placed before it is shown, so the projectile is not drawn where its previous flight ended.
    if (entry->mhObject != kNoGameObjHandle) {
        GLAPIGameObj::SetPos(entry->mhObject, nullptr, &upAxis, &front, &at);
        SetTrails(entry->mhObject, true);
        GLAPIGameObj::Activate(entry->mhObject, nullptr, GLAPIGameObj::kActivateOn);
    }
    // The launch actions run even for an entry without an object; the context then carries
    // kNoGameObjHandle.
    Fire(kArgOnLaunchActions, entry->mhObject);
    // Also keeps a store that was about to leave its state this frame.
    const bool running =
        GetCurrentState(kExecutingSlot) == STATE_UPD_PROJECTILES && GetNextState(kExecutingSlot) == kNoState;
    if (!running)
        SetNextState(STATE_UPD_PROJECTILES, kExecutingSlot);
}

// Hidden at once; freed in the next update.
void ProjectileStore::StartEnding(Projectile& entry) const
{
    // The object stays active and where it is until Free runs; only its trails and camera mask
    // change here.
    entry.muiState = ENTRY_ENDING;
    entry.mfAge = 0.0f;
    SetTrails(entry.mhObject, false);
}

// What the end actions attached to the projectile goes with it.
void ProjectileStore::Free(Projectile& entry) const
{
    entry.muiState = ENTRY_FREE;
    if (entry.mhObject == kNoGameObjHandle) {
        Fire(kArgOnEndActions, entry.mhObject);
        return;
    }
    // The object is switched off first, then the end actions run, and the children are removed
    // last. Clearing the children earlier would leave behind what the actions attach.
    GLAPIGameObj::Activate(entry.mhObject, nullptr, 0);
    Fire(kArgOnEndActions, entry.mhObject);
    GameObjHandle child = GLAPIGameObj::GetChild(entry.mhObject, nullptr);
    while (child != kNoGameObjHandle) {
        // The next sibling is fetched before the kill, since the link is read from the child that
        // is about to go.
        const GameObjHandle next = GLAPIGameObj::GetSibling(child, nullptr);
        GLAPIGameObj::KillWithChildren(child, nullptr);
        child = next;
    }
}

// Gives the world position of the target bone, or the hero object's position when there is no bone
// index or no 3D object interface.
BXVector3 ProjectileStore::HeroPoint() const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    BUVector3 point(0.0f, 0.0f, 0.0f);
    if (muiHeroBone != GLAPI3dObj::kNoBone && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(hero, nullptr, muiHeroBone, nullptr, nullptr, nullptr, &point);
    else
        GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &point);
    return BXVector3(point.x, point.y, point.z);
}

// For each busy entry the order is age, pending end, lifetime, hero, world, move. The hero test
// comes before the ray, so a projectile that would meet both in one frame counts as a hero hit.
void ProjectileStore::UpdateUpdProjectiles(float dt)
{
    const BXVector3 heroPoint = HeroPoint();
    const float lifeTime = Arg<float>(kArgLifeTime, 0.0f);
    bool busy = false;
    for (uint32_t i = 0; i < muiCount; ++i) {
        Projectile& entry = mpPool[i];
        if (entry.muiState == ENTRY_FREE)
            continue;
        // Set even for an entry that is freed below, so the state is left one update after the
        // last entry became free.
        busy = true;
        entry.mfAge += dt;
        if (entry.muiState == ENTRY_ENDING) {
            Free(entry);
            continue;
        }
        BU_ASSERT(entry.muiState == ENTRY_FLYING, "pool entry in no known state");
        // Tested before the move: with a lifetime of 2.0 and steps of 0.5 an unobstructed
        // projectile moves three times and ends on the fourth update. A lifetime of 0 ends it on
        // its first.
        if (entry.mfAge >= lifeTime) {
            StartEnding(entry);
            continue;
        }
        const BXVector3 step = entry.mDirection * (entry.mfSpeed * dt);
        if (CheckHitHero(entry, heroPoint, dt)) {
            StartEnding(entry);
            continue;
        }
        // From where the hero test may have snapped it.
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(entry.mhObject, nullptr, nullptr, nullptr, nullptr, &position);
        const BXVector3 start(position.x, position.y, position.z);
        // The ray spans exactly the step about to be made, so the move below happens only when
        // nothing lies on it.
        if (CheckCollision(start, step, entry.mhObject)) {
            StartEnding(entry);
            continue;
        }
        const BUVector3 moved(start.x + step.x, start.y + step.y, start.z + step.z);
        GLAPIGameObj::SetPos(entry.mhObject, nullptr, nullptr, nullptr, &moved);
    }
    if (!busy)
        SetNextState(kFirstSpecialState, kExecutingSlot);
}

// The hero point within the hit radius of this frame's step. A projectile
// that passes the hero is snapped onto the closest point of its line.
bool ProjectileStore::CheckHitHero(Projectile& entry, const BXVector3& heroPoint, float dt) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(entry.mhObject, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 p(position.x, position.y, position.z);
    const float radius = Arg<float>(kArgHeroHitRadius, 0.0f);
    const BXVector3 r = heroPoint - p;
    // Distance along the flight line to the point nearest the hero, negative once he is behind. At
    // speed 20 and dt 0.05 the step is 1.0, so with a radius of 0.5 values from -0.5 to 1.0 pass.
    const float t = r * entry.mDirection;
    if (t > entry.mfSpeed * dt || t < -radius)
        return false;
    // What remains of the offset is the sideways miss, compared squared to save a root. Flying
    // along z with the hero at (0.3, 0, 0.8) gives t = 0.8 and a miss of 0.3; 0.09 is within 0.25,
    // so it hits.
    const BXVector3 off = r - entry.mDirection * t;
    if (off * off > radius * radius)
        return false;
    const BXVector3 snapped = p + entry.mDirection * t;
    const BUVector3 at(snapped.x, snapped.y, snapped.z);
    GLAPIGameObj::SetPos(entry.mhObject, nullptr, nullptr, nullptr, &at);
    // With hits turned off the snap above has still happened, but false lets the flight go on to
    // the ray test.
    if (!mbHeroHitsEnabled)
        return false;
    Fire(kArgOnHeroHitActions, entry.mhObject);
    HitData record;
    const BaseArgs* args = GetArgs();
    // The link is resolved relative to the record it sits in, so it is read in place and only when
    // the record reaches that far. Without damage data the hit is still posted, with the defaults
    // of HitData.
    if (args != nullptr && args->Covers(kArgHitDamage, sizeof(uint16_t))) {
        const auto* link = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
            reinterpret_cast<const uint8_t*>(args) + kArgHitDamage);
        const ParamDescBlocks::HitDamageArgs* damage = link->Get(*args);
        if (damage != nullptr) {
            HitDamageData filled;
            filled.FillFrom(*damage);
            filled.CopyTo(record);
        }
    }
    // Filled in after CopyTo, so these values win over anything the damage data put into the
    // record.
    record.attacker = entry.mhObject;
    record.source = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The offset to the hero with its part along the flight line reversed: for (0.3, 0, 0.8) and
    // flight along z this is (0.3, 0, -0.8).
    record.direction = heroPoint - (p + entry.mDirection * (2.0f * t));
    record.flags |= HitData::kFlagDirectionValid;
    HitData::PostHit(PlayerData::smPlayerInfo.mhHero, record);
    return true;
}

// Projects the offset from the camera onto the camera's own axes, so the box turns with the view.
bool ProjectileStore::IsFarFromCamera(GameObjHandle object) const
{
    const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), front(0.0f, 0.0f, 1.0f), eye(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(camera, nullptr, &right, &up, &front, &eye);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 d(position.x - eye.x, position.y - eye.y, position.z - eye.z);
    const float ahead = d * BXVector3(front.x, front.y, front.z);
    const float side = d * BXVector3(right.x, right.y, right.z);
    const float height = d * BXVector3(up.x, up.y, up.z);
    // A point 150 ahead and 120 to the side is far, because one exceeded limit is enough; 150
    // ahead and 90 to the side is not.
    return ahead < kfBehindCamera || ahead > kfAheadOfCamera || side > kfBesideCamera || side < -kfBesideCamera ||
           height > kfBesideCamera || height < -kfBesideCamera;
}

// One ray along this frame's step; what it meets decides the actions.
bool ProjectileStore::CheckCollision(const BXVector3& position, const BXVector3& step, GameObjHandle object) const
{
    // Without the physics interface no world hit is reported, and a projectile ends by lifetime or
    // hero hit only.
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn in;
    in.start = BUVector3(position.x, position.y, position.z);
    in.rayVector = BUVector3(step.x, step.y, step.z);
    in.radius = 0.0f;
    in.flags = PSRayIntersectionIn::kFlagFirstContact;
    in.objectMask = kRayObjectMask;
    in.environmentMask = kRayEnvironmentMask;
    // The ray starts at the projectile's own position, so its own object has to be left out.
    in.ignoredObject = object;
    PSRayIntersectionOut out;
    gpAPIPhysic->RayIntersect(in, out);
    if (out.result == PSRayIntersectionOut::kResultNone)
        return false;
    // Only placement and impact actions are skipped; the entry still ends, and Free runs its end
    // actions.
    if (IsFarFromCamera(object))
        return true;
    uint32_t surface = 0;
    if (out.result == PSRayIntersectionOut::kResultEnvironment) {
        PSColMaterialParams material{};
        if (out.materialIndex >= 0)
            gpAPIPhysic->ColMaterialGetParams(out.environment, static_cast<unsigned>(out.materialIndex), material);
        surface = material.surface;
        // A surface kind outside the known range ends the projectile without any impact actions.
        if (surface >= kSurfaceKindCount)
            return true;
    }
    const BXVector3 normal(out.normal.x, out.normal.y, out.normal.z);
    // World up crossed with the normal gives a front lying in the surface: a wall normal of (1, 0,
    // 0) yields (0, 0, -1). On level ground the two are parallel and the product vanishes, hence
    // the fixed z axis.
    BXVector3 front = BXVector3(0.0f, 1.0f, 0.0f).Cross(normal);
    if (front.TryNormalize() <= kfTinyLength)
        front = BXVector3(0.0f, 0.0f, 1.0f);
    const BUVector3 upAxis(normal.x, normal.y, normal.z);
    const BUVector3 frontAxis(front.x, front.y, front.z);
    // Moved to the contact point and stood on the surface before any list fires, so the actions
    // find the object aligned with what it hit.
    GLAPIGameObj::SetPos(object, nullptr, &upAxis, &frontAxis, &out.point);
    if (out.result == PSRayIntersectionOut::kResultEnvironment) {
        // Kinds 1 and 8 have lists of their own whatever the slope. For the rest a normal tilted
        // 60 degrees from straight up has y = 0.5 and still counts as floor; ceilings, with a
        // negative y, take the wall list.
        if (surface == kSurfaceKind1)
            Fire(kArgOnSurface1Actions, object);
        else if (surface == kSurfaceKind8)
            Fire(kArgOnSurface8Actions, object);
        else
            Fire(normal.y >= kfFloorMinUp ? kArgOnFloorActions : kArgOnWallActions, object);
        return true;
    }
    // Objects are told apart by group: 39 has its own list, 23 gets none, and others share the
    // general one. The projectile ends in each case.
    const uint32_t group = GLAPIGameObj::GetGroupId(out.object, nullptr);
    if (group == kOwnListGroupId)
        Fire(kArgOnGroup39ObjectActions, object);
    else if (group != kSilentGroupId)
        Fire(kArgOnObjectActions, object);
    return true;
}
