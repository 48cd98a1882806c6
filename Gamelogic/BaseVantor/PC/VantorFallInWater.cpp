/*
 * Brings the hero out of water and back onto land. A water contact or an action stores the entry
 * point and requests this module; activation then picks a landing place, from the parameter block
 * first and the navigation mesh second. The optional intro sinks him, the out-of-water state
 * carries him along a spline built between the two points, and the outro plays at the landing
 * place. The animation end messages, not the timers, lead from the spline to the outro and from
 * there to the ground move. The entry point, the landing place and the near/far choice must be
 * settled before the path is built.
 */
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kLeaveState = BaseObject::kNoState;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kTreeIndex = 0;
constexpr unsigned int kNoTree = 0xFFFFFFFFu;
constexpr uint32_t kPlayerContextDefault = 0;
constexpr uint32_t kPlayerContextSecond = 1;
constexpr uint32_t kActionBlockNameOffset = BaseArgs::kHeaderSize;
constexpr uint32_t kEntryBone = 1;
constexpr uint32_t kCameraBone = 20;
constexpr uint32_t kOutroCheckList = 42;
constexpr uint32_t kPhysicContextNone = 0;
constexpr uint32_t kPhysicContextOutro = 1;
constexpr float kNavSearchLimit = 2000000.0f;
constexpr float kMinIntroTime = 0.000001f;
constexpr float kTinyLength = 0.000001f;
constexpr float kIntroSinkDepth = 3.0f;
// Multiplied by both the intro time and the elapsed time, so this is not a plain depth per second;
// see UpdateIntro.
constexpr float kIntroSinkRate = 4.0f;
constexpr float kCameraDrop = 3.0f;
constexpr float kTriRayRise = 10.0f;
constexpr float kTriRayLength = 20.0f;
constexpr uint32_t kTriRayEnvMask = 1;
constexpr uint32_t kCameraRayEnvMask = 2;
constexpr float kOutOfWaterGroundProbe = 3.0f;
constexpr float kHighPointThreshold = 6.0f;
constexpr float kHighPointMinDistance = 10.0f;
// Squared distance: the two high points must lie more than 5 units apart to get a path point each.
constexpr float kFourPointSpacingSq = 25.0f;
constexpr float kPathMinRiseAboveLanding = 5.0f;
constexpr float kHandleHalf = 0.5f;
constexpr float kHandleLong = 0.66f;
constexpr float kHandleShort = 0.33f;
constexpr uint32_t kPathSamplesPerSegment = 32;
// The walk along the path stops just short of the full length; EnterOutro then puts the hero
// exactly on the landing place.
constexpr float kPathEndShare = 0.9999f;
// Intro: looping, blended over 0.2 s on the hero's main layer.
constexpr uint32_t kIntroPlayFlags = 1;
constexpr uint8_t kIntroTransition = 2;
constexpr float kIntroBlend = 0.2f;
constexpr uint32_t kIntroLastWord = 1;
// Out of water and outro: played once with an end message.
constexpr uint32_t kOwnPlayFlags = 0x18;
constexpr uint8_t kOutOfWaterTransition = 2;
constexpr float kOutOfWaterBlend = 0.25f;
constexpr uint32_t kOutOfWaterLastWord = 0;
constexpr uint8_t kOutroTransition = 0;
constexpr float kOutroBlend = 0.0f;
constexpr uint32_t kOutroLastWord = 2;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

// The point of segment from-to closest to p, at height y.
BXVector3 OnSegmentAt(const BXVector3& from, const BXVector3& to, const BXVector3& p, float y)
{
    // t is the share of the way from "from" to "to". Only x and z are taken from the segment; the
    // caller supplies the height, so a path point stays above the straight line however far aside
    // p lies.
    float t = 0.0f;
    MathUtil::GetDistanceVectorBetweenSegmentAndPoint(from, to, p, &t);
    const BXVector3 on = from + (to - from) * t;
    return BXVector3(on.x, y, on.z);
}

bool IsTiny(float length)
{
    return std::fabs(length) <= kTinyLength;
}

float ReadFloat(const BaseArgs* block, uint32_t offset, float fallback)
{
    return block != nullptr ? block->ReadField<float>(offset, fallback) : fallback;
}

