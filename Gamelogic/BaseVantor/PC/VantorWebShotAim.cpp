// The web shot's geometry: target choice among the registered web-shot
// targets, the aim angles that pick the aiming animations, the arm-path
// check, the projectile's spawn and launch, and the camera framing.
#include <algorithm>
#include <cmath>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using TargetInfo = WebshotTargetModule::WebshotTargetInfo;

constexpr AnimTreeHandle kHeroTree = 0;
constexpr float kfPi = 3.1415927f;
constexpr float kfHalfPi = kfPi * 0.5f;
constexpr float kfQuarterPi = kfPi * 0.25f;

// Target search: indoors a shorter range, and a narrower stick cone.
constexpr uint32_t kIndoorContext = 1;
// Both ranges go to the view search only; the stick search has its own pair below. Indoors is
// decided by the player context, through Indoors().
constexpr float kfIndoorRange = 40.0f;
constexpr float kfOutdoorRange = 255.0f;
constexpr float kfStickDeadZone = 0.2f;
constexpr float kfIndoorStickRange = 10.0f;
// 0.5235988 is 30 degrees to either side of the stick direction. The outdoor value, 0.6108652, is
// 35 degrees.
constexpr float kfIndoorStickHalfAngle = 0.5235988f;
constexpr float kfOutdoorStickRange = 255.0f;
constexpr float kfOutdoorStickHalfAngle = 0.6108652f;
// The view search's cone is the horizontal half field of view less this.
constexpr float kfViewMargin = 0.05235988f;
// The main module's state bit that keeps the camera front unflattened and
// prefers the view search.
constexpr uint32_t kStateFlagFreeAim = 0x8000;
constexpr float kfMinFrontSquared = 1e-12f;

// A target's aim point query: no bone, offset in bone space.
constexpr uint32_t kAimPointBone = MathUtil::kuiNoBone;
// Without a target the aim runs this far along the camera's view.
constexpr float kfFreeAimDistance = 1000.0f;
// Without a target a shot flies this far ahead of the camera holder.
constexpr float kfNoTargetDistance = 10.0f;

// The arm-path ray: one unit from each arm bone.
constexpr float kfArmRayLength = 1.0f;
constexpr uint32_t kArmRayFlags = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kArmRayEnvironmentMask = 1;
constexpr uint32_t kArmRayEnvironmentExclusion = 0x200000;

// Scatter of a shot without a target: up by -0.25 to 0.05, sideways by
// -0.25 to 0.25.
constexpr float kfScatterUpMin = -0.25f;
constexpr float kfScatterUpSpan = 0.3f;
constexpr float kfScatterSideMin = -0.25f;
constexpr float kfScatterSideSpan = 0.5f;
// Divisor that maps a random draw to 0 to 1, so a draw of 0 gives the minimum scatter and a draw
// of 32767 gives minimum plus span.
constexpr float kfRandMax = 32767.0f;
// The projectile starts this far ahead of the hand.
constexpr float kfSpawnAhead = 0.5f;

// Web-tech upgrades read by a launch and by the shot speed.
constexpr uint32_t kUpgradeTech16 = 16;
constexpr uint32_t kUpgradeTech17 = 17;
constexpr uint32_t kUpgradeTech18 = 18;
constexpr uint32_t kUpgradeTech19 = 19;
constexpr uint32_t kUpgradeTech20 = 20;
constexpr uint32_t kUpgradeTech21 = 21;
// The speed block's two speeds.
constexpr uint32_t kUpgradedSpeed1Offset = 12;
constexpr uint32_t kUpgradedSpeed2Offset = 16;

