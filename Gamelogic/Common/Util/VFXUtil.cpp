/*
 * Turns effect action records into placements and spawns copies of template objects there.
 * VFXUtilPlace hands a spawn record's position to FindObjectPosition, the
 * FindSpawnObjectParamsFromArgs overloads add the template, package and distance limit, and
 * SpawnObject makes the live copy from the filled parameters. FindParentedObjInstances works the
 * other way round and collects the copies of a template that already hang on a parent. Random
 * orientation and random template choice draw from the shared MathUtil::smRandGen, so adding or
 * reordering draws changes later results.
 */
#include "Gamelogic/Common/Util/VFXUtil.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

using ParamDescBlocks::FXPositionArgs;
using ParamDescBlocks::FXPossibleObjectArgs;
using ParamDescBlocks::FXSpawnObjActionArgs;
using ParamDescBlocks::FXSpawnRandomObjActionArgs;

namespace {

// Turns the pair of rows (a, b) of the frame by the angle in degrees:
// a' = c a - s b, b' = s a + c b.
void VFXUtilTurn(BXMatrix3& m, int a, int b, float degrees)
{
    // A zero angle leaves the rows exactly as they were, with no rounding.
    if (degrees == 0.0f)
        return;
    const float radians = degrees * VFXUtil::kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Both rows are copied before either is written, because the second result needs the old first
    // row. At 90 degrees a becomes -b and b becomes the old a.
    const BXVector3 rowA = m.GetRow(a);
    const BXVector3 rowB = m.GetRow(b);
    m.SetRow(a, rowA * c - rowB * s);
    m.SetRow(b, rowA * s + rowB * c);
}

// The world frame of the object's bone, or of the object for kNoBone.
void VFXUtilFrame(GameObjHandle object, unsigned int bone, BXVector3* right, BXVector3* up, BXVector3* at,
                  BXVector3* pos)
{
    GOUtil::SafeBoneGetWorldPos(object, nullptr, bone, right, up, at, pos);
}

} // namespace

GameObjHandle VFXUtil::FindNamed(uint32_t name)
{
    // kNone means that no name was given, so it is never searched for.
    return name == kNone ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
}

BXVector3 VFXUtil::ReadVector(const BaseArgs& args, size_t offset)
{
    // The vector is three floats in a row; each component has its own fallback of 0.
    return BXVector3(args.ReadField<float>(offset, 0.0f), args.ReadField<float>(offset + sizeof(float), 0.0f),
                     args.ReadField<float>(offset + 2 * sizeof(float), 0.0f));
}

bool VFXUtil::EnvironmentRay(const BXVector3& start, const BXVector3& ray, GameObjHandle ignored,
                             PSRayIntersectionOut& hit)
{
    // Without physics this counts as a miss, and hit is left as the caller passed it.
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn query;
    query.start = start;
    // The ray vector carries the length as well as the direction, so callers scale it to the reach
    // they want.
    query.rayVector = ray;
    query.environmentMask = kRayEnvironmentMask;
    query.ignoredObject = ignored;
    return gpAPIPhysic->RayIntersect(query, hit) != 0;
}

BXVector3 VFXUtil::FindNormalOrientation(GameObjHandle object, const BXVector3& pos, const BXVector3& dir)
{
    PSRayIntersectionOut hit;
    // The ray starts kNormalProbeBack behind pos, so a surface right at pos is still crossed. The
    // object itself is ignored, or the probe could hit it instead of the surroundings.
    if (EnvironmentRay(pos - dir * kNormalProbeBack, dir * kNormalProbeLength, object, hit))
        return BXVector3(hit.normal);
    // On a miss the surface is taken to face the probe: a probe straight down, (0, -1, 0), yields
    // the up vector (0, 1, 0).
    return -dir;
}