uint32_t ReadWord(const BaseArgs* block, uint32_t offset)
{
    // A missing block reads like an unset name, so the callers need only one test against kNoName.
    return block != nullptr ? block->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

// The landing place counts as near (short path and animations) within
// skfDistToPlayShort of the entry point.
bool IsNear(const BXVector3& entry, const BXVector3& landing)
{
    const float limit = VantorFallInWater::skfDistToPlayShort;
    // Compares squares to avoid the root; a landing place exactly at the limit still counts as
    // near.
    return (landing - entry).SquaredLength() <= limit * limit;
}

// The ray vector carries the length as well as the direction: (0, -20, 0) tests 20 units straight
// down.
bool CastRay(const BXVector3& start, const BXVector3& ray, uint32_t envMask, PSRayIntersectionOut& hit)
{
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.environmentMask = envMask;
    in.objectMask = 0;
    return gpAPIPhysic->RayIntersect(in, hit) != 0;
}

} // namespace

// These are static because ProcessHeightMapGridCell is handed nothing but a cell and has to find
// the entry point and leave its results here. BuildPath invalidates the two high points before
// each walk; the entry point is written by Enter and again by ExitIntro.
BXVector3 VantorFallInWater::smvInWaterInitalPos;
BXVector3 VantorFallInWater::smvHighestMapPoint;
BXVector3 VantorFallInWater::smvFirstHighPoint;

VantorFallInWater::VantorFallInWater() : VantorModule(STATE_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&VantorFallInWater::UpdateIntro),
               static_cast<TransitionFn>(&VantorFallInWater::EnterIntro),
               static_cast<TransitionFn>(&VantorFallInWater::ExitIntro), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_OUTOFWATER, static_cast<StepFn>(&VantorFallInWater::UpdateOutOfWater),
               static_cast<TransitionFn>(&VantorFallInWater::EnterOutOfWater), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&VantorFallInWater::UpdateOutro),
               static_cast<TransitionFn>(&VantorFallInWater::EnterOutro), nullptr, nullptr, nullptr, nullptr, kNoState);
}

VantorFallInWater::~VantorFallInWater()
{
    // Deactivate leaves the path spline alive, so it is destroyed either by the next BuildPath or
    // here.
    KillPath();
}

uint32_t VantorFallInWater::GetModuleType() const
{
    return Vantor::VNMODULE_FALLINWATER;
}

void VantorFallInWater::InitAnimHandle()
{
    // HandleAnimEnd compares the ended cue with these handles to tell which phase is over, so they
    // serve as identities as well as for playing.
    mhOutOfWaterFar = VantorHurtHelper::FindAnim(kOutOfWaterFar);
    mhOutroFar = VantorHurtHelper::FindAnim(kOutroFar);
    mhOutOfWaterShort = VantorHurtHelper::FindAnim(kOutOfWaterShort);
    mhOutroShort = VantorHurtHelper::FindAnim(kOutroShort);
    mhIntro = VantorHurtHelper::FindAnim(kIntro);
}

uint32_t VantorFallInWater::HandleMessage(uint32_t id, void* data)
{
    // The byte decides whether EnterOutro drops the camera before the outro plays. A message
    // without data leaves the choice unchanged but still counts as handled.
    if (id == kMsgReleaseCamera) {
        if (data != nullptr)
            mbReleaseCamera = *static_cast<const uint8_t*>(data);
        return 1;
    }
    if (id != kMsgEnvContact || data == nullptr)
        return VantorModule::HandleMessage(id, data);
    Vantor* hero = GetVantor();
    const auto* report = static_cast<const uint8_t*>(data);
    uint32_t flags = 0;
    // The report is raw bytes read at fixed offsets; copying avoids any demand on their alignment.
    std::memcpy(&flags, report + kContactFlagsOffset, sizeof(flags));
    // The test on the current main module matters while the hero is still in the water: a further
    // contact would otherwise overwrite the entry point in the middle of the sequence. Contacts
    // that fail any of these tests go to the base class.
    const bool enters = PlayerData::smPlayerInfo.muiPlayerContext != kPlayerContextSecond &&
                        (flags & kCollisionFlagWater) != 0 && hero != nullptr &&
                        hero->GetCurrentMainModuleType() != Vantor::VNMODULE_FALLINWATER;
    if (!enters)
        return VantorModule::HandleMessage(id, data);
    float point[3];
    std::memcpy(point, report + kContactPointOffset, sizeof(point));
    Enter(BXVector3(point[0], point[1], point[2]));
    return 1;
}