// Aim cues: the yaw bounds and the cue per side.
constexpr float kfCueBounds[] = {0.3926991f, 1.178097f, 1.963495f, 2.748894f};
// Five cues for four bounds: the fifth serves yaws beyond the last bound, 157.5 degrees. The first
// entry is the same in both tables because the centre cue has no side.
constexpr uint32_t kCuesRight[] = {0x6977ED76, 0xA47AF28A, 0xDB93A46F, 0x775EB4B2, 0xDFFA1F0B};
constexpr uint32_t kCuesLeft[] = {0x6977ED76, 0x15C2A569, 0x6A2BF38C, 0x3D1339B1, 0xE648149E};
// 22.5 degrees, the same size as the centre cue's half width. UpdateAnims replays the shot once
// the yaw's size has moved further than this from the one last played.
constexpr float kfReplayYaw = 0.3926991f;
constexpr uint32_t kShotPlayFlags = 1;
constexpr uint8_t kAimTransition = 1;
constexpr float kfAimBlend = 0.2f;
// The tree cue: cut in, or blended when the shot follows a recharge.
constexpr uint8_t kTreeFromRechargeTransition = 2;
constexpr float kfTreeFromRechargeBlend = 0.15f;
// The web-shot layer fades in to this weight.
constexpr float kfLayerWeight = 0.999f;
constexpr float kfLayerFadeTime = 0.25f;
constexpr unsigned int kLayerMoveMask = 0xFD00;

// The camera pan toward the target.
constexpr float kfPanSpeed = kfPi;
constexpr float kfLookAtLowering = 0.25f;

using MessageUtil::Send;

struct Frame {
    BXVector3 right{1.0f, 0.0f, 0.0f};
    BXVector3 up{0.0f, 1.0f, 0.0f};
    BXVector3 front{0.0f, 0.0f, 1.0f};
    BXVector3 position{0.0f, 0.0f, 0.0f};
};

// Reads an object's world axes and position. The locals start as the identity frame at the origin,
// so they hold defined values before GetPos is asked to fill them.
Frame ObjectFrame(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    return Frame{right, up, at, position};
}

// The same for one of the hero's own bones. Without the 3D object interface it returns the
// identity frame at the origin, so callers get a usable frame but not a real bone position.
Frame BoneFrame(uint32_t bone)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, &right, &up, &at, &position);
    return Frame{right, up, at, position};
}

GameObjHandle ActiveCamera()
{
    return PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
}

float CameraFov(GameObjHandle camera)
{
    return gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(camera, nullptr) : 0.0f;
}

float CameraAspect(GameObjHandle camera)
{
    return gpAPICamera != nullptr ? gpAPICamera->GetAspectRatio(camera, nullptr) : 0.0f;
}

bool Indoors()
{
    return PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
}

// Fills one record per wanted target. Record k carries the k-th earlier target as its wish, so the
// search can be compared against it afterwards, and slots past the end of the earlier list wish
// for nothing. With two earlier targets and a count of 3, the third record has no wish. The caller
// must keep count within kMaxTargets, the capacity of the list.
void FillRecords(StaticArray<TargetInfo, VantorWebShot::kMaxTargets>& records, const BaseArray<GameObjHandle>& previous,
                 unsigned int count)
{
    for (unsigned int k = 0; k < count; ++k) {
        TargetInfo record;
        record.mhWantedTarget = k < previous.GetCount() ? previous[k] : kNoGameObjHandle;
        records.PushBack(record);
    }
}

bool AnyFound(const StaticArray<TargetInfo, VantorWebShot::kMaxTargets>& records)
{
    return std::any_of(records.begin(), records.end(),
                       [](const TargetInfo& record) { return record.mhTarget != kNoGameObjHandle; });
}

// Casts a ray of zero radius from the bone along dir. The length is one unit only if dir is
// normalised, since the ray vector is dir times the length. Without physics it reports no hit,
// which ArmsPathClear then takes as a free arm.
bool ArmRayHits(uint32_t bone, const BXVector3& dir)
{
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn ray;
    ray.start = BoneFrame(bone).position;
    ray.rayVector = dir * kfArmRayLength;
    ray.radius = 0.0f;
    ray.flags = kArmRayFlags;
    ray.objectMask = 0;
    ray.environmentMask = kArmRayEnvironmentMask;
    ray.objectDisableMask = 0;
    ray.objectExclusionMask = 0;
    ray.ignoredObject = PSRayIntersectionIn::kNoObject;
    ray.environmentExclusionMask = kArmRayEnvironmentExclusion;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) != PSRayIntersectionOut::kResultNone;
}

} // namespace