bool VFXUtil::FindObjectPosition(const FXPositionArgs& args, GameObjHandle acting, BXVector3& pos, BXVector3& up,
                                 BXVector3& at, GameObjHandle& parent, unsigned int& bone)
{
    // Cleared first, so that the returns before the attached case report no parent.
    parent = kNoGameObjHandle;
    const uint32_t referenceName = args.ReadField<uint32_t>(FXPositionArgs::kReference, kNone);
    // Only a missing name falls back to the acting object. A name that is given but not found
    // fails the placement.
    const GameObjHandle reference = referenceName == kNone ? acting : FindNamed(referenceName);
    if (reference == kNoGameObjHandle)
        return false;
    bone = GLAPI3dObj::FindBoneIndexFromCRC(reference, nullptr, args.ReadField<uint32_t>(FXPositionArgs::kBone, kNone));
    const bool attach = args.ReadField<uint32_t>(FXPositionArgs::kAttach, 0) != 0;
    const uint32_t placement = args.ReadField<uint32_t>(FXPositionArgs::kPlacement, FXPositionArgs::PLACE_AT_REFERENCE);

    // The frame the offset and the extra rotations are taken in.
    BXMatrix3 frame = BXMatrix3::sIdentity;
    // An attached placement at the reference is relative to its parent, so it keeps the identity
    // frame and the caller's pos, up and at. Every other case starts from the reference's world
    // frame, and ground placement does so even when attach is set.
    if (!attach || placement == FXPositionArgs::PLACE_ON_GROUND) {
        VFXUtilFrame(reference, bone, nullptr, &up, &at, &pos);
        frame.FromAtAndWantedUp(at, up);
    }
    switch (args.ReadField<uint32_t>(FXPositionArgs::kOrientation, FXPositionArgs::ORIENT_KEEP)) {
    case FXPositionArgs::ORIENT_GROUND:
        // Probes straight down and takes the ground's normal as up, with the reference's at as the
        // wanted heading.
        frame.FromUpAndWantedAt(FindNormalOrientation(reference, pos, BXVector3(0.0f, -1.0f, 0.0f)), at);
        break;
    case FXPositionArgs::ORIENT_SURFACE_ALONG_AT:
        // The same, but the probe runs along the reference's at, which finds a wall or other
        // surface in front of it.
        frame.FromUpAndWantedAt(FindNormalOrientation(reference, pos, at), at);
        break;
    case FXPositionArgs::ORIENT_RANDOM: {
        // Roll is drawn first and yaw last.
        const float roll = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        const float pitch = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        const float yaw = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
        // Replaces the frame, so the reference's own orientation is dropped. The three draws are
        // taken even when the ranges are 0, which keeps the generator's sequence independent of
        // the record's values.
        frame.FromYawPitchRoll(yaw * args.ReadField<float>(FXPositionArgs::kRandomYaw, 0.0f) * kDegreesToRadians,
                               pitch * args.ReadField<float>(FXPositionArgs::kRandomPitch, 0.0f) * kDegreesToRadians,
                               roll * args.ReadField<float>(FXPositionArgs::kRandomRoll, 0.0f) * kDegreesToRadians);
        break;
    }
    case FXPositionArgs::ORIENT_WORLD_UP:
        frame.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
        break;
    default:
        break;
    }
    // The extra turns run about right, then up, then at, each on the rows the one before has left,
    // so their order matters.
    VFXUtilTurn(frame, BXMatrix3::kUpRow, BXMatrix3::kAtRow, args.ReadField<float>(FXPositionArgs::kRotateRight, 0.0f));
    // Turning the pair (right, at) by minus the angle equals turning (at, right) by the angle,
    // which gives this turn the same sense of rotation as the other two.
    VFXUtilTurn(frame, BXMatrix3::kRightRow, BXMatrix3::kAtRow,
                -args.ReadField<float>(FXPositionArgs::kRotateUp, 0.0f));
    VFXUtilTurn(frame, BXMatrix3::kRightRow, BXMatrix3::kUpRow, args.ReadField<float>(FXPositionArgs::kRotateAt, 0.0f));
    up = frame.GetUp();
    at = frame.GetAt();
    const BXVector3 o = ReadVector(args, FXPositionArgs::kOffset);
    // Taken after the turns, so the offset follows the final axes: (0, 0, 2) moves two units along
    // the turned at.
    const BXVector3 offset = frame.GetRight() * o.x + frame.GetUp() * o.y + frame.GetAt() * o.z;

    if (placement == FXPositionArgs::PLACE_ON_GROUND) {
        const float length = args.ReadField<float>(FXPositionArgs::kProbeLength, 0.0f);
        PSRayIntersectionOut hit;
        // Finding no ground within the probe length fails the whole placement, and nothing is
        // spawned. On a hit the offset is added to the hit point, not to the reference's position.
        if (!EnvironmentRay(pos, BXVector3(0.0f, -length, 0.0f), kNoGameObjHandle, hit))
            return false;
        pos = BXVector3(hit.point) + offset;
        return true;
    }
    // Placement values other than the two handled ones are refused.
    if (placement != FXPositionArgs::PLACE_AT_REFERENCE)
        return false;
    if (!attach) {
        pos = pos + offset;
        return true;
    }
    // The reference is the parent unless the record names another one.
    parent = reference;
    const uint32_t parentName = args.ReadField<uint32_t>(FXPositionArgs::kParent, kNone);
    const uint32_t parentBoneName = args.ReadField<uint32_t>(FXPositionArgs::kParentBone, kNone);
    if (parentName != kNone)
        parent = FindNamed(parentName);
    // Looked up on the final parent, so this has to come after the parent's name is resolved.
    if (parentBoneName != kNone)
        bone = GLAPI3dObj::FindBoneIndexFromCRC(parent, nullptr, parentBoneName);
    // With no other parent or bone named, the position is already relative to the reference, and
    // the offset alone is the answer.
    if (parentName == kNone && parentBoneName == kNone) {
        pos = offset;
        return true;
    }
    // The reference's place seen from the parent (or its bone).
    const unsigned int referenceBone =
        GLAPI3dObj::FindBoneIndexFromCRC(reference, nullptr, args.ReadField<uint32_t>(FXPositionArgs::kBone, kNone));
    // Uses referenceBone, since bone may by now hold an index on the parent.
    VFXUtilFrame(reference, referenceBone, nullptr, &up, &at, &pos);
    BXVector3 parentRight;
    BXVector3 parentUp;
    BXVector3 parentAt;
    BXVector3 parentPos;
    VFXUtilFrame(parent, bone, &parentRight, &parentUp, &parentAt, &parentPos);
    // The products of two vectors are dot products, which express the world difference along the
    // parent's axes. With parent right (0, 0, -1), up (0, 1, 0) and at (1, 0, 0), a difference of
    // (2, 1, 0) becomes (0, 1, 2). This holds only while the axes are perpendicular and of unit
    // length.
    const BXVector3 d = pos - parentPos;
    pos = BXVector3(d * parentRight, d * parentUp, d * parentAt) + offset;
    return true;
}