uint32_t VantorFallInWater::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionFallInWater)
        return 0;
    // Stricter than the contact message, which refuses only the second context: here any context
    // but the default is refused. The action still counts as handled.
    if (PlayerData::smPlayerInfo.muiPlayerContext != kPlayerContextDefault)
        return 1;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 1;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    // Starts as the hero's position, so there is a usable entry point even if the bone query
    // writes nothing.
    BXVector3 bone = GetHeroPos();
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kEntryBone), &right, &up, &at, &bone);
    // Selects the parameter block for this one run: Activate looks it up and Deactivate clears it.
    // An entry by contact sets no name and so gets the default block.
    muiBlockName = context->mpAction->ReadField<uint32_t>(kActionBlockNameOffset, kNoBlockName);
    Enter(bone);
    return 1;
}

void VantorFallInWater::Enter(const BXVector3& entry)
{
    // The point is stored before the module is requested because Activate measures the landing
    // place against it.
    smvInWaterInitalPos = entry;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(this);
}

uint32_t VantorFallInWater::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventOutroMayEnd)
        return 0;
    // Only latched here; UpdateOutro acts on it, and EnterOutro clears it for the next run.
    mbOutroMayEnd = 1;
    return 1;
}

void VantorFallInWater::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kGroupMaskOutOfWater);
    // The block has to be found before the landing search, the actions and the intro time, which
    // all read it. The camera is registered next because the navigation mesh search already
    // positions it and casts rays from it.
    mpBlock = VantorHurtHelper::FindParamBlock(muiBlockName != kNoBlockName ? muiBlockName : kDefaultBlockName);
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraIntro));
    hero->EnableGravity(false);
    const bool fromBlock = FindLandingFromBlock();
    if (!fromBlock && !FindLandingFromNavMesh()) {
        GiveUp();
        return;
    }
    // FindLandingFromNavMesh sets the near flag and the camera itself, so only a landing place
    // from the block needs both done here.
    if (fromBlock) {
        mbShort = IsNear(smvInWaterInitalPos, mLandingPos) ? 1 : 0;
        SetWantedCameraPosition();
    }
    const unsigned int tree = hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, mhIntro, kIntroPlayFlags,
                                                       kIntroTransition, kIntroBlend, 0.0f, 1.0f, 1.0f, kIntroLastWord);
    // A play put off until the animation update (or refused) names no
    // tree: the own layer is then found on the hero's main tree.
    mAnimTree = AnimTreeHelper(tree != kNoTree ? tree : kTreeIndex, mAnimTree.GetObject());
    VantorHurtHelper::SendActions(mpBlock, kEnterActionsOffset, kSelf);
    // Without an intro time, for instance when there is no block and the fallback of 0 applies,
    // the intro is skipped and the path starts at the original entry point, not at a sunken one.
    SetNextState(GetIntroTime() > kMinIntroTime ? STATE_INTRO : STATE_OUTOFWATER, 0);
}

// No landing place at all: the hero is not left floating in an empty
// module, the fall takes over.
void VantorFallInWater::GiveUp()
{
    // Undoes what Activate has set up so far. Deactivate repeats these steps later without harm,
    // since ReleaseCamera ignores a camera already given back. The hero needs no null test because
    // Activate has made it.
    ReleaseCamera();
    Vantor* hero = GetVantor();
    hero->EnableGravity(true);
    hero->SafeSetNextMainModule(&hero->GetFall());
}

bool VantorFallInWater::FindLandingFromBlock()
{
    const uint32_t splineName = ReadWord(mpBlock, kLandingSplineOffset);
    // The spline takes precedence. If it is unnamed or cannot be found, the search goes on to the
    // landing object, and only when that fails too does the caller turn to the navigation mesh.
    if (splineName != kNoName) {
        const GameObjHandle spline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, splineName);
        if (spline != kNoGameObjHandle) {
            BXVector3 nearest = smvInWaterInitalPos;
            gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, smvInWaterInitalPos, &nearest, nullptr);
            mLandingPos = nearest;
            return true;
        }
    }
    const uint32_t objectName = ReadWord(mpBlock, kLandingObjectOffset);
    if (objectName == kNoName)
        return false;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, objectName);
    if (object == kNoGameObjHandle)
        return false;
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    mLandingPos = position;
    return true;
}