// --- Targets ----------------------------------------------------------------------------------

void VantorWebShot::GetBestTargets(BaseArray<GameObjHandle>& previous, BaseArray<GameObjHandle>& out,
                                   unsigned int count)
{
    // The count is cut to what out can hold and to kMaxTargets, so FillRecords cannot overrun the
    // record lists below.
    count = std::min(count, std::min(out.GetCapacity(), kMaxTargets));
    Vantor* hero = GetVantor();
    const BXMatrix4 heroPos = PlayerData::GetHeroPos();
    const BXVector3 position = heroPos.GetTranslation();
    const Frame camera = ObjectFrame(ActiveCamera());
    const float range = Indoors() ? kfIndoorRange : kfOutdoorRange;
    float stick = 0.0f;
    BXVector3 stickDir;
    if (hero != nullptr)
        stickDir = hero->GetCombat().GetInputDirectionRelativeToCam(&stick, nullptr, nullptr, 0.0f, 0.0f);
    VantorModule* main = hero != nullptr ? hero->GetMainModule() : nullptr;
    const bool freeAim = main != nullptr && (main->GetStateFlag() & kStateFlagFreeAim) != 0;
    BXVector3 front = camera.front;
    // Unless the main module has the free-aim bit, the view direction is laid flat so that looking
    // up or down does not move the search cone. A camera looking straight up or down has almost no
    // flat part left, and the length check avoids dividing by it.
    if (!freeAim) {
        front.y = 0.0f;
        if (front.SquaredLength() > kfMinFrontSquared)
            front.Normalize();
    }

    // First search: around the stick direction, run only when the stick is past its dead zone. The
    // result is read through AnyFound even when the search was skipped, so the selection depends
    // on a fresh record carrying no target.
    StaticArray<TargetInfo, kMaxTargets> stickList;
    FillRecords(stickList, previous, count);
    const bool hadTargets =
        std::any_of(previous.begin(), previous.end(), [](GameObjHandle handle) { return handle != kNoGameObjHandle; });
    if (stick > kfStickDeadZone)
        WebshotTargetModule::GetBestTarget(
            stickList, position, camera.position, stickDir, Indoors() ? kfIndoorStickRange : kfOutdoorStickRange,
            Indoors() ? kfIndoorStickHalfAngle : kfOutdoorStickHalfAngle, false, false);
    const bool stickFound = AnyFound(stickList);
    // Kept means that some slot found again the very target it wished for, compared slot by slot
    // and not across the list.
    const bool kept = std::any_of(stickList.begin(), stickList.end(), [](const TargetInfo& record) {
        return record.mhTarget != kNoGameObjHandle && record.mhTarget == record.mhWantedTarget;
    });

    StaticArray<TargetInfo, kMaxTargets> viewList;
    FillRecords(viewList, previous, count);
    // Second search: along the view. It is skipped when the stick search held on to an earlier
    // target and free aim is off, because that result then stands.
    if (!(stickFound && kept && !freeAim)) {
        const GameObjHandle lens = ActiveCamera();
        // Turns the camera's field of view into a horizontal half angle by way of the aspect
        // ratio, then takes off the margin of 3 degrees. For an aspect of 16:9 and an angle of 60
        // degrees: atan(1.778 * 0.577) is about 45.7 degrees, which leaves about 42.7.
        const float halfAngle = std::atan(CameraAspect(lens) * std::tan(CameraFov(lens) * 0.5f)) - kfViewMargin;
        WebshotTargetModule::GetBestTarget(viewList, position, camera.position, front, range, halfAngle, true,
                                                  false);
    }
    const bool viewFound = AnyFound(viewList);
    // The view result wins if the stick found nothing, if there were earlier targets, or in free
    // aim. A stick result therefore wins over a view result on a first pick, with no earlier
    // targets and free aim off. If neither search found anything, the stick list is copied and its
    // empty handles clear the slots.
    const bool useView = viewFound && (!stickFound || hadTargets || freeAim);
    const StaticArray<TargetInfo, kMaxTargets>& chosen = useView ? viewList : stickList;
    // Writes only slots that out already has and does not grow it, so the caller must size the
    // array beforehand.
    for (unsigned int k = 0; k < count && k < out.GetCount(); ++k)
        out[k] = chosen[k].mhTarget;
}