GameObjHandle VFXUtil::SpawnObject(GameObjHandle source, unsigned int package, const BXVector3* pos,
                                   const BXVector3* up, const BXVector3* at, GameObjHandle parent, unsigned int bone,
                                   bool keepPosOri, GameObjHandle spawner)
{
    // A template that is missing or already killed gives no copy, so callers must expect
    // kNoGameObjHandle.
    if (source == kNoGameObjHandle || GLAPIGameObj::IsKilled(source, nullptr))
        return kNoGameObjHandle;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return kNoGameObjHandle;
    // Package 0 means no choice was made, and the copy keeps the package it has.
    if (package != 0)
        GLAPIGameObj::SetPackage(copy, nullptr, package);
    // The place is set while the copy has no parent, and only then is it attached; the order
    // decides what pos is measured against.
    GLAPIGameObj::LeaveParent(copy, nullptr);
    GLAPIGameObj::SetPos(copy, nullptr, up, at, pos);
    if (parent != kNoGameObjHandle) {
        // With keepPosOri, pos is a world place that must survive the attaching. Without it, pos
        // is read as relative to the parent or its bone.
        if (keepPosOri)
            GOUtil::AddChildKeepPosOri(parent, nullptr, copy, nullptr, bone, nullptr, nullptr);
        else
            GOUtil::SafeAddChild(parent, nullptr, copy, nullptr, bone);
    }
    // Activated only once it is placed and attached, so that it does not become active at the
    // template's place.
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(copy, nullptr, kMsgActivate, nullptr);
        const SpawnedBy_MsgData spawnedBy{spawner, bone};
        // Tells the copy who spawned it and on which bone; the bone is passed on even when it is
        // kNoBone.
        gpAPILogic->PostMessage(copy, nullptr, kMsgSpawnedBy, &spawnedBy, sizeof(spawnedBy),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    return copy;
}

GameObjHandle VFXUtil::SpawnObject(const SpawnObjectParams& params, GameObjHandle caller)
{
    // A limit of 0 means no limit. Otherwise squares are compared, which saves a square root: a
    // limit of 50 tests against 2500, and a spot exactly at the limit still spawns.
    if (params.mfMaxDistance != 0.0f) {
        BXVector3 camera;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr,
                             nullptr, nullptr, &camera);
        if ((params.mPosition - camera).SquaredLength() > params.mfMaxDistance * params.mfMaxDistance)
            return kNoGameObjHandle;
    }
    // A spawner set in the parameters wins over the caller.
    const GameObjHandle spawner = params.mhSpawner != kNoGameObjHandle ? params.mhSpawner : caller;
    return SpawnObject(params.mhTemplate, params.muiPackage, &params.mPosition, &params.mUp, &params.mAt,
                       params.mhParent, params.muiBone, params.mbKeepPosOri != 0, spawner);
}