bool VantorFallInWater::FindLandingFromNavMesh()
{
    BXVector3 entry = smvInWaterInitalPos;
    NavMeshHandle mesh;
    const uint32_t tri = PathfindingManager::FindNearestNavIndexFromPointOnAllNavMesh(entry, mesh, kNavSearchLimit,
                                                                                     0.0f, false, false, false);
    if (tri == NavMeshInformation::kNoTriangle)
        return false;
    NavMeshInformation info;
    PathfindingManager::GetNavMeshInfo(mesh, info);
    if (!SetWantedPosFromTriIndex(info, tri))
        return false;
    // Tries setups in order until the camera has a clear view of the hero: first the one the
    // distance calls for, then the short one, then a neighbouring triangle. A near landing place
    // is accepted without a view test.
    mbShort = IsNear(smvInWaterInitalPos, mLandingPos) ? 1 : 0;
    SetWantedCameraPosition();
    if (mbShort != 0 || !CameraSeesNoHero())
        return true;
    mbShort = 1;
    SetWantedCameraPosition();
    if (!CameraSeesNoHero())
        return true;
    // The first usable neighbour is taken without another view test. If there is none, the landing
    // place found first stays, because a failed SetWantedPosFromTriIndex leaves it untouched; the
    // result is therefore true either way.
    for (uint32_t neighbour : info.mpTriangles[tri].mauiNeighbours) {
        if (neighbour == NMNavMeshTriInfos::kNoNeighbour || !SetWantedPosFromTriIndex(info, neighbour))
            continue;
        SetWantedCameraPosition();
        break;
    }
    return true;
}

// Something stands between the camera and the hero.
bool VantorFallInWater::CameraSeesNoHero() const
{
    // Reads the position back from the camera object, so SetWantedCameraPosition must have run
    // first. The ray ends at the hero, so a hit lies between the two.
    BXVector3 camera;
    GLAPIGameObj::GetPos(muiCamera, nullptr, nullptr, nullptr, nullptr, &camera);
    PSRayIntersectionOut hit;
    return CastRay(camera, GetHeroPos() - camera, kCameraRayEnvMask, hit);
}

bool VantorFallInWater::SetWantedPosFromTriIndex(const NavMeshInformation& info, uint32_t tri)
{
    if (info.mpTriangles == nullptr || tri >= info.muiTriCount)
        return false;
    const BUVector3& centre = info.mpTriangles[tri].mCentre;
    mLandingPos = BXVector3(centre.x, centre.y, centre.z);
    PSRayIntersectionOut hit;
    // Drops the triangle's centre onto the real ground, searching from 10 units above it to 10
    // below: a centre at height 4 is probed from 14 down to -6. On a miss the centre itself is
    // kept.
    if (CastRay(MathUtil::Raised(mLandingPos, kTriRayRise), BXVector3(0.0f, -kTriRayLength, 0.0f), kTriRayEnvMask, hit))
        mLandingPos = hit.point;
    return true;
}

void VantorFallInWater::SetWantedCameraPosition()
{
    const BXVector3 entry = smvInWaterInitalPos;
    // The camera goes where the out-of-water animation has its camera bone in the first frame,
    // turned toward the landing place. With the entry at the origin, the landing at (10, 5, 0) and
    // a bone offset of (1, 4, 6), the flat direction becomes (6, 0, 0) and the camera stands at
    // (6, 1, 0), looking at the entry. The sideways part of the offset is not used.
    BXVector3 d = MathUtil::Flat(mLandingPos - entry);
    BXVector3 offset;
    const ResourceHandle cue = GetOutOfWaterAnim();
    Vantor* hero = GetVantor();
    if (hero != nullptr && cue != kNoResourceHandle && gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) > 0) {
        ResourceHandle anim = kNoResourceHandle;
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim);
        BXVector3 position;
        if (gpAPIAnimation->AnimGetBoneFirstFramePosition(kSelf, nullptr, hero->GetBone(kCameraBone), anim, nullptr,
                                                          nullptr, nullptr, &position))
            offset = position;
    }
    // With the landing place straight above or below the entry there is no direction to scale, so
    // the world's z axis stands in.
    if (IsTiny(std::sqrt(d.SquaredLength())))
        d = BXVector3(0.0f, 0.0f, offset.z);
    else
        d.SetLength(offset.z);
    const BXVector3 camera(entry.x + d.x, entry.y + offset.y - kCameraDrop, entry.z + d.z);
    BXMatrix3 ori;
    ori.FromAtAndWantedUp(entry - camera, kWorldUp);
    const BXVector3 up = ori.GetUp();
    const BXVector3 at = ori.GetAt();
    GLAPIGameObj::SetPos(muiCamera, nullptr, &up, &at, &camera);
}

