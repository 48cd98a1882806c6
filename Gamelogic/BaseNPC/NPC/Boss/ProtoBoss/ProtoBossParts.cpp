// The prototype boss's destructible parts: the weak spots broken in phases
// 1 and 2 and the turbines broken in phase 4, and the animations it plays.
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Keeps one table of weak spots and one of turbines, and takes their parts from hidden or unarmed
// through active to destroyed. BuildParts must run first, since it fills both tables from the
// boss's arguments and sets the counts that bound every later loop. A part's state lives in two
// places that have to agree: mbDestroyed in its record and the number left in mKnowledge.
// Destroying a turbine also reaches into the robot, lowering its limits and numbing a leg. The
// animation helpers ignore absent objects and animations, so callers need not test for them.
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kAllCamerasMask = 0xF;
// Named objects rather than literals, because PostTurbine is given their address.
constexpr int32_t kTurbineDisarmed = -1;
constexpr int32_t kTurbineArmed = 4;
constexpr unsigned int kTurbineColPrimFlag = 0x40;
constexpr float kfPushSpeed = 40.0f;
constexpr float kfPushVertical = -10.0f;
// Weak spots 0 to 2 hurt the boss when broken; the last does not.
constexpr uint32_t kHurtingWeakspots = 3;
// Each armed turbine lets the body turn this much faster (radians a second).
constexpr float kfTurnPerTurbine = 0.2617994f;
constexpr float kfNoTurbineHeightFactor = 0.4f;
constexpr float kfDamagedTargetSpeedLimit = 20.0f;
constexpr float kfDamagedMaxLinearSpeed = 40.0f;
// Radians, 70 degrees.
constexpr float kfDamagedMaxAngularSpeed = 1.2217305f;
constexpr float kfNumbBlendSpeed = 10.0f;
constexpr float kfPlayStart = 0.0f;
constexpr float kfPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 3;

// An unset name gives the empty handle at once, without a search. FindObject below follows the
// same rule.
ResourceHandle FindResource(CMResourceTypes_e type, uint32_t name)
{
    return name == ProtoBoss::kNoName ? kNoResourceHandle : gpAPIResource->FindResourceFromCRC(type, name);
}

GameObjHandle FindObject(GameObjectTypes_e type, uint32_t name)
{
    return name == ProtoBoss::kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(type, name);
}

