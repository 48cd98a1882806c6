/*
 * Places textured decals on surfaces on request, then ages, fades and removes them. A create
 * message runs through DecalCalculation: a ray finds the surface type, PickTexture draws a texture
 * for it, GroupFor finds or claims the group of that texture, and the decal takes the group's next
 * slot. UpdateDecals then counts down each decal's life and ends it by a fade or once it is out of
 * view. Groups come from a fixed array and belong to one texture at a time, and muiLiveCount must
 * match the occupied slots, because a group is given back when it drops to zero.
 */
#include "Gamelogic/Common/FX/FXDecalManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

GameObjHandle FXDecalManager::smhFXDecalManager = kNoGameObjHandle;

namespace {

constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
// Surface types at or above this count as the default surface.
constexpr unsigned kSurfaceTypes = 16;
constexpr uint32_t kDefaultSurface = 0;
// The ray starts half the normal above the position and runs two normals down.
constexpr float kRayStartAlongNormal = 0.5f;
constexpr float kRayLengthAlongNormal = 2.0f;
// The ray query: first contact only, the static environment only.
constexpr uint32_t kRayEnvironment = 1;
// Lengths and dot products at or below this count as none.
constexpr float kEpsilon = 1e-6f;
// The engine group holds as many decals as the manager's group.
constexpr uint16_t kEngineGroupSize = FXDecalGroup::kSlots;
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);
const BXVector3 kFallbackAxis(0.0f, 0.0f, 1.0f);

// The shared generator's draw between two argument values.
float DrawDecalRange(float a, float b)
{
    return MathUtil::smRandGen.Randf(a, b);
}

// Unit length, or the fallback axis for a length at or below kEpsilon.
BXVector3 UnitOr(const BXVector3& v)
{
    const float length = v.Length();
    return length > kEpsilon ? v * (1.0f / length) : kFallbackAxis;
}

} // namespace

// Clears only the bookkeeping. An engine group must be destroyed beforehand, as its id is lost
// here.
void FXDecalGroup::Reset()
{
    mhTexture = kNoResourceHandle;
    muiEngineGroup = GLAPIGraphics::kNoDecal;
    muiLiveCount = 0;
    muiNext = 0;
    for (FXDecalData& decal : maDecals)
        decal.muiId = FXDecalData::kFree;
}

BaseObject* GLInstanciateFXDecalManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* manager = GLInstanciate<FXDecalManager>(args, first, second);
    // The first manager keeps the handle; a further one created while it is set does not replace
    // it.
    if (manager != nullptr && FXDecalManager::smhFXDecalManager == kNoGameObjHandle)
        FXDecalManager::smhFXDecalManager = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, FXDecalManager::kObjectName);
    return manager;
}

FXDecalManager::FXDecalManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    for (FXDecalGroup& group : maGroups)
        group.Reset();
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&FXDecalManager::UpdateDecals), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

// The decals go with the manager; a later level's manager takes the name.
FXDecalManager::~FXDecalManager()
{
    ClearAll();
    // Only the registered manager clears the handle, so destroying another one leaves the
    // registered one reachable.
    if (mhSelf != kNoGameObjHandle && smhFXDecalManager == mhSelf)
        smhFXDecalManager = kNoGameObjHandle;
}

void FXDecalManager::Init()
{
    BaseLogic::Init();
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    SetNextState(STATE_UPDATE, kExecutingSlot);
}

uint32_t FXDecalManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCreateDecal: {
        const auto* request = static_cast<const FXCreateDecal_MsgData*>(data);
        if (request == nullptr || request->mpArgs == nullptr || request->mpTransform == nullptr)
            return 0;
        // The caller's transform is modified, even when no decal results. The answer 1 means the
        // request was complete, not that a decal was made.
        DecalCalculation(request->mpArgs, request->mpTransform);
        return 1;
    }
    case kMsgClear:
        ClearAll();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

unsigned FXDecalManager::GetSurfaceEnv(BXMatrix4* transform)
{
    const BXVector3 normal = transform->GetRow(BUMatrix::kForwardRow);
    PSRayIntersectionIn ray;
    ray.start = transform->GetTranslation() + normal * kRayStartAlongNormal;
    // With a unit normal the ray starts 0.5 above the position and ends 1.5 below it. The forward
    // row is not normalised here, so its length scales both distances.
    ray.rayVector = normal * -kRayLengthAlongNormal;
    ray.flags = PSRayIntersectionIn::kFlagFirstContact;
    ray.environmentMask = kRayEnvironment;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    // No surface within reach ends the request in DecalCalculation.
    if (hit.result == PSRayIntersectionOut::kResultNone)
        return kNoSurface;
    PSColMaterialParams material{};
    gpAPIPhysic->ColMaterialGetParams(hit.environment, static_cast<unsigned int>(hit.materialIndex), material);
    return material.surface < kSurfaceTypes ? material.surface : kDefaultSurface;
}