float VantorFallInWater::GetIntroTime() const
{
    return ReadFloat(mpBlock, kIntroTimeOffset, 0.0f);
}

void VantorFallInWater::EnterIntro(uint32_t)
{
    mfTimer = 0.0f;
}

void VantorFallInWater::UpdateIntro(float dt)
{
    mfTimer += dt;
    const float introTime = GetIntroTime();
    if (mfTimer > introTime)
        SetNextState(STATE_OUTOFWATER, 0);
    // The sinking speed grows with the intro time. At 0.5 s the share rises by 2 per second: after
    // 0.25 s the hero is 1.5 units down, and at 0.5 s the full 3. An intro of 0.25 s ends at a
    // share of 0.25, only 0.75 units down. The position is computed from the entry point each
    // step, so nothing accumulates.
    const float sink = std::clamp(kIntroSinkRate * introTime * mfTimer, 0.0f, 1.0f);
    PlaceHero(MathUtil::Raised(smvInWaterInitalPos, -kIntroSinkDepth * sink));
}

void VantorFallInWater::ExitIntro(uint32_t)
{
    // The path starts from where the hero has sunk to; keeping the old entry point would make him
    // jump back up when the next state places him there.
    smvInWaterInitalPos = GetHeroPos();
}

void VantorFallInWater::EnterOutOfWater(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    ReleaseCamera();
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraOutOfWater));
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextNone);
    const BXVector3 entry = smvInWaterInitalPos;
    const BXVector3 forward = mLandingPos - entry;
    GLAPIGameObj::SetPos(kSelf, nullptr, &kWorldUp, &forward, &entry);
    // The animation must be playing before its duration is read from the layer below, as that
    // duration sets the pace along the path.
    PlayOwn(GetOutOfWaterAnim(), kOutOfWaterTransition, kOutOfWaterBlend, kOutOfWaterLastWord);
    BuildPath();
    mfPathDuration = mAnimTree.GetDuration(kOwnLayer);
    mfTimer = 0.0f;
    VantorHurtHelper::SendActions(mpBlock, kLeaveActionsOffset, kSelf);
}

void VantorFallInWater::UpdateOutOfWater(float dt)
{
    mfTimer += dt;
    if (mbPathCreated == 0)
        return;
    const float length = gpAPIBSpline->GetLength(mhPath, nullptr);
    // Time is mapped evenly to distance: with a 2 s animation and a 20 unit path, 0.5 s gives a
    // share of 0.25 and 5 units. A duration of zero puts the hero at the end at once instead of
    // dividing by it. Reaching the end does not leave the state; HandleAnimEnd does.
    const float share = mfPathDuration > 0.0f ? std::clamp(mfTimer / mfPathDuration, 0.0f, 1.0f) : 1.0f;
    const float distance = std::clamp(share * length, 0.0f, kPathEndShare * length);
    BXVector3 position = GetHeroPos();
    gpAPIBSpline->GetPosAtDistance(mhPath, nullptr, distance, &position, nullptr, nullptr);
    PlaceHero(position);
}

void VantorFallInWater::EnterOutro(uint32_t)
{
    // If the camera is kept, it stays registered through the outro and Deactivate gives it back.
    if (mbReleaseCamera != 0)
        ReleaseCamera();
    PlaceHero(mLandingPos);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextOutro);
    PlayOwn(GetOutroAnim(), kOutroTransition, kOutroBlend, kOutroLastWord);
    mbOutroMayEnd = 0;
}