// A null value posts the message with size 0; otherwise the four bytes of the integer go with it.
// The callers here pass constants with static storage, so the pointer stays valid after they
// return.
void PostTurbine(GameObjHandle turbine, uint32_t id, const int32_t* value)
{
    gpAPILogic->PostMessage(turbine, nullptr, id, value, value != nullptr ? sizeof(*value) : 0,
                            ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

// Creates both tables from the arguments. Entries beyond kMaxWeakspots or kMaxTurbines are
// ignored.
void ProtoBoss::BuildParts()
{
    const BaseArgs& args = *GetArgs();
    const auto& weakspots = GLArgBlockArray<BaseArgs>::At(args, Args::kWeakspots);
    uint32_t count = weakspots.GetCount(args, WeakspotArgs::kSize);
    count = count < kMaxWeakspots ? count : kMaxWeakspots;
    mpWeakspots = AllocUtil::ConstructArray(AllocUtil::NewTable<ProtoBossPartInfo>(count, MEMALLOCTYPE_OBJECT), count);
    // Without a table the count becomes 0, so loops and index checks based on it never touch the
    // null pointer. The turbines below are handled the same way.
    muiWeakspotCount = mpWeakspots != nullptr ? count : 0;
    BU_ASSERT(muiWeakspotCount <= kMaxWeakspots, "weak spots within their capacity");
    // The records lie WeakspotArgs::kSize apart, so the same size has to be given to GetCount and
    // to Get.
    for (uint32_t i = 0; i < muiWeakspotCount; ++i)
        BuildWeakspot(*weakspots.Get(args, i, WeakspotArgs::kSize), mpWeakspots[i]);

    const auto& turbines = GLArgArray<uint32_t>::At(args, Args::kTurbines);
    count = turbines.GetCount(args);
    count = count < kMaxTurbines ? count : kMaxTurbines;
    mpTurbines = AllocUtil::ConstructArray(AllocUtil::NewTable<ProtoBossPartInfo>(count, MEMALLOCTYPE_OBJECT), count);
    muiTurbineCount = mpTurbines != nullptr ? count : 0;
    BU_ASSERT(muiTurbineCount <= kMaxTurbines, "turbines within their capacity");
    for (uint32_t i = 0; i < muiTurbineCount; ++i) {
        ProtoBossPartInfo& turbine = mpTurbines[i];
        turbine.mhObject = FindObject(GAMEOBJ_3DOBJ, turbines.Get(args, i, kNoName));
        // A turbine whose object isn't found keeps its slot, so table indexes still match the
        // order in the arguments.
        if (turbine.mhObject == kNoGameObjHandle)
            continue;
        gpAPI3dObj->SetCamVelocityMaskObj(turbine.mhObject, nullptr, true);
        const unsigned int primitives = gpAPIPhysic->ColPrimGetNb(turbine.mhObject, nullptr);
        for (unsigned int p = 0; p < primitives; ++p)
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(turbine.mhObject, nullptr, p, kTurbineColPrimFlag);
    }
}

void ProtoBoss::BuildWeakspot(const BaseArgs& entry, ProtoBossPartInfo& part)
{
    part.mhObject = FindObject(GAMEOBJ_3DOBJ, entry.ReadField<uint32_t>(WeakspotArgs::kObject, kNoName));
    part.mhAttached = FindObject(GAMEOBJ_ALL, entry.ReadField<uint32_t>(WeakspotArgs::kAttached, kNoName));
    part.mbDestroyed = 0;
    part.muiBrokenGeometry =
        FindResource(CM_RESOURCE_GEOMETRY, entry.ReadField<uint32_t>(WeakspotArgs::kBrokenGeometry, kNoName));
    part.muiAppearAnim =
        FindResource(CM_RESOURCE_ANIMATION_CUE, entry.ReadField<uint32_t>(WeakspotArgs::kAppearAnim, kNoName));
    part.muiOpenAnim =
        FindResource(CM_RESOURCE_ANIMATION_CUE, entry.ReadField<uint32_t>(WeakspotArgs::kOpenAnim, kNoName));
    part.muiCloseAnim =
        FindResource(CM_RESOURCE_ANIMATION_CUE, entry.ReadField<uint32_t>(WeakspotArgs::kCloseAnim, kNoName));
    // The material lookups need the object. Without one the record keeps its constructed material
    // values, and the other functions skip or ignore it.
    if (part.mhObject == kNoGameObjHandle)
        return;
    const uint32_t material = entry.ReadField<uint32_t>(WeakspotArgs::kMaterial, kNoName);
    part.muiMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(part.mhObject, nullptr, material);
    // Reads part.muiMaterial, so the material index has to be stored before the first call.
    const auto matAnim = [&](size_t field) {
        return gpAPI3dObj->FindMaterialAnimHandleFromCRC(part.mhObject, nullptr, part.muiMaterial,
                                                         entry.ReadField<uint32_t>(field, kNoName));
    };
    part.muiOpenMatAnim = matAnim(WeakspotArgs::kOpenMatAnim);
    part.muiFollowUpMatAnim = matAnim(WeakspotArgs::kFollowUpMatAnim);
    part.muiCloseMatAnim = matAnim(WeakspotArgs::kCloseMatAnim);
    gpAPI3dObj->SetCamVelocityMaskObj(part.mhObject, nullptr, true);
}

// Marks every spot as unbroken but leaves its object switched off; ActivateWeakspots is what turns
// it on.
void ProtoBoss::ShowWeakspotsOnActivate()
{
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        ProtoBossPartInfo& part = mpWeakspots[i];
        part.mbDestroyed = 0;
        if (part.mhObject == kNoGameObjHandle)
            continue;
        gpAPI3dObj->SetRenderCamMask(part.mhObject, nullptr, kAllCamerasMask);
        gpAPIGameObj->Activate(part.mhObject, nullptr, kActivateOff);
        if (part.mhAttached == kNoGameObjHandle)
            continue;
        const BUVector3 up = BXVector3::sUnitY;
        const BUVector3 at = BXVector3::sUnitZ;
        const BUVector3 origin = BXVector3::sZero;
        // DestroyWeakspot may have detached this object from its spot, so it is made a child again
        // and its pose reset to the origin with unit axes.
        gpAPIGameObj->AddChild(part.mhObject, nullptr, part.mhAttached, nullptr);
        gpAPIGameObj->SetPos(part.mhAttached, nullptr, &up, &at, &origin);
    }
}

// Switches the turbines on as scenery. They are marked destroyed and their bodies put outside the
// simulation, so GetNearestActiveTurbinePos passes over them until ActivateTurbines clears the
// mark.
void ProtoBoss::ShowTurbinesUnarmed()
{
    for (uint32_t i = 0; i < muiTurbineCount; ++i) {
        ProtoBossPartInfo& turbine = mpTurbines[i];
        turbine.mbDestroyed = 1;
        if (turbine.mhObject == kNoGameObjHandle)
            continue;
        gpAPIGameObj->Activate(turbine.mhObject, nullptr, GLAPIGameObj::kActivateOn);
        PostTurbine(turbine.mhObject, kMsgTurbineState, &kTurbineDisarmed);
        gpAPIPhysic->SetBodyActivationState(turbine.mhObject, nullptr, PSBody::kStateOutside);
    }
}

void ProtoBoss::ActivateWeakspots()
{
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        const ProtoBossPartInfo& part = mpWeakspots[i];
        // Spots that are already active are skipped, so a second call doesn't restart their appear
        // animation.
        if (part.mbDestroyed != 0 || part.mhObject == kNoGameObjHandle ||
            gpAPIGameObj->IsActive(part.mhObject, nullptr))
            continue;
        gpAPIGameObj->Activate(part.mhObject, nullptr, GLAPIGameObj::kActivateOn);
        PlayPartAnim(part.mhObject, part.muiAppearAnim, kCueWeakspotAppear, AnimCueParams::kLoop);
    }
}