// The helper is both question and answer: it starts as the target itself with no bone, and the
// target may rewrite it while handling the message. The origin counts as no answer, so a target
// whose real aim point is exactly the origin also falls back to its object position.
BXVector3 VantorWebShot::GetAimPoint(GameObjHandle target) const
{
    PositionHelper aim(target, kAimPointBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    Send(target, kMsgGetAimPoint, &aim);
    const BXVector3 point = aim.GetPos();
    if (point.SquaredLength() == 0.0f)
        return ObjectFrame(target).position;
    return point;
}

// Gives the aim direction from the hero's reference bone together with that bone's axes, which
// ComputeWantedAngles needs to express the direction as angles. With a target the direction runs
// to its aim point; without one it follows the render camera.
void VantorWebShot::GetVectorToTarget(GameObjHandle target, BXVector3& dir, BXVector3& boneFront, BXVector3& boneUp,
                                      BXVector3& boneRight)
{
    const Vantor* hero = GetVantor();
    const Frame bone = BoneFrame(hero != nullptr ? hero->GetBone(kReferenceBone) : 0);
    boneFront = bone.front;
    boneUp = bone.up;
    boneRight = bone.right;
    if (target != kNoGameObjHandle) {
        dir = GetAimPoint(target) - bone.position;
        dir.TryNormalize();
        return;
    }
    const GameObjHandle render = gpAPICamera != nullptr ? gpAPICamera->GetRenderCam(0) : kNoGameObjHandle;
    const Frame camera = ObjectFrame(render);
    BXVector3 f = camera.front;
    // On a wall the camera's front is used as it is, with neither the flattening nor the
    // correction for the distance between camera and bone.
    if (GetMainModuleType() == Vantor::VNMODULE_WALLIDLE) {
        dir = f;
        return;
    }
    // The vertical part of the view is flattened toward the horizon.
    f.y = f.y >= 0.0f ? f.y * f.y : f.y * f.y * f.y;
    // Aims at a point far along the view and not parallel to it, so that the line from the bone
    // meets the line of sight in the distance although the camera stands elsewhere.
    dir = camera.position + f * kfFreeAimDistance - bone.position;
    dir.TryNormalize();
}

// --- Aim angles -------------------------------------------------------------------------------

void VantorWebShot::ComputeWantedAngles(float& yaw, float& pitch)
{
    // Starts with slot 0 and then takes the last filled slot, so a later target overrides an
    // earlier one. With all slots empty the handle stays empty and GetVectorToTarget aims along
    // the camera.
    GameObjHandle target = mTargets[0];
    for (const GameObjHandle handle : mTargets)
        if (handle != kNoGameObjHandle)
            target = handle;
    BXVector3 dir;
    BXVector3 front;
    BXVector3 up;
    BXVector3 right;
    GetVectorToTarget(target, dir, front, up, right);
    // Stores the direction as a side effect, so each call refreshes mvAimDir along with the two
    // angles.
    mvAimDir = dir;
    yaw = MathUtil::Get2DVectorAngle(dir, front, up);
    // The axis square to both the aim and the bone's up, about which the pitch is measured. An aim
    // at right angles to up gives a pitch of 0, and one along up gives a quarter turn.
    BXVector3 side = dir.Cross(up);
    side.TryNormalize();
    pitch = kfHalfPi - MathUtil::Get2DVectorAngle(dir, up, side);
    // In an aerial fall an aim more than 45 degrees up is treated as straight ahead, which makes
    // GetDirectionCue return the centre cue.
    if (GetMainModuleType() == Vantor::VNMODULE_AERIALFALL && pitch > kfQuarterPi)
        yaw = 0.0f;
}

// Stores the angles limited to half a turn of yaw and a quarter turn of pitch either way. The time
// step has no influence, which is why PlayWebShotAnim can pass 0.
void VantorWebShot::UpdateGridTarget(float)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    ComputeWantedAngles(yaw, pitch);
    mfYaw = std::clamp(yaw, -kfPi, kfPi);
    mfPitch = std::clamp(pitch, -kfHalfPi, kfHalfPi);
}