void VantorFallInWater::UpdateOutro(float dt)
{
    // Until the animation event arrives the outro cannot be interrupted from here; after it, the
    // transition checks may end it early. Otherwise it runs until HandleAnimEnd hands over.
    if (mbOutroMayEnd == 0)
        return;
    if (Vantor* hero = GetVantor())
        hero->CheckTransition(static_cast<Vantor::CheckStates_e>(kOutroCheckList), dt);
}

uint32_t VantorFallInWater::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    // The end names the cue played (not the clip it played).
    if (data == nullptr || hero == nullptr || data->muiCue == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiCue;
    if (ended == mhOutOfWaterShort || ended == mhOutOfWaterFar) {
        HeightMapHelper* map = PlayerData::smpHeightMapHelper;
        BXVector3 hit;
        // Goes on to the outro only with ground within 3 units below the hero; otherwise he falls.
        // Without a height map the ground is taken as given.
        if (map == nullptr || map->RayCast(GetHeroPos(), BXVector3(0.0f, -kOutOfWaterGroundProbe, 0.0f), hit))
            SetNextState(STATE_OUTRO, 0);
        else
            hero->SafeSetNextMainModule(&hero->GetFall());
        return 1;
    }
    if (ended == mhOutroShort || ended == mhOutroFar) {
        // Clears any scripted land animation left in the ground move, as the outro has already
        // shown the landing.
        hero->GetGroundMove().SetLandAnim(kNoResourceHandle, FLT_MAX);
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return 1;
    }
    return 0;
}

void VantorFallInWater::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Reverses Activate whichever way the module is left, including an interruption halfway
    // through.
    if (Vantor* hero = GetVantor())
        hero->EnableGravity(true);
    muiBlockName = kNoBlockName;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskOutOfWater);
    ReleaseCamera();
}

void VantorFallInWater::ReleaseCamera()
{
    // Makes repeated calls harmless: the state changes, GiveUp and Deactivate all call this
    // without tracking who released the camera first.
    if (muiCamera == kNoGameObjHandle)
        return;
    VantorHurtHelper::UnregisterCamera(muiCamera);
    muiCamera = kNoGameObjHandle;
}

void VantorFallInWater::PlayOwn(ResourceHandle anim, uint8_t transition, float blend, uint32_t lastWord)
{
    mAnimTree.Play(kOwnLayer, anim, kOwnPlayFlags, transition, blend, 0.0f, 1.0f, 1.0f, lastWord);
}

void VantorFallInWater::BuildPath()
{
    const BXVector3 entry = smvInWaterInitalPos;
    const float rise = ReadFloat(mpBlock, mbShort != 0 ? kRiseShortOffset : kRiseFarOffset, 0.0f);
    // Must be reset before the walk, since the callback keeps the first high cell it finds and
    // compares later cells with the highest so far; old values would leak into the new path.
    smvHighestMapPoint = BXVector3::sInvalid;
    smvFirstHighPoint = BXVector3::sInvalid;
    bool walked = false;
    if (HeightMapHelper* map = PlayerData::smpHeightMapHelper) {
        BXVector3 hit;
        walked = map->RayCast(entry, mLandingPos - entry, hit, &VantorFallInWater::ProcessHeightMapGridCell);
    }
    BSplinePoint points[kMaxPathPoints];
    const uint32_t count = BuildPathPoints(entry, mLandingPos, rise, walked, points);
    // The old spline is destroyed before its handle is overwritten, as nothing else holds on to it
    // here.
    KillPath();
    mhPath = GOUtil::CreateWorldSpline(points, count, kPathSamplesPerSegment);
    mbPathCreated = mhPath != kNoGameObjHandle ? 1 : 0;
}

void VantorFallInWater::KillPath()
{
    if (mbPathCreated == 0)
        return;
    GLAPIGameObj::Kill(mhPath, nullptr);
    mhPath = kNoGameObjHandle;
    mbPathCreated = 0;
}

bool VantorFallInWater::ProcessHeightMapGridCell(const BXVector3& cell)
{
    // The height difference counts in both directions, so a deep drop qualifies as well as a rise.
    // On equal heights the later cell becomes the highest. With the entry at height 10 and cells
    // at 12, 17, 20 and 20, the first high point is the 17 and the highest is the second 20.
    if (!smvFirstHighPoint.IsValid() && std::fabs(cell.y - smvInWaterInitalPos.y) > kHighPointThreshold)
        smvFirstHighPoint = cell;
    if (!smvHighestMapPoint.IsValid() || cell.y >= smvHighestMapPoint.y)
        smvHighestMapPoint = cell;
    return false;
}