bool VFXUtil::IsInPermanentPackage(unsigned int package)
{
    const LevelUtil::PermanentPackages* list = LevelUtil::GetPermanentPackageList();
    // Without a list no package counts as permanent.
    if (list == nullptr)
        return false;
    const unsigned int count = list->maPackages.GetCount(*list);
    for (unsigned int i = 0; i < count; ++i) {
        if (list->maPackages.Get(i) == package)
            return true;
    }
    return false;
}

namespace {

// The placement of a spawn action's position record; false when the
// record is missing or the placement fails.
bool VFXUtilPlace(const BaseArgs& action, size_t offset, SpawnObjectParams& params, GameObjHandle acting, bool& keep)
{
    const auto& records = GLArgBlockArray<FXPositionArgs>::At(action, offset);
    // Only the first record of the array is used; an empty array gives null and fails the
    // placement.
    const FXPositionArgs* position = records.Get(action, 0, FXPositionArgs::kSize);
    if (position == nullptr)
        return false;
    // The placement starts from zero vectors.
    params.mPosition = BXVector3();
    params.mUp = BXVector3();
    params.mAt = BXVector3();
    unsigned int bone = VFXUtil::kNoBone;
    GameObjHandle parent = kNoGameObjHandle;
    // A failure can leave the vectors already overwritten, so callers must not spawn from params
    // after false.
    if (!VFXUtil::FindObjectPosition(*position, acting, params.mPosition, params.mUp, params.mAt, parent, bone))
        return false;
    params.mhParent = parent;
    params.muiBone = bone;
    // Without attach the position was worked out in the world and has to be kept when a parent is
    // joined; with attach it is already relative to the parent.
    keep = position->ReadField<uint32_t>(FXPositionArgs::kAttach, 0) == 0;
    return true;
}

} // namespace

bool VFXUtil::FindSpawnObjectParamsFromArgs(const FXSpawnObjActionArgs& args, SpawnObjectParams& params,
                                            GameObjHandle acting)
{
    bool keep = false;
    if (!VFXUtilPlace(args, FXSpawnObjActionArgs::kPosition, params, acting, keep))
        return false;
    const uint32_t name = args.ReadField<uint32_t>(FXSpawnObjActionArgs::kTemplate, kNone);
    if (name == kNone)
        return false;
    // A name that is not found still returns true here; SpawnObject then refuses the empty handle.
    params.mhTemplate = FindNamed(name);
    params.mfMaxDistance = args.ReadField<float>(FXSpawnObjActionArgs::kMaxDistance, 0.0f);
    params.mbKeepPosOri = keep ? 1 : 0;
    params.mhSpawner = acting;
    // A template kept for good spawns into the acting object's package, so
    // that the copy goes away with the level that made it.
    params.muiPackage = GLAPIGameObj::GetPackage(params.mhTemplate, nullptr);
    if (IsInPermanentPackage(params.muiPackage))
        params.muiPackage = GLAPIGameObj::GetPackage(acting, nullptr);
    return true;
}

