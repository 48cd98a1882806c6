/*
 * Gives an enemy its sight. Vision blocks from the parameters become entries with copied cone
 * objects hung on a bone, and the current vision state decides which entries are active.
 * UpdateActive moves the aim point each frame and, at a fixed interval, tests the hero and the
 * registered detectables against each active vision's volume. A target inside is confirmed by a
 * requested ray whose answer arrives later through HandleRayResult, unless the vision needs no
 * ray. Sightings of the hero are kept as one bit per vision in muiSeenMask, and the first of them
 * wakes the enemy.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = ParamDescBlocks::VisionParamsArgs;
using ObjectArgs = ParamDescBlocks::VisionObjectArgs;

// Infinity compares equal to itself, which IsSet relies on; a NaN would make every unset point
// look set.
constexpr float kfUnset = std::numeric_limits<float>::infinity();
// Zero is also what U returns for an absent field, so a vision that names no target kind looks for
// the hero.
constexpr uint32_t kTargetHeroAndObjects = 0;
constexpr uint32_t kTargetRemoveObjects = 1;
// The game manager's spawn status while the hero can be seen.
constexpr uint8_t kSpawnStatusSeeing = 2;
// The hero's movement state when he moves fast.
constexpr uint8_t kHeroRunning = 3;
// Entries of the hero's bone table the sight tests take in turn.
constexpr uint32_t kHeroDetectionBones[EnemyDetection::kHeroBoneCount] = {2, 3, 4};
// A new aim point this close replaces the old one at once.
constexpr float kfAimSnapSq = 0.001f;
// Share of the remaining way per second: at 60 frames a second each frame covers about 8/60, or 13
// percent.
constexpr float kfAimBlendRate = 8.0f;
// Squared, so about 0.001 units.
constexpr float kfAimArrivedSq = 1.0000001e-6f;
// A lamp's spot this near the hero warns the alert manager.
constexpr float kfLampWarningSq = 36.0f;
constexpr float kfStretchRayLength = 100.0f;
// The first contact is enough, because the sight test asks whether the way is blocked and not by
// what.
constexpr uint32_t kSightRayFlags = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kAllMask = 0xFFFFFFFFu;
constexpr uint32_t kObjectTypeAny = GAMEOBJ_ALL;

float F(const BaseArgs& args, size_t offset)
{
    return args.ReadField<float>(offset, 0.0f);
}
uint32_t U(const BaseArgs& args, size_t offset, uint32_t fallback = 0)
{
    return args.ReadField<uint32_t>(offset, fallback);
}

// Reads in place without a bounds check; callers test Covers for the same offset first.
template <class T>
const T& At(const BaseArgs& args, size_t offset)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&args) + offset);
}

// Null when the block is too short to hold the list, which callers treat as a vision without cone
// objects.
const GLArgBlockArray<BaseArgs>* ObjectList(const BaseArgs& params)
{
    if (!params.Covers(Args::kVisionObjects, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    return &At<GLArgBlockArray<BaseArgs>>(params, Args::kVisionObjects);
}

void FireList(const BaseArgs& params, size_t offset)
{
    if (!params.Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    TriggerUtil::SendActions(params, At<GLArgBlockArray<GLActionArgs>>(params, offset), nullptr, TriggerDebugInfo{});
}

// A block without a state list is listed in no state, so its vision does not become active.
bool ListsState(const BaseArgs& params, Enums::VisionState_e state)
{
    if (!params.Covers(Args::kVisionStates, sizeof(GLArgArray<uint32_t>)))
        return false;
    const auto& states = At<GLArgArray<uint32_t>>(params, Args::kVisionStates);
    const unsigned count = states.GetCount(params);
    for (unsigned i = 0; i < count; ++i)
        if (states.Get(i) == state)
            return true;
    return false;
}

bool IsSet(const BXVector3& point)
{
    // Testing x is enough because the three components are set and cleared together.
    return point.x != kfUnset;
}

BXVector3 ReadVector(const BaseArgs& args, size_t offset)
{
    return BXVector3(F(args, offset), F(args, offset + 4), F(args, offset + 8));
}

void PostToSelf(uint32_t id, const void* data, uint32_t length, EngineStates_e phase)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, length, phase);
}

} // namespace

EnemyDetection::EnemyDetection()
    : BaseEnemyModule(1), mvAimPoint(kfUnset, kfUnset, kfUnset), mvAimTarget(kfUnset, kfUnset, kfUnset)
{
    mfCheckTimer = DrawCheckTimer();
    SetStateFn(kStateActive, static_cast<StepFn>(&EnemyDetection::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

EnemyDetection::~EnemyDetection()
{
    // The cone copies are objects of their own and would outlive this module; without the object
    // API there is nothing left to kill them with.
    if (gpAPIGameObj != nullptr)
        KillAllVisions();
}

BaseEnemy& EnemyDetection::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the detection runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// A random start within the interval spreads the costly sight checks of enemies created together
// over different frames.
float EnemyDetection::DrawCheckTimer()
{
    return MathUtil::smRandGen.Randf(0.0f, kfCheckInterval);
}

bool EnemyDetection::IsAimPointSet() const
{
    return IsSet(mvAimPoint);
}

// --- Building and switching the visions ---------------------------------------

void EnemyDetection::SetVisionParams(const GLArgArray<unsigned int>& ids, const BaseArgs& record)
{
    if (ManagerMessaging::ShouldPost(false))
        return;
    // This forgets the entries without killing their cone copies, so KillAllVisions has to run
    // first when there are any, as RedoVisionInitialization does.
    mVisions.Clear();
    const unsigned count = ids.GetCount(record);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t id = ids.Get(i);
        if (id == kNoName)
            continue;
        const BaseArgs* params = nullptr;
        ResourceHandle resource = kNoResourceHandle;
        // The first block that is missing or cannot be built ends the whole set-up: later ids are
        // not tried, while visions recorded before it stay.
        if (!EnemyParamsHelper::FindNamed(id, params, resource) || !BuildVision(*params))
            return;
    }
    // Applying the unchanged state switches on the new visions that list it.
    SetCurrentVisionState(meCurrentVisionState);
}

void EnemyDetection::SetVisionParamsFromOwner()
{
    const BaseArgs* block = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    if (block == nullptr || !block->Covers(kParamVisionList, sizeof(GLArgArray<unsigned int>)))
        return;
    SetVisionParams(At<GLArgArray<unsigned int>>(*block, kParamVisionList), *block);
}

// Copies each listed object, hangs the copy on the carrier's bone and records the vision. A source
// that cannot be found or copied is passed over, but a missing carrier or a full list rejects the
// vision.
bool EnemyDetection::BuildVision(const BaseArgs& params)
{
    const GLArgBlockArray<BaseArgs>* objects = ObjectList(params);
    const unsigned count = objects != nullptr ? objects->GetCount(params) : 0u;
    if (count > kMaxVisionObjects)
        return false;

    VisionEntry entry;
    // The entry keeps a pointer into the parameter block, so the block must stay loaded as long as
    // the vision is recorded.
    entry.mpParams = &params;
    // Copies made for a vision that is not recorded are killed at once, so
    // that no cone object is left behind that nothing can find again.
    auto drop = [&entry]() {
        for (GameObjHandle copy : entry.mObjects)
            GLAPIGameObj::KillWithChildren(copy, nullptr);
        return false;
    };
    const bool held = U(params, Args::kAttachToHeldObject) != 0;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& object = *objects->Get(i);
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kObjectTypeAny),
                                                                      U(object, ObjectArgs::kObjectCRC, kNoName));
        const GameObjHandle copy = source != kNoGameObjHandle
                                       ? GLAPIGameObj::Copy(source, nullptr, nullptr, GLAPIGameObj::kCopyChildren)
                                       : kNoGameObjHandle;
        if (copy != kNoGameObjHandle)
            entry.mObjects.PushBack(copy);
        const GameObjHandle carrier = held ? mhHeldObject : Enemy().mhSelf;
        const uint8_t bone = held ? muiHeldVisionBone : muiVisionBone;
        // Tested inside the loop, so a vision without objects is recorded even while its carrier
        // is missing; CarrierOf tests again before each use.
        if (bone == kNoBone || carrier == kNoGameObjHandle)
            return drop();
        if (copy == kNoGameObjHandle)
            continue;
        GOUtil::SafeAddChild(carrier, nullptr, copy, nullptr, bone);
        BXVector3 right, up, at, origin;
        GLAPI3dObj::BoneGetWorldPos(carrier, nullptr, bone, &right, &up, &at, &origin);
        const BXVector3 offset = ReadVector(object, ObjectArgs::kLocalOffset);
        // The offset is given in the bone's axes. With the bone at (10, 0, 0), its axes along the
        // world's and an offset of (0, 0, 2), the copy goes to (10, 0, 2).
        const BXVector3 position = origin + right * offset.x + up * offset.y + at * offset.z;
        GLAPIGameObj::SetPos(copy, nullptr, nullptr, nullptr, &position);
    }
    // The copies already exist by now, so a full list has to go through drop as well.
    if (mVisions.GetCount() >= kMaxVisions)
        return drop();
    mVisions.PushBack(entry);
    return true;
}

// Switches a vision's cone objects without touching mbIsActive or firing actions; those belong to
// the callers.
void EnemyDetection::SwitchObjects(const VisionEntry& vision, bool on)
{
    const unsigned int mode = on ? GLAPIGameObj::kActivateOn : 0u;
    const uint32_t message = on ? kMsgObjectActivate : kMsgObjectDeactivate;
    for (GameObjHandle object : vision.mObjects) {
        if (GLAPIGameObj::IsKilled(object, nullptr))
            continue;
        // Visits the object, then its first child, then that child's siblings. Deeper levels are
        // not visited.
        for (GameObjHandle at = object; at != kNoGameObjHandle;
             at = at == object ? GLAPIGameObj::GetChild(object, nullptr) : GLAPIGameObj::GetSibling(at, nullptr)) {
            GLAPIGameObj::Activate(at, nullptr, mode);
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(at, nullptr, message, nullptr);
        }
    }
}

// Actions and switching happen on a change only, so setting the same state twice is harmless: a
// vision that is listed and already active is left alone.
void EnemyDetection::SetCurrentVisionState(Enums::VisionState_e state)
{
    meCurrentVisionState = state;
    for (uint32_t i = 0; i < mVisions.GetCount(); ++i) {
        VisionEntry& vision = mVisions[i];
        BU_ASSERT(vision.mpParams != nullptr, "a recorded vision has its parameters");
        const bool listed = ListsState(*vision.mpParams, state);
        if (listed && vision.mbIsActive == 0) {
            FireList(*vision.mpParams, Args::kOnActivateActions);
            SwitchObjects(vision, true);
        } else if (!listed && vision.mbIsActive != 0) {
            FireList(*vision.mpParams, Args::kOnDeactivateActions);
            // A vision that is off gets no more checks that could clear its bit, so the bit must
            // go now or the hero would count as seen for good.
            muiSeenMask &= static_cast<uint8_t>(~(1u << i));
            SwitchObjects(vision, false);
        }
        vision.mbIsActive = listed ? 1 : 0;
    }
}

// Clearing mbIsActive first makes each listed vision look newly activated, so its activation
// actions fire again. Unlisted visions go dark without their deactivation actions.
void EnemyDetection::ResetVisionObjects()
{
    for (VisionEntry& vision : mVisions) {
        vision.mbIsActive = 0;
        SwitchObjects(vision, false);
    }
    SetCurrentVisionState(meCurrentVisionState);
}

// Objects already killed are passed over; the handles are dropped in either case.
void EnemyDetection::KillAllVisions()
{
    for (VisionEntry& vision : mVisions) {
        for (GameObjHandle object : vision.mObjects)
            if (!GLAPIGameObj::IsKilled(object, nullptr))
                GLAPIGameObj::KillWithChildren(object, nullptr);
        vision.mObjects.Clear();
    }
    mVisions.Clear();
}

void EnemyDetection::RedoVisionInitialization()
{
    KillAllVisions();
    // The bits stand for positions in mVisions, so they mean nothing once the list is rebuilt.
    muiSeenMask = 0;
    mfCheckTimer = DrawCheckTimer();
    SetVisionParamsFromOwner();
    // SetCurrentVisionState passes over a new vision that is neither listed nor active; this call
    // is what switches such a vision's fresh copies off.
    ResetVisionObjects();
}

void EnemyDetection::Reset()
{
    muiSeenMask = 0;
    mfCheckTimer = DrawCheckTimer();
}

// Looks at the parameters alone, so a lamp vision counts even while it is switched off.
bool EnemyDetection::CanPointWithLightSource() const
{
    for (const VisionEntry& vision : mVisions)
        if (U(*vision.mpParams, Args::kIsLightSource) != 0 && ListsState(*vision.mpParams, Enums::VISIONSTATE_POINTING))
            return true;
    return false;
}

void EnemyDetection::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    SetNextState(kStateActive, 0);
}

void EnemyDetection::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Runs before the base class so that visions not listing the off state still fire their
    // deactivation actions. The state stays off afterwards, and Activate does not bring the
    // earlier one back.
    SetCurrentVisionState(Enums::VISIONSTATE_OFF);
    BaseEnemyModule::Deactivate(data);
}

// --- The frame's sight checks -------------------------------------------------

void EnemyDetection::UpdateActive(float dt)
{
    UpdateAimPoint(dt);
    UpdateDistanceWarning();
    bool checkFrame = false;
    if (mfCheckTimer > 0.0f) {
        mfCheckTimer -= dt;
    } else {
        // Adding whole intervals keeps the overshoot: a timer at -0.02 restarts 0.02 short of a
        // full interval. After a long frame several are added but one check is made. The interval
        // must be above zero or the loop would not end.
        while (mfCheckTimer <= 0.0f)
            mfCheckTimer += kfCheckInterval;
        checkFrame = true;
    }
    // Past the wake-up event the enemy no longer looks for anything, though the aim point, lamp
    // warning and check timer above keep running.
    if (Enemy().muiCurrentEvent > BaseEnemy::EVENT_WAKE_UP)
        return;
    for (uint32_t i = 0; i < mVisions.GetCount(); ++i)
        if (mVisions[i].mbIsActive != 0)
            UpdateVision(*mVisions[i].mpParams, i, checkFrame);
    PostToSelf(kMsgStretch, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// Makes the same choice between held object and enemy as BuildVision. False means there is no bone
// to look from, and the outputs must not be used.
bool EnemyDetection::CarrierOf(const BaseArgs& params, GameObjHandle& object, uint8_t& bone) const
{
    const bool held = U(params, Args::kAttachToHeldObject) != 0;
    object = held ? mhHeldObject : Enemy().mhSelf;
    bone = held ? muiHeldVisionBone : muiVisionBone;
    return bone != kNoBone && object != kNoGameObjHandle;
}

// Between check frames a vision has work only while an aim point is set, namely asking for its
// bone's rest orientation.
void EnemyDetection::UpdateVision(const BaseArgs& params, uint32_t index, bool checkFrame)
{
    if (!IsAimPointSet() && !checkFrame)
        return;
    GameObjHandle carrier = kNoGameObjHandle;
    uint8_t bone = kNoBone;
    if (!CarrierOf(params, carrier, bone))
        return;
    BXVector3 axes[3];
    BXVector3 eye;
    GLAPI3dObj::BoneGetWorldPos(carrier, nullptr, bone, &axes[0], &axes[1], &axes[2], &eye);
    // Posted for a later phase, after this frame's checks have read the bone as it stands now.
    if (IsAimPointSet() && U(params, Args::kKeepBoneOrientation) == 0)
        PostToSelf(kMsgBoneOrientation, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    if (!checkFrame)
        return;
    if (U(params, Args::kTargetKind) == kTargetHeroAndObjects)
        CheckIfHeroInSight(params, index, axes, eye);
    // A copy: a vision that removes what it sees changes the list.
    const StaticArray<DetectableObject, DetectionManager::kMaxDetectables> detectables =
        DetectionManager::smDetectableArray;
    for (const DetectableObject& object : detectables)
        CheckIfObjInSight(params, index, axes, eye, object);
}

// Cheap test first: a point beyond the sphere around the eye cannot be in the volume. With range
// 10 and offset 2 the reach is 12, so a point 13 away is dropped at 169 > 144.
bool EnemyDetection::IsInVolume(const BaseArgs& params, const BXVector3 axes[3], const BXVector3& eye,
                                const BXVector3& point) const
{
    const float range = F(params, Args::kVisionRange);
    const float offset = F(params, Args::kForwardOffset);
    const float reach = range + offset;
    if ((point - eye).SquaredLength() > reach * reach)
        return false;
    // The volume is pushed forward along the third bone axis, while the sphere test above stays
    // centred on the eye.
    const BXVector3 centre = eye + axes[2] * offset;
    return MathUtil::IsInEllipticCylinder(centre, point, F(params, Args::kSideRadius), range,
                                          F(params, Args::kHalfHeight), axes[0], axes[2], axes[1]);
}

// True means the hero is seen or may be: when a ray is needed, it is returned before the answer is
// known, and the seen bit waits for HandleRayResult.
bool EnemyDetection::CheckIfHeroInSight(const BaseArgs& params, uint32_t index, const BXVector3 axes[3],
                                        const BXVector3& eye)
{
    if (GameManager::smuiSpawnStatus != kSpawnStatusSeeing || !EnemyUtil::IsHeroDetectable())
        return false;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint8_t heroBone = PlayerData::smPlayerInfo.mauiBoneIndices[kHeroDetectionBones[muiHeroBoneCursor]];
    // The cursor is shared by all visions and moves on with each call, so over successive checks
    // the aim passes through entries 2, 3, 4 and back to 2.
    muiHeroBoneCursor = static_cast<uint8_t>((muiHeroBoneCursor + 1) % kHeroBoneCount);
    BXVector3 point;
    GOUtil::SafeBoneGetWorldPos(hero, nullptr, heroBone, nullptr, nullptr, nullptr, &point);

    const BaseEnemy& enemy = Enemy();
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    const float distanceSq = enemy.mEnemyBank.mfDistanceToHeroSq;
    const float close = F(params, Args::kCloseRange);
    bool inSight = false;
    // Within close range the volume no longer matters if the hero is the target and running, or if
    // this vision has already seen him. With a close range of 5, a squared distance of 16 is
    // inside 25.
    if (distanceSq < close * close) {
        if (enemy.mAIBank.mhTarget == hero && PlayerData::muiAnimState == kHeroRunning)
            inSight = true;
        else if ((muiSeenMask & bit) != 0)
            return true;
    }
    if (!inSight) {
        const float reach = F(params, Args::kVisionRange) + F(params, Args::kForwardOffset);
        if (distanceSq > reach * reach || !IsInVolume(params, axes, eye, point)) {
            // Leaving the volume loses the hero for this vision only; bits of other visions stay.
            muiSeenMask &= static_cast<uint8_t>(~bit);
            return false;
        }
    }
    if (U(params, Args::kNoRayTest) == 0) {
        DoRaycastRequest(eye, point, index * kRayIdStride + kRayKindHero, kNoGameObjHandle);
        return true;
    }
    // The wake-up event goes out for the first sighting alone, so the mask has to be tested before
    // the new bit is set.
    if (muiSeenMask == 0 && (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) == 0) {
        const uint8_t event = BaseEnemy::EVENT_WAKE_UP;
        PostToSelf(BaseEnemy::kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
    }
    muiSeenMask |= bit;
    return true;
}

// A killed object's bones are not read; its own position is used, as for an object without a bone.
BXVector3 EnemyDetection::DetectablePoint(const DetectableObject& object)
{
    BXVector3 point;
    const bool onBone = object.muiBone != kNoBone && !GLAPIGameObj::IsKilled(object.mhObject, nullptr);
    if (onBone)
        GLAPI3dObj::BoneGetWorldPos(object.mhObject, nullptr, object.muiBone, nullptr, nullptr, nullptr, &point);
    else
        GLAPIGameObj::GetPos(object.mhObject, nullptr, nullptr, nullptr, nullptr, &point);
    return point;
}

// The ray decides first when one is needed, and HandleRayResult then makes the same choice between
// removing and reporting the object.
void EnemyDetection::CheckIfObjInSight(const BaseArgs& params, uint32_t index, const BXVector3 axes[3],
                                       const BXVector3& eye, const DetectableObject& object)
{
    const BXVector3 point = DetectablePoint(object);
    if (!IsInVolume(params, axes, eye, point))
        return;
    if (U(params, Args::kNoRayTest) == 0) {
        DoRaycastRequest(eye, point, index * kRayIdStride + kRayKindObject, object.mhObject);
        return;
    }
    if (U(params, Args::kTargetKind) == kTargetRemoveObjects) {
        DetectionManager::UnregisterDetectableObj(object.mhObject);
        return;
    }
    PostToSelf(kMsgObjectDetected, &object.mhObject, sizeof(object.mhObject), ENGINE_STATE_CURRENT_PHASE);
}

// Fires nothing by itself: the two user words carry vision, kind and object through to
// HandleRayResult, which has no other way to tell whose answer it holds.
void EnemyDetection::DoRaycastRequest(const BXVector3& eye, const BXVector3& target, uint32_t id, GameObjHandle user)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSRayIntersectionIn ray;
    ray.start = eye;
    // The vector reaches exactly to the target, so things behind it cannot count as a block.
    ray.rayVector = target - eye;
    ray.radius = 0.0f;
    ray.flags = kSightRayFlags;
    ray.objectMask = kAllMask;
    ray.environmentMask = kAllMask;
    ray.ignoredObject = Enemy().mhSelf;
    ray.requester = Enemy().mhSelf;
    ray.userWord0 = id;
    ray.userWord1 = user;
    gpAPIPhysic->RayIntersectRequest(ray);
}

// Undoes the packing of the request: vision 2 with kind k was sent as 2 * kRayIdStride + k, so the
// division gives 2 and the remainder k. This needs each kind to be smaller than the stride.
uint32_t EnemyDetection::HandleRayResult(const PSRayIntersectionOut& result)
{
    const uint32_t index = result.userWord0 / kRayIdStride;
    const uint32_t kind = result.userWord0 % kRayIdStride;
    // The visions may have been rebuilt with fewer entries while the ray was under way.
    if (index >= mVisions.GetCount())
        return 1;
    const VisionEntry& vision = mVisions[index];
    const bool hit = result.result != PSRayIntersectionOut::kResultNone;
    if (kind == kRayKindHero) {
        if (vision.mbIsActive == 0)
            return 1;
        if (!EnemyUtil::IsHeroDetectable())
            return 0;
        // A contact means something stands in the way, so the hero is lost to this vision until a
        // later ray comes through.
        if (hit)
            muiSeenMask &= static_cast<uint8_t>(~(1u << index));
        else
            HandleHeroDetected(index);
        return 1;
    }
    if (kind != kRayKindObject)
        return 0;
    if (vision.mbIsActive == 0 || hit)
        return 1;
    const GameObjHandle object = result.userWord1;
    if (U(*vision.mpParams, Args::kTargetKind) == kTargetRemoveObjects) {
        DetectionManager::UnregisterDetectableObj(object);
        return 1;
    }
    // The object is looked up again because it may have been unregistered since the request; then
    // nothing is reported.
    for (const DetectableObject& entry : DetectionManager::smDetectableArray) {
        if (entry.mhObject != object)
            continue;
        // A detectable of this type counts as a sighting of the hero, with the seen bit and the
        // wake-up that go with it.
        if (entry.meType == Enums::DETECTABLETYPE_SYNCFIGHT)
            HandleHeroDetected(index);
        else
            PostToSelf(kMsgObjectDetected, &object, sizeof(object), ENGINE_STATE_CURRENT_PHASE);
        break;
    }
    return 1;
}

void EnemyDetection::HandleHeroDetected(uint32_t index)
{
    BU_ASSERT(index < mVisions.GetCount(), "a sighting names a recorded vision");
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    BaseEnemy& enemy = Enemy();
    // Further visions, or an enemy already aware of the hero, just add their bit: no second event,
    // delay or action list.
    if (muiSeenMask == 0 && (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) == 0) {
        const BaseArgs& params = *mVisions[index].mpParams;
        const uint8_t event = BaseEnemy::EVENT_WAKE_UP;
        PostToSelf(BaseEnemy::kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
        const float nearDelay = F(params, Args::kWakeUpDelayNear);
        const float farDelay = F(params, Args::kWakeUpDelayFar);
        const float reach = F(params, Args::kVisionRange) + F(params, Args::kForwardOffset);
        // A vision without reach has no far edge: the near delay holds.
        const float ratio = reach > 0.0f ? std::sqrt(enemy.mEnemyBank.mfDistanceToHeroSq) / reach : 0.0f;
        // Blends by distance: with delays of 0.5 near and 1.5 far and a reach of 20, a hero 10
        // away gives a ratio of 0.5 and a delay of 1.0.
        enemy.mWakeUp.mfWakeUpDelay = nearDelay + (farDelay - nearDelay) * ratio;
        EnemyActionLists::Fire(enemy.GetArgs(), U(params, Args::kIsLightSource) != 0
                                                    ? EnemyActionLists::LightHeroDetectedActions
                                                    : EnemyActionLists::HeroDetectedActions);
    }
    muiSeenMask |= bit;
}

// Turns a seen object into an alert point at its position as of now, not at the time of the
// sighting. An object no longer registered raises no alert.
void EnemyDetection::HandleObjectDetected(GameObjHandle object)
{
    for (const DetectableObject& entry : DetectionManager::smDetectableArray) {
        if (entry.mhObject != object)
            continue;
        const BXVector3 point = DetectablePoint(entry);
        AlertPointData alert;
        alert.mvPosition = point;
        alert.mucPointKind = entry.meType == Enums::DETECTABLETYPE_DEADBODY ? AlertPointData::POINT_BODY
                             : entry.meType == Enums::DETECTABLETYPE_1      ? AlertPointData::POINT_OBJECT
                                                                            : AlertPointData::POINT_NONE;
        alert.mhSource = object;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgAlertPoint, &alert);
        return;
    }
}

// --- Aim point, lamp warning, bone orientation and cone stretching ------------

void EnemyDetection::HandleAimPoint(const float* point)
{
    // Null ends the aiming. UpdateVision stops asking for the rest orientation once the point is
    // unset, so it is asked for one last time here.
    if (point == nullptr) {
        mvAimPoint = BXVector3(kfUnset, kfUnset, kfUnset);
        mvAimTarget = mvAimPoint;
        PostToSelf(kMsgBoneOrientation, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    const BXVector3 wanted(point[0], point[1], point[2]);
    // The first point has nothing to blend from and is taken directly. After that, a point 1 unit
    // off becomes the blend target, while one 0.02 off (0.0004 squared) is taken at once.
    if (IsAimPointSet() && (wanted - mvAimPoint).SquaredLength() > kfAimSnapSq)
        mvAimTarget = wanted;
    else
        mvAimPoint = wanted;
}

void EnemyDetection::UpdateAimPoint(float dt)
{
    if (!IsSet(mvAimTarget))
        return;
    // The clamp keeps a long frame from overshooting: from 0.125 seconds on, the point goes the
    // whole way in one step.
    const float factor = std::clamp(kfAimBlendRate * dt, 0.0f, 1.0f);
    mvAimPoint = mvAimPoint + (mvAimTarget - mvAimPoint) * factor;
    // Covering a share of the rest each frame would only creep closer, so the last bit is snapped
    // and the target cleared to end the blend.
    if ((mvAimTarget - mvAimPoint).SquaredLength() < kfAimArrivedSq) {
        mvAimPoint = mvAimTarget;
        mvAimTarget = BXVector3(kfUnset, kfUnset, kfUnset);
    }
}

void EnemyDetection::UpdateDistanceWarning()
{
    if (!IsAimPointSet())
        return;
    for (const VisionEntry& vision : mVisions) {
        if (vision.mbIsActive == 0 || U(*vision.mpParams, Args::kIsLightSource) == 0)
            continue;
        const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
        // Squared distance again: 36 stands for 6 units between the lamp's spot and the hero.
        if ((mvAimPoint - hero).SquaredLength() < kfLampWarningSq && gpAPILogic != nullptr) {
            float spot[3] = {mvAimPoint.x, mvAimPoint.y, mvAimPoint.z};
            gpAPILogic->SendMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgOfferWarning, spot);
        }
        // The visions share one aim point, so the first active lamp settles the matter, near or
        // not, and at most one warning goes out per frame.
        return;
    }
}

// Resets both possible carriers whichever one the visions use; each is passed over while its bone
// or object is unset.
void EnemyDetection::RestoreBoneOrientation()
{
    if (gpAPI3dObj == nullptr)
        return;
    if (muiVisionBone != kNoBone)
        gpAPI3dObj->BoneSetLocalPos(Enemy().mhSelf, nullptr, muiVisionBone, &mavVisionBoneRestAxes[1],
                                    &mavVisionBoneRestAxes[2], nullptr);
    if (mhHeldObject != kNoGameObjHandle && muiHeldVisionBone != kNoBone)
        gpAPI3dObj->BoneSetLocalPos(mhHeldObject, nullptr, muiHeldVisionBone, &mavHeldBoneRestAxes[1],
                                    &mavHeldBoneRestAxes[2], nullptr);
}

// Pulls the named bone of each active cone to where the cone's forward ray meets something, so
// that the cone ends at the obstacle.
void EnemyDetection::StretchCones()
{
    if (gpAPIPhysic == nullptr)
        return;
    for (const VisionEntry& vision : mVisions) {
        if (vision.mbIsActive == 0)
            continue;
        const GLArgBlockArray<BaseArgs>* objects = ObjectList(*vision.mpParams);
        if (objects == nullptr)
            continue;
        // The smaller of the two counts keeps both the parameter list and the copies within
        // bounds.
        const unsigned count = std::min<unsigned>(objects->GetCount(*vision.mpParams), vision.mObjects.GetCount());
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t boneName = U(*objects->Get(i), ObjectArgs::kStretchBoneCRC, kNoName);
            if (boneName == kNoName)
                continue;
            const GameObjHandle cone = vision.mObjects[i];
            BXVector3 at, position;
            GLAPIGameObj::GetPos(cone, nullptr, nullptr, nullptr, &at, &position);
            PSRayIntersectionIn ray;
            ray.start = position;
            ray.rayVector = at * kfStretchRayLength;
            ray.objectMask = kAllMask;
            ray.environmentMask = kAllMask;
            PSRayIntersectionOut hit;
            // This ray is answered at once, unlike the sight rays, because the contact point is
            // needed right here.
            gpAPIPhysic->RayIntersect(ray, hit);
            // With nothing within 100 units the bone is left where it is.
            if (hit.result == PSRayIntersectionOut::kResultNone)
                continue;
            const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(cone, nullptr, boneName);
            const BXVector3 point = hit.point;
            GLAPI3dObj::BoneSetWorldPos(cone, nullptr, bone, nullptr, nullptr, &point);
        }
    }
}

// --- Messages -----------------------------------------------------------------

uint32_t EnemyDetection::HandleMessage(uint32_t id, void* data)
{
    // Three of these messages are posted by this class to its own object, to put the work into a
    // later step of the frame; the aim point is not posted from here.
    switch (id) {
    case kMsgAimPoint:
        HandleAimPoint(static_cast<const float*>(data));
        return 1;
    case kMsgStretch:
        StretchCones();
        return 1;
    case kMsgBoneOrientation:
        RestoreBoneOrientation();
        return 1;
    case kMsgObjectDetected:
        if (data != nullptr)
            HandleObjectDetected(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

uint32_t EnemyDetection::HandleMessageWhenActive(uint32_t id, void* data)
{
    // A result without data falls through to the base class, since HandleRayResult takes a
    // reference.
    if (id == kMsgRayResult && data != nullptr)
        return HandleRayResult(*static_cast<const PSRayIntersectionOut*>(data));
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}