// Broken spots stay as they are. A spot without an object still fires its actions, while the two
// play helpers drop the empty handle.
void ProtoBoss::OpenWeakspots()
{
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        const ProtoBossPartInfo& part = mpWeakspots[i];
        if (part.mbDestroyed != 0)
            continue;
        FireActions(Args::kWeakspotOpenActions, part.mhObject);
        PlayPartAnim(part.mhObject, part.muiOpenAnim, kCueWeakspotOpen, 0);
        PlayMaterialAnim(part.mhObject, part.muiMaterial, part.muiOpenMatAnim, 4);
    }
}

void ProtoBoss::CloseWeakspots()
{
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        const ProtoBossPartInfo& part = mpWeakspots[i];
        if (part.mbDestroyed != 0)
            continue;
        FireActions(Args::kWeakspotCloseActions, part.mhObject);
        // Uses the same cue as the opening animation; closing has none of its own.
        PlayPartAnim(part.mhObject, part.muiCloseAnim, kCueWeakspotOpen, 0);
        PlayMaterialAnim(part.mhObject, part.muiMaterial, part.muiCloseMatAnim, 0);
    }
}

// A weak spot outside the table or already broken is left alone: the count
// of those left must not drop twice for one spot.
void ProtoBoss::DestroyWeakspot(uint32_t index, bool push)
{
    if (index >= muiWeakspotCount || mpWeakspots[index].mbDestroyed != 0)
        return;
    ProtoBossPartInfo& part = mpWeakspots[index];
    // Marked before the actions fire, so a call that came back for the same spot would stop at the
    // check above.
    part.mbDestroyed = 1;
    FireActions(Args::kWeakspotDestroyedActions, part.mhObject);
    if (part.mhAttached != kNoGameObjHandle)
        gpAPIGameObj->Activate(part.mhAttached, nullptr, kActivateOff);
    PlayMaterialAnim(part.mhObject, part.muiMaterial, part.muiCloseMatAnim, 0);
    if (part.mhObject != kNoGameObjHandle) {
        // The geometry is swapped while the object is off. It is switched on again even when there
        // is no broken geometry to show.
        gpAPIGameObj->Activate(part.mhObject, nullptr, kActivateOff);
        if (part.muiBrokenGeometry != kNoResourceHandle)
            gpAPI3dObj->SetGeometry(part.mhObject, nullptr, part.muiBrokenGeometry);
        gpAPIGameObj->Activate(part.mhObject, nullptr, GLAPIGameObj::kActivateOn);
    }
    // The count is unsigned and would wrap to a huge number if it dropped below zero.
    if (mKnowledge.muiWeakspotsLeft > 0)
        --mKnowledge.muiWeakspotsLeft;
    // Without a push the spot is simply broken: the boss isn't moved, the attached object keeps
    // its parent and no hurt cry is requested.
    if (!push)
        return;
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(part.mhObject, nullptr, &axes[0], &axes[1], &axes[2], &position);
    BUVector3 centre;
    gpAPIPhysic->GetCenterOfMassWorld(kSelf, nullptr, centre);
    BXVector3 away = BXVector3(centre) - BXVector3(position);
    // Flattened before normalising, so the level speed is the full 40 whatever the height
    // difference. With the centre at (10, 30, 0) and the spot at (4, 25, 0), away becomes (1, 0,
    // 0) and the velocity (40, -10, 0), which replaces the body's present one.
    away.y = 0.0f;
    away.TryNormalize();
    const BUVector3 velocity = BXVector3(away.x * kfPushSpeed, kfPushVertical, away.z * kfPushSpeed);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    if (index >= kHurtingWeakspots)
        return;
    if (part.mhAttached != kNoGameObjHandle)
        gpAPIGameObj->LeaveParent(part.mhAttached, nullptr);
    mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
}