bool VFXUtil::FindSpawnObjectParamsFromArgs(const FXSpawnRandomObjActionArgs& args, SpawnObjectParams& params,
                                            GameObjHandle acting)
{
    bool keep = false;
    if (!VFXUtilPlace(args, FXSpawnRandomObjActionArgs::kPosition, params, acting, keep))
        return false;
    // Chosen after the placement, so a random orientation takes its draws before the template
    // does.
    params.mhTemplate = SelectObjectToSpawn(
        args, GLArgBlockArray<FXPossibleObjectArgs>::At(args, FXSpawnRandomObjActionArgs::kObjects), acting);
    params.mfMaxDistance = args.ReadField<float>(FXSpawnRandomObjActionArgs::kMaxDistance, 0.0f);
    params.mbKeepPosOri = keep ? 1 : 0;
    params.mhSpawner = acting;
    // Copies of a random choice go into the acting object's package, whichever template was
    // picked.
    params.muiPackage = GLAPIGameObj::GetPackage(acting, nullptr);
    return true;
}

GameObjHandle VFXUtil::SelectObjectToSpawn(const BaseArgs& record, const GLArgBlockArray<FXPossibleObjectArgs>& objects,
                                           GameObjHandle)
{
    const unsigned int count = objects.GetCount(record, FXPossibleObjectArgs::kSize);
    float total = 0.0f;
    for (unsigned int i = 0; i < count; ++i)
        total += objects.Get(i)->ReadField<float>(FXPossibleObjectArgs::kWeight, 0.0f);
    // Scales the draw by the total weight, so the weights need not add up to 1. The draw is taken
    // even for an empty list.
    const float x = static_cast<float>(MathUtil::smRandGen.Rand()) * total * RandGen::DrawScale();
    float sum = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        const FXPossibleObjectArgs& entry = *objects.Get(i);
        sum += entry.ReadField<float>(FXPossibleObjectArgs::kWeight, 0.0f);
        // Picks the first entry whose running sum reaches x. With weights 1 and 3 and x at 2.5,
        // the sums are 1 and 4, so the second entry is chosen.
        if (sum >= x)
            return FindNamed(entry.ReadField<uint32_t>(FXPossibleObjectArgs::kTemplate, kNone));
    }
    return kNoGameObjHandle;
}

void VFXUtil::FindParentedObjInstances(ParentedInstances& out, GameObjHandle acting, uint32_t templateHash,
                                       uint32_t parentHash, uint32_t boneHash)
{
    const GameObjHandle source = FindNamed(templateHash);
    if (source == kNoGameObjHandle)
        return;
    // Without a parent name the acting object is searched; a name that is not found ends the
    // search with nothing added.
    const GameObjHandle parent = parentHash != kNone ? FindNamed(parentHash) : acting;
    if (parent == kNoGameObjHandle || GLAPIGameObj::IsKilled(parent, nullptr))
        return;
    const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(parent, nullptr, boneHash);
    // The bone narrows the search only when the parent is a 3D object and has that bone. Otherwise
    // matching children count wherever they are attached.
    const bool onBone = GLAPIGameObj::GetType(parent, nullptr) == GAMEOBJ_3DOBJ && bone != kNoBone;
    // Walks direct children only and stops once the list is full. The list is not cleared first,
    // so entries the caller left in it stay and take up room.
    for (GameObjHandle child = GLAPIGameObj::GetChild(parent, nullptr); child != kNoGameObjHandle && !out.IsFull();
         child = GLAPIGameObj::GetSibling(child, nullptr)) {
        // Copies are recognised by the object they were made from, so children of other templates
        // are passed over, as are killed ones.
        if (GLAPIGameObj::IsKilled(child, nullptr) || GLAPIGameObj::GetSourceGameObj(child, nullptr) != source)
            continue;
        if (onBone && GLAPIGameObj::GetParentBone(child, nullptr) != bone)
            continue;
        out.PushBack(child);
    }
    BU_ASSERT(out.GetCount() <= kMaxParentedInstances, "more parented instances than the list holds");
}