// Tests both arms along one shared direction, the one from the reference bone to the first target,
// or along the camera's aim when slot 0 is empty. One blocked arm is enough to fail. Without a
// hero there is nothing to block and the answer is true.
bool VantorWebShot::ArmsPathClear()
{
    const Vantor* hero = GetVantor();
    if (hero == nullptr)
        return true;
    BXVector3 dir;
    BXVector3 front;
    BXVector3 up;
    BXVector3 right;
    GetVectorToTarget(mTargets[0], dir, front, up, right);
    if (ArmRayHits(hero->GetBone(kFirstArmBone), dir))
        return false;
    return !ArmRayHits(hero->GetBone(kSecondArmBone), dir);
}

// --- The throw --------------------------------------------------------------------------------

void VantorWebShot::HandleShootWebShot(unsigned int bone)
{
    // Targets are chosen again at the moment of the throw, with mPrevTargets as the wish, so the
    // shot follows the present stick and view and not those of the request.
    GetBestTargets(mPrevTargets, mTargets, muiTargetCount);
    const Frame hand = BoneFrame(bone);
    const Frame holder = ObjectFrame(PlayerData::smPlayerInfo.mhCameraHolder);
    for (uint32_t k = 0; k < muiTargetCount; ++k) {
        const GameObjHandle target = mTargets[k];
        // Without a target the point lies ahead of the hand along the camera holder's front.
        // AimAndThrowWebShot then adds the scatter to it.
        const BXVector3 point =
            target != kNoGameObjHandle ? GetAimPoint(target) : hand.position + holder.front * kfNoTargetDistance;
        AimAndThrowWebShot(mhShotTemplate, bone, point, target);
    }
}

// Copies the template, turns the copy toward the aim point and launches it. The order matters: the
// target is announced first, then the projectile is placed, prepared and launched, and the
// listeners hear of it last, when it is already under way.
void VantorWebShot::AimAndThrowWebShot(GameObjHandle projectileTemplate, unsigned int bone, const BXVector3& aimPoint,
                                       GameObjHandle target)
{
    const GameObjHandle projectile = GLAPIGameObj::Copy(projectileTemplate, nullptr, nullptr, 0);
    BXVector3 start = BoneFrame(bone).position;
    BXVector3 point = aimPoint;
    SimpleProjectileData launch{PlayerData::smPlayerInfo.mhHero,
                                kNoGameObjHandle,
                                kNoGameObjHandle,
                                PositionHelper(),
                                GetUpgradeFlags(),
                                0.0f,
                                kLaunchKind};
    if (target != kNoGameObjHandle) {
        launch.mAimPoint.Init(target, kAimPointBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
        // If the target does not handle the question, the helper is set up afresh, so the launch
        // aims at the target object itself and not at anything a partial answer may have left.
        if (Send(target, kMsgGetAimPoint, &launch.mAimPoint) == 0)
            launch.mAimPoint.Init(target, kAimPointBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
        GameObjHandle aimed = target;
        Send(projectile, kMsgProjectileTarget, &aimed);
    } else {
        const BXMatrix4 hero = PlayerData::GetHeroPos();
        // Both draws come from the shared generator, the upward one first. For an upward draw of
        // 16383 the offset is -0.25 + 16383 * 0.3 / 32767, about -0.1, so such a shot drops
        // slightly. The offsets follow the hero's own axes, not the camera's.
        const float up = static_cast<float>(MathUtil::smRandGen.Rand());
        const float side = static_cast<float>(MathUtil::smRandGen.Rand());
        point += hero.GetRow(1) * (kfScatterUpMin + up * kfScatterUpSpan / kfRandMax);
        point += hero.GetRow(0) * (kfScatterSideMin + side * kfScatterSideSpan / kfRandMax);
    }
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(point - start, BXVector3(0.0f, 1.0f, 0.0f));
    // The frame is built from the hand before the start is moved. The shift runs along the line of
    // flight, so it does not change the direction.
    start += frame.GetAt() * kfSpawnAhead;
    const BUVector3 up = frame.GetUp();
    const BUVector3 at = frame.GetAt();
    const BUVector3 position = start;
    GLAPIGameObj::SetPos(projectile, nullptr, &up, &at, &position);
    Send(projectile, kMsgProjectilePrepare, nullptr);
    Send(projectile, kMsgLaunchProjectile, &launch);
    for (const GameObjHandle listener : mahShotListeners) {
        // Each listener gets its own copy of the handle, so one that writes to the message data
        // cannot change what the next one reads.
        GameObjHandle thrown = projectile;
        Send(listener, kMsgProjectileThrown, &thrown);
    }
}

// The upgrades form two pairs, 21 over 20 and 17 over 16, and the higher one of a pair hides the
// lower. With 16, 20 and 21 unlocked the result is 0x400 | 0x800 = 0xC00.
uint32_t VantorWebShot::GetUpgradeFlags()
{
    uint32_t flags = 0;
    if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech21))
        flags |= kLaunchFlagTech21;
    else if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech20))
        flags |= kLaunchFlagTech20;
    if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech17))
        flags |= kLaunchFlagTech17;
    else if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech16))
        flags |= kLaunchFlagTech16;
    return flags;
}