namespace {

// The sets inside the record whose stride covers the fields read; none
// otherwise.
unsigned SurfaceCount(const FXDecalArgs& args)
{
    const unsigned count = args.maSurfaces.GetCount(args);
    // The stride comes from the first set, which may be read only once the count is known not to
    // be zero.
    return count != 0 && args.maSurfaces.Get(0)->muiSize >= sizeof(FXDecalSurfaceArgs) ? count : 0;
}

} // namespace

// The first set of the surface's type gives the texture, else the last
// default set. An empty or broken list ends the request rather than
// dividing by its count.
bool FXDecalManager::PickTexture(const FXDecalArgs& args, unsigned surface, uint32_t& hash)
{
    const FXDecalSurfaceArgs* chosen = nullptr;
    const FXDecalSurfaceArgs* fallback = nullptr;
    const unsigned sets = SurfaceCount(args);
    // Stops at the first match, while each default set passed replaces the fallback. With sets of
    // types 0, 3, 0, surface 3 takes the second set and surface 5 the third.
    for (unsigned i = 0; i < sets && chosen == nullptr; ++i) {
        const FXDecalSurfaceArgs* set = args.maSurfaces.Get(i);
        if (set->muiSurfaceType == kDefaultSurface)
            fallback = set;
        if (set->muiSurfaceType == surface)
            chosen = set;
    }
    if (chosen == nullptr)
        chosen = fallback;
    if (chosen == nullptr)
        return false;
    const unsigned count = chosen->maTextures.GetCount(args);
    if (count == 0)
        return false;
    // The remainder keeps the index inside the list: with 3 textures it is 0, 1 or 2. A drawn
    // entry equal to kNoTexture ends the request without a decal.
    hash = chosen->maTextures.Get(MathUtil::smRandGen.Rand() % count);
    return hash != kNoTexture;
}

FXDecalGroup* FXDecalManager::GroupFor(const FXDecalArgs& args, ResourceHandle texture)
{
    FXDecalGroup* free = nullptr;
    // The search goes through all groups before claiming a free one, since the texture's own group
    // may lie behind a gap. Claiming early would give one texture two groups.
    for (FXDecalGroup& group : maGroups) {
        if (group.mhTexture == texture)
            return &group;
        if (free == nullptr && group.mhTexture == kNoResourceHandle)
            free = &group;
    }
    // All groups belong to other textures, so the request is dropped.
    if (free == nullptr)
        return nullptr;
    free->mhTexture = texture;
    // The group parameters come from the request that claims the group; later requests with the
    // same texture reuse it and theirs are ignored.
    free->muiEngineGroup = gpAPIGraphics->DecalGroupCreate(texture, kEngineGroupSize, args.mfGroupParamA,
                                                           args.mfGroupParamB, args.muiGroupFlag != 0);
    return free;
}