// Arms the turbines and undoes what ShowTurbinesUnarmed set: the destroyed mark is cleared and the
// bodies become active again.
void ProtoBoss::ActivateTurbines()
{
    mKnowledge.muiTurbinesLeft = muiTurbineCount;
    for (uint32_t i = 0; i < muiTurbineCount; ++i) {
        ProtoBossPartInfo& turbine = mpTurbines[i];
        turbine.mbDestroyed = 0;
        if (turbine.mhObject == kNoGameObjHandle)
            continue;
        PostTurbine(turbine.mhObject, kMsgTurbineArmed, nullptr);
        PostTurbine(turbine.mhObject, kMsgTurbineState, &kTurbineArmed);
        gpAPIPhysic->SetBodyActivationState(turbine.mhObject, nullptr, PSBody::kStateActive);
    }
}

// Has no effect outside phase 4 or for an index beyond the table.
void ProtoBoss::DestroyTurbine(uint32_t index)
{
    if (GetCurrentState(LAYER_PHASE) != STATE_PHASE4 || index >= muiTurbineCount)
        return;
    BU_ASSERT(mpTurbines != nullptr, "a counted turbine has its record");
    ProtoBossPartInfo& turbine = mpTurbines[index];
    turbine.mbDestroyed = 1;
    if (turbine.mhObject != kNoGameObjHandle) {
        gpAPIGameObj->Activate(turbine.mhObject, nullptr, kActivateOff);
        PostTurbine(turbine.mhObject, kMsgTurbineDestroyed, nullptr);
        PostTurbine(turbine.mhObject, kMsgTurbineState, &kTurbineDisarmed);
    }
    if (mKnowledge.muiTurbinesLeft > 0)
        --mKnowledge.muiTurbinesLeft;
    // Uses the count after the drop. With three turbines left the limit is about 0.785 radians a
    // second, or 45 degrees; with none left it is 0.
    mRobot.SetAngularSpeedLimit(static_cast<float>(mKnowledge.muiTurbinesLeft) * kfTurnPerTurbine);
    if (mKnowledge.muiTurbinesLeft == 0)
        mRobot.mfHeightFactor = kfNoTurbineHeightFactor;
    mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags | kRobotFlagStraight);
    // These limits don't depend on how many turbines are left; each loss sets the same values.
    mRobot.mfTargetSpeedLimit = kfDamagedTargetSpeedLimit;
    mRobot.mfMaxLinearSpeed = kfDamagedMaxLinearSpeed;
    mRobot.mfMaxAngularSpeed = kfDamagedMaxAngularSpeed;
    const uint32_t legs = LegMaskUnderTurbine(turbine.mhObject);
    if (legs != 0)
        mRobot.SetLegsMode(legs, PhysicRobotLeg::MODE_NUMB, kfNumbBlendSpeed);
}

// Returns a mask with one bit for the leg whose table entry names the turbine's parent bone, or 0
// when nothing matches, which the caller takes as no leg to numb.
uint32_t ProtoBoss::LegMaskUnderTurbine(GameObjHandle turbine) const
{
    static_assert(kLegCount <= 32, "a leg mask holds a bit per leg");
    if (turbine == kNoGameObjHandle)
        return 0;
    const uint32_t parentBone = gpAPIGameObj->GetParentBone(turbine, nullptr);
    if (parentBone == GLAPI3dObj::kNoBone)
        return 0;
    for (uint32_t leg = 0; leg < kLegCount; ++leg) {
        // The table holds bone names and the parent is an index, so each name is resolved before
        // comparing. A match on the third entry returns 1 << 2, which is 4.
        if (gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, skaTurbineParentBones[leg]) == parentBone)
            return 1u << leg;
    }
    return 0;
}