uint32_t VantorFallInWater::BuildPathPoints(const BXVector3& entry, const BXVector3& landing, float rise, bool walked,
                                            BSplinePoint* points)
{
    if (walked && smvHighestMapPoint.IsValid()) {
        BXVector3 away = MathUtil::Flat(smvHighestMapPoint - landing);
        // Keeps the peak at least 10 units away horizontally from the landing place, so the
        // descent does not become too steep. With the landing at the origin, a peak at (3, 12, 4)
        // is 5 away and moves out to (6, 12, 8).
        if (away.SquaredLength() < kHighPointMinDistance * kHighPointMinDistance) {
            if (IsTiny(std::sqrt(away.SquaredLength())))
                away = BXVector3(0.0f, 0.0f, kHighPointMinDistance);
            else
                away.SetLength(kHighPointMinDistance);
            smvHighestMapPoint = BXVector3(landing.x + away.x, smvHighestMapPoint.y, landing.z + away.z);
        }
    } else {
        // Without a usable walk the peak is the midpoint; the minimum height below still lifts it
        // over the landing place.
        smvHighestMapPoint = (entry + landing) * 0.5f;
    }
    // References to the static points, so the height changes below are written back to them.
    BXVector3& first = smvFirstHighPoint;
    BXVector3& highest = smvHighestMapPoint;
    const float floor = landing.y + kPathMinRiseAboveLanding;
    uint32_t count = 3;
    if (first.IsValid() && (first - highest).SquaredLength() > kFourPointSpacingSq) {
        // Both points get the same height, the greatest of the two and the minimum over the
        // landing, so the stretch between them runs level.
        const float top = std::max({first.y, highest.y, floor});
        first.y = top;
        highest.y = top;
        // The walk's order says nothing about which of the two is nearer the entry, so they are
        // sorted by distance before becoming points 1 and 2.
        const bool firstNearer = (first - entry).SquaredLength() <= (highest - entry).SquaredLength();
        const BXVector3& nearer = firstNearer ? first : highest;
        const BXVector3& farther = firstNearer ? highest : first;
        const BXVector3 p1 = OnSegmentAt(entry, landing, nearer, top + rise);
        const BXVector3 p2 = OnSegmentAt(entry, landing, farther, top + rise);
        // Each point holds its position, the handle toward the previous point and the handle
        // toward the next. The outer handles are flattened, so the curve passes through both
        // points level.
        points[1] = {p1, p1 + MathUtil::Flat(entry - p1) * kHandleLong, p1 + (p2 - p1) * kHandleShort};
        points[2] = {p2, p2 + (p1 - p2) * kHandleShort, p2 + MathUtil::Flat(landing - p2) * kHandleLong};
        count = 4;
    } else {
        // With the landing at height 4, a peak at 6 is lifted to 9; a block rise of 2 then puts
        // the middle point at 11.
        highest.y = std::max(highest.y, floor);
        const BXVector3 p1 = OnSegmentAt(entry, landing, highest, highest.y + rise);
        points[1] = {p1, p1 + MathUtil::Flat(entry - p1) * kHandleHalf,
                     p1 + MathUtil::Flat(landing - p1) * kHandleHalf};
    }
    // The end handles point straight up, so the hero leaves the water vertically and comes down on
    // the landing place from above. With the entry at 0 and the next point at 11, the handle is
    // 7.26 long.
    const float firstRise = kHandleLong * std::fabs(entry.y - points[1].position.y);
    points[0] = {entry, entry, MathUtil::Raised(entry, firstRise)};
    // count - 2 is the last inner point, 1 on a three-point path and 2 on a four-point one.
    const float lastRise = kHandleLong * std::fabs(landing.y - points[count - 2].position.y);
    points[count - 1] = {landing, MathUtil::Raised(landing, lastRise), landing};
    return count;
}

BXVector3 VantorFallInWater::GetHeroPos() const
{
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

void VantorFallInWater::PlaceHero(const BXVector3& pos) const
{
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &pos);
}