// --- Animations -------------------------------------------------------------------------------

uint32_t VantorWebShot::GetDirectionCue(float yaw)
{
    const float size = std::fabs(yaw);
    const uint32_t* cues = yaw >= 0.0f ? kCuesRight : kCuesLeft;
    for (uint32_t k = 0; k < std::size(kfCueBounds); ++k)
        if (size <= kfCueBounds[k])
            return cues[k];
    return cues[std::size(kfCueBounds)];
}

// Upgrade 19 is asked before 18, so the higher one decides when both are unlocked. A missing speed
// block falls back to the default speed.
float VantorWebShot::GetShotSpeed() const
{
    if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech19))
        return VantorModule::ReadParamFloat(mpSpeedParams, kUpgradedSpeed2Offset, kfDefaultSpeed);
    if (UpgradeManager::IsWebTechUpgradeUnlocked(kUpgradeTech18))
        return VantorModule::ReadParamFloat(mpSpeedParams, kUpgradedSpeed1Offset, kfDefaultSpeed);
    return kfDefaultSpeed;
}

void VantorWebShot::SetupAnimTreeAndCue(bool fromRecharge)
{
    AnimTreeHelper host(kHeroTree, kSelf);
    // The tree is started only if the host does not play it already. Otherwise mAnimTree keeps the
    // handle from the earlier start, and the plays below go to that running tree.
    if (host.GetPlaying(kBlenderHost) != mhTreeCue) {
        const unsigned int tree =
            host.Play(kBlenderHost, AnimCuePlay(mhTreeCue, 0, fromRecharge ? kTreeFromRechargeTransition : 0,
                                                fromRecharge ? kfTreeFromRechargeBlend : 0.0f));
        mAnimTree = AnimTreeHelper(tree, kSelf);
    }
    muiAimSet = AIMSET_STANDING;
    mAnimTree.Play(kBlenderShotPose, AnimCuePlay(mahAimSetCues[muiAimSet]));
    // The pose started above is stopped again at once. PlayWebShotAnim starts it anew with the
    // shot's flags and speed.
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue = mAnimTree.GetCueQuery();
        cue.muiNameCRC = kBlenderShotPose;
        gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, cue);
    }
}