// Nearest is measured from the hero, not from the boss. When no turbine qualifies the result stays
// at infinity on all three axes, and callers have to expect that.
void ProtoBoss::GetNearestActiveTurbinePos(BXVector3& out) const
{
    const float infinity = std::numeric_limits<float>::infinity();
    out = BXVector3(infinity, infinity, infinity);
    if (mKnowledge.muiTurbinesLeft == 0)
        return;
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    float best = infinity;
    for (uint32_t i = 0; i < muiTurbineCount; ++i) {
        const ProtoBossPartInfo& turbine = mpTurbines[i];
        if (turbine.mbDestroyed != 0 || turbine.mhObject == kNoGameObjHandle)
            continue;
        BUVector3 axes[3];
        BUVector3 position;
        gpAPIGameObj->GetPos(turbine.mhObject, nullptr, &axes[0], &axes[1], &axes[2], &position);
        // Squared distances sort the same way as real ones, 9 before 16 as 3 before 4, and save
        // the square root. On a tie the lower index wins.
        const float distance = (BXVector3(position) - hero).SquaredLength();
        if (distance < best) {
            best = distance;
            out = position;
        }
    }
}

// The empty handle is refused first, because records whose object wasn't found hold that same
// value and would match it.
uint32_t ProtoBoss::FindWeakspot(GameObjHandle object) const
{
    if (object == kNoGameObjHandle)
        return kNoIndex;
    for (uint32_t i = 0; i < muiWeakspotCount; ++i) {
        if (mpWeakspots[i].mhObject == object)
            return i;
    }
    return kNoIndex;
}

// Looks at the handle alone, so a destroyed turbine is still found.
uint32_t ProtoBoss::FindTurbine(GameObjHandle object) const
{
    if (object == kNoGameObjHandle)
        return kNoIndex;
    for (uint32_t i = 0; i < muiTurbineCount; ++i) {
        if (mpTurbines[i].mhObject == object)
            return i;
    }
    return kNoIndex;
}

// --- Animations -----------------------------------------------------------------------------

void ProtoBoss::PlayBodyAnim(size_t field, uint32_t cue, uint32_t flags, uint8_t transition, float blend, float speed)
{
    // The field is an offset into the arguments where the animation's name is stored. If that name
    // is unset or can't be found, nothing new is played.
    const ResourceHandle resource =
        FindResource(CM_RESOURCE_ANIMATION_CUE, GetArgs()->ReadField<uint32_t>(field, kNoName));
    if (resource == kNoResourceHandle)
        return;
    AnimTreeHelper tree(AnimTreeHelper::kOwnTree, kSelf);
    tree.Play(cue, resource, flags, transition, blend, kfPlayStart, speed, kfPlayWeight, kPlayLastWord);
}

void ProtoBoss::PlayAimReturn(uint32_t flags)
{
    PlayBodyAnim(Args::kAimReturnAnim, kCueAim, flags, 1, 0.2f, 1.0f);
}

// Plays in the part's own animation tree, not the boss's, and starts without a blend.
void ProtoBoss::PlayPartAnim(GameObjHandle object, uint32_t resource, uint32_t cue, uint32_t flags)
{
    if (object == kNoGameObjHandle || resource == kNoResourceHandle)
        return;
    AnimTreeHelper tree(AnimTreeHelper::kOwnTree, object);
    tree.Play(cue, resource, flags, 0, 0.0f, kfPlayStart, 1.0f, kfPlayWeight, kPlayLastWord);
}

void ProtoBoss::PlayMaterialAnim(GameObjHandle object, uint32_t material, uint32_t anim, uint32_t flags)
{
    // Material animations have their own empty value, ProtoBossPartInfo::kNone, which is not the
    // one used for resources.
    if (object == kNoGameObjHandle || anim == ProtoBossPartInfo::kNone)
        return;
    gpAPI3dObj->MaterialAnimPlay(object, nullptr, material, anim, flags, kSelf, nullptr);
}