void FXDecalManager::DecalCalculation(const FXDecalArgs* args, BXMatrix4* transform)
{
    const unsigned surface = GetSurfaceEnv(transform);
    if (surface == kNoSurface)
        return;
    uint32_t hash = kNoTexture;
    if (!PickTexture(*args, surface, hash))
        return;
    if (args->mfHeight == 0.0f)
        return;

    const BXVector3 normal = transform->GetRow(BUMatrix::kForwardRow);
    // For a floor at height 0 with an upward normal, mfHeight 2 and mfDepth 1 give a start at 2,
    // an end at -1 and a direction straight down.
    const BXVector3 start = transform->GetTranslation() + normal * args->mfHeight;
    const BXVector3 end = transform->GetTranslation() - normal * args->mfDepth;
    transform->SetTranslation(end);
    const BXVector3 direction = UnitOr(end - start);

    const BXVector3 side = direction ^ kWorldUp;
    // The double cross product gives an axis at right angles to the direction. It vanishes when
    // the direction is vertical, as on a floor, so the fixed axis stands in.
    BXVector3 up = side.Length() < kEpsilon ? kFallbackAxis : UnitOr(direction ^ side);
    // The angle is given in degrees. Turning around the direction itself keeps the axis at right
    // angles to it.
    up.Rotate(direction, DrawDecalRange(args->mfRotationMin, args->mfRotationMax) * skfDegToRad);
    transform->SetRow(BUMatrix::kUpRow, up);

    // Looked up before GroupFor, so a missing texture claims no group.
    const ResourceHandle texture = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, hash);
    if (texture == kNoResourceHandle)
        return;
    FXDecalGroup* group = GroupFor(*args, texture);
    if (group == nullptr || direction * up >= kEpsilon)
        return;

    // The slot next in turn is used even if others are free. In a full group it holds the oldest
    // decal.
    FXDecalData& slot = group->maDecals[group->muiNext];
    // The engine group picks its own slot: the decal this one replaces is
    // destroyed first, so no engine decal is left that nobody ages.
    if (slot.muiId != FXDecalData::kFree) {
        gpAPIGraphics->DecalInstanceDestroy(group->muiEngineGroup, slot.muiId);
        slot.muiId = FXDecalData::kFree;
        BU_ASSERT(group->muiLiveCount > 0, "an occupied decal slot in a group without decals");
        // The count is lowered here rather than through RemoveDecal, which would destroy the group
        // at zero just before the new decal needs it.
        --group->muiLiveCount;
    }
    const uint32_t id = gpAPIGraphics->DecalInstanceCreateWithUp(group->muiEngineGroup, start, end, up,
                                                                 DrawDecalRange(args->mfSizeMin, args->mfSizeMax));
    // On failure the slot stays free and muiNext does not move, so the next request tries the same
    // slot.
    if (id == GLAPIGraphics::kNoDecal)
        return;
    const float opacity = DrawDecalRange(args->mfOpacityMin, args->mfOpacityMax);
    gpAPIGraphics->DecalInstanceSetOpacity(group->muiEngineGroup, id, opacity);
    // A maximum life of zero marks the decal as permanent, and UpdateDecals skips it.
    const float life =
        args->mfLifeMax == 0.0f ? FXDecalData::kPermanent : DrawDecalRange(args->mfLifeMin, args->mfLifeMax);

    // The fade time is stored twice, as the time remaining and the full duration, so the fade
    // starts at full share.
    slot = {id,
            life,
            args->mfFadeDuration,
            args->mfFadeDuration,
            opacity,
            end,
            static_cast<uint8_t>(args->muiWaitUntilUnseen != 0)};
    ++group->muiLiveCount;
    BU_ASSERT(group->muiLiveCount <= FXDecalGroup::kSlots, "more live decals than slots");
    group->muiNext = (group->muiNext + 1) % FXDecalGroup::kSlots;
}

void FXDecalManager::UpdateDecals(float dt)
{
    const PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    for (FXDecalGroup& group : maGroups) {
        if (group.muiLiveCount == 0)
            continue;
        for (FXDecalData& decal : group.maDecals) {
            if (decal.muiId == FXDecalData::kFree || decal.mfLife == FXDecalData::kPermanent)
                continue;
            // The frame that uses up the life does nothing more; waiting or fading begins with the
            // next update.
            if (decal.mfLife > 0.0f) {
                decal.mfLife -= dt;
            } else if (decal.mucWaitUntilUnseen != 0) {
                // A decal that waits to be unseen is removed at once when out of view, without a
                // fade.
                if (!MathUtil::IsInFrustum(player.mhCameraHolder, player.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT],
                                           decal.mPosition))
                    RemoveDecal(group, decal);
            } else {
                decal.mfFadeRemaining -= dt;
                if (decal.mfFadeRemaining < 0.0f) {
                    RemoveDecal(group, decal);
                } else {
                    // With 0.5 of 2 seconds left and an opacity of 0.8, the share is 0.25 and the
                    // opacity set is 0.2. The test avoids dividing zero by zero when both the
                    // duration and dt are zero.
                    const float share =
                        decal.mfFadeDuration > 0.0f ? decal.mfFadeRemaining / decal.mfFadeDuration : 0.0f;
                    gpAPIGraphics->DecalInstanceSetOpacity(group.muiEngineGroup, decal.muiId, share * decal.mfOpacity);
                }
            }
            // RemoveDecal may just have destroyed and reset this group, so no slot is left to
            // visit.
            if (group.muiLiveCount == 0)
                break;
        }
    }
}

void FXDecalManager::RemoveDecal(FXDecalGroup& group, FXDecalData& decal)
{
    BU_ASSERT(group.muiLiveCount > 0 && decal.muiId != FXDecalData::kFree, "a decal removed twice");
    gpAPIGraphics->DecalInstanceDestroy(group.muiEngineGroup, decal.muiId);
    decal.muiId = FXDecalData::kFree;
    // The last decal takes its group with it, which frees the entry for another texture.
    if (--group.muiLiveCount == 0)
        DestroyGroup(group);
}

void FXDecalManager::DestroyGroup(FXDecalGroup& group)
{
    // Must come before Reset, which overwrites the engine group's id.
    gpAPIGraphics->DecalGroupDestroy(group.muiEngineGroup);
    group.Reset();
}

void FXDecalManager::ClearAll()
{
    for (FXDecalGroup& group : maGroups) {
        // Tests the texture rather than the live count, so a claimed group that holds no decal is
        // destroyed too.
        if (group.mhTexture != kNoResourceHandle)
            DestroyGroup(group);
    }
}