void VantorWebShot::PlayWebShotAnim()
{
    mAnimTree.Play(kBlenderShotPose,
                   AnimCuePlay(mahAimSetCues[muiAimSet], kShotPlayFlags, 0, 0.0f, 0.0f, GetShotSpeed()));
    // The angles are refreshed before the cue is picked, so the aim animation fits the present
    // target. mfAnimYaw remembers the yaw this cue was chosen for, which UpdateAnims compares
    // against.
    UpdateGridTarget(0.0f);
    mfAnimYaw = mfYaw;
    const ResourceHandle cue =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, GetDirectionCue(mfYaw))
                                 : kNoResourceHandle;
    mAnimTree.Play(kBlenderAim, AnimCuePlay(cue, kShotPlayFlags, kAimTransition, kfAimBlend));
    FadeBlender();
}

void VantorWebShot::UpdateAnims()
{
    const uint32_t main = GetMainModuleType();
    const uint8_t wanted = main == Vantor::VNMODULE_WALLIDLE        ? AIMSET_WALLIDLE
                           : main == Vantor::VNMODULE_VERTICALPERCH ? AIMSET_VERTICALPERCH
                                                                    : AIMSET_STANDING;
    // Replays only when the pose set changes or the yaw's size has moved by more than 22.5
    // degrees. Going from 0.2 to 0.7 is a change of 0.5, above 0.393, and replays; going from 0.2
    // to 0.5 does not.
    if (wanted == muiAimSet && std::fabs(std::fabs(mfYaw) - std::fabs(mfAnimYaw)) <= kfReplayYaw)
        return;
    muiAimSet = wanted;
    PlayWebShotAnim();
}

void VantorWebShot::FadeBlender()
{
    if (gpAPIAnimation == nullptr)
        return;
    AnimTreeHelper host(kHeroTree, kSelf);
    BlenderGetParams blender = host.GetBlenderQuery();
    blender.muiNameCRC = kBlenderWebShot;
    BlenderFadeState fade;
    const bool known = gpAPIAnimation->BlenderGetFadeState(kSelf, nullptr, blender, fade);
    // The fade is set only if no fade toward the layer weight is known, so repeated calls during a
    // shot do not start it over. The exact comparison works because the end weight tested is the
    // same constant that is set here.
    if (!known || fade.mfEnd != kfLayerWeight)
        host.BlenderSetFade(kBlenderWebShot, kfLayerWeight, kfLayerFadeTime, 0);
    gpAPIAnimation->BlenderSetMoveChildren(kSelf, nullptr, blender, kLayerMoveMask);
}

// --- Camera -----------------------------------------------------------------------------------

void VantorWebShot::UpdateCamera(bool)
{
    if (mbCameraOnShot == 0)
        return;
    GameObjHandle target = kNoGameObjHandle;
    // The last filled slot is framed, the same choice ComputeWantedAngles makes, so camera and
    // pose agree on the target.
    for (const GameObjHandle handle : mTargets)
        if (handle != kNoGameObjHandle)
            target = handle;
    if (target == kNoGameObjHandle)
        return;
    BXVector3 point = GetAimPoint(target);
    ComputeLookAtPoint(point);
    GameObjHandle camera = kNoGameObjHandle;
    Send(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kGetActiveCamHandle, &camera);
    CameraPanToPointData pan{};
    pan.mPoint = point;
    pan.mfPanSpeed = kfPanSpeed;
    pan.mfVerticalFraming = 0.0f;
    pan.muiFlags = 0;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = 0;
    Send(camera, Camera3rd::kMsgCameraPanToPoint, &pan);
}

// Raises the point by a curve over the hero's distance, then lowers it by a quarter of the view's
// height at that distance. With 20 units and a field of view of 60 degrees the view is 2 * 20 *
// 0.577, about 23.1 units high, so the point drops by about 5.8.
void VantorWebShot::ComputeLookAtPoint(BXVector3& point)
{
    const float distance = std::sqrt((point - PlayerData::GetHeroPos().GetTranslation()).SquaredLength());
    point.y += mLookAtCurve.Sample(distance);
    point.y -= kfLookAtLowering * 2.0f * distance * std::tan(CameraFov(ActiveCamera()) * 0.5f);
}
