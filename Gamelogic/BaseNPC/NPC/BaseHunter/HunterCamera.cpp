// What a hunter gives the camera: it is spotted once the camera sees it
// clear, pans the camera to itself while the hero fights it, and stages the
// hero's camera bone during staged events.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kHeroCameraBone = 0x5284488D;
constexpr uint32_t kHeroLookBone = 0xA710E6BB;
constexpr uint32_t kNoBone = 255;
constexpr float kfLookAhead = 10.0f;

// Screen band in which the hunter counts as on screen.
constexpr float kfScreenLow = -0.25f;
constexpr float kfScreenHigh = 1.25f;
constexpr float kfScreenMiddle = 0.5f;
constexpr float kfTwoPi = 6.2831853f;
constexpr float kfRollReturnRate = 1.5707963f;
constexpr float kfRollRate = 6.2831853f;

// Focus: the hero's module types that fight hunters, his state flags that
// forbid it unless the allowing one is set, and the reach.
constexpr uint32_t kFightModuleA = 6;
constexpr uint32_t kFightModuleB = 17;
constexpr uint32_t kHeroFlagsNoFocus = 0x2080;
constexpr uint32_t kHeroFlagFocusAnyway = 0x100;
// This is 500 squared, because the distance test compares squared lengths.
constexpr float kfFocusReachSq = 250000.0f;
constexpr float kfPanFraming = 0.25f;
constexpr uint32_t kPanFlags = 0;
constexpr uint8_t kPanNoHold = 0;

// Staging.
constexpr float kfReferenceRate = 8.0f;
constexpr float kfReferenceReach = 2.0f;
constexpr float kfOffsetRate = 4.0f;
constexpr float kfLookRate = 6.0f;
constexpr float kfLookReach = 0.8f;
constexpr float kfJitter = 0.01f;
constexpr float kfUpRate = 8.0f;
constexpr float kfFullWeight = 1.0f;

BXVector3 Row(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

float MoveTowards(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// factor is a rate times the frame time: at rate 8 and 0.02 s it is 0.16, so 16 percent of the gap
// closes. The cap at 1 keeps a long frame from overshooting the target.
BXVector3 Follow(const BXVector3& value, const BXVector3& target, float factor)
{
    return value + (target - value) * std::min(factor, 1.0f);
}

BXVector3 Clamped(BXVector3 v, float length)
{
    // Long vectors are scaled down and short ones left alone: with length 2, a vector of length 5
    // is multiplied by 0.4. A zero vector skips the division.
    const float lengthSq = v.SquaredLength();
    if (lengthSq > length * length)
        v = v * (length / std::sqrt(lengthSq));
    return v;
}

BXVector3 Jitter()
{
    RandGen& rand = MathUtil::smRandGen;
    const float x = rand.Randf(-kfJitter, kfJitter);
    const float y = rand.Randf(-kfJitter, kfJitter);
    const float z = rand.Randf(-kfJitter, kfJitter);
    return BXVector3(x, y, z);
}

// The rows are right, up, at and position, the order the Row calls rely on when they ask for 1, 2
// or 3.
BXMatrix4 BoneWorldFrame(GameObjHandle object, uint32_t bone)
{
    BUVector3 right, up, at, position;
    gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

} // namespace

BXMatrix4 Hunter::HeroBoneFrame(uint32_t bone) const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t index = gpAPI3dObj->FindBoneIndexFromCRC(hero, nullptr, bone);
    if (index == kNoBone)
        return smVNFrame;
    return BoneWorldFrame(hero, index);
}

// After physics: the staging frame follows the hero's camera bone, the
// roll follows how far off-centre the hunter is, and the camera may focus
// it.
void Hunter::DriveCamera(float dt)
{
    const BXMatrix4 bone = HeroBoneFrame(kHeroCameraBone);
    // In this phase the staging values must survive, since StagedEventCamera follows on from those
    // of the frame before. The roll and the focus are left as they are too.
    if ((muiHunterFlags & kFlagWebRushPhase) != 0 && (muiHunterFlags & kFlagExactStreets) == 0)
        return;
    mStagingFrame = bone;
    mStagingCameraPos = Row(smVNFrame, 3);
    mStagingLookAt = Row(bone, 3) + Row(bone, 2) * kfLookAhead;
    bool inView = false;
    // The roll comes first because it fills inView and may set kFlagSpotted, so a hunter can be
    // spotted and focused in the same frame.
    UpdateCameraRoll(dt, inView);
    if ((muiHunterFlags & kFlagSpotted) != 0)
        UpdateCameraFocus(inView);
}

void Hunter::UpdateCameraRoll(float dt, bool& inView)
{
    const BXVector3 centre = Row(mFrame, 3);
    const BXVector3 camera = Row(smCameraFrame, 3);
    BUVector3 screen(0.0f, 0.0f, 0.0f);
    gpAPICamera->WorldToScreen(smhCamera, nullptr, centre, GLAPICamera::kWorldToScreenUnclamped, screen);
    // A point behind the camera can still project into the screen band, so the side it lies on is
    // tested separately, by the sign along the camera's at axis.
    const bool behind = (centre - camera) * Row(smCameraFrame, 2) < 0.0f;
    const bool outside =
        screen.x < kfScreenLow || screen.x > kfScreenHigh || screen.y < kfScreenLow || screen.y > kfScreenHigh;
    if (behind || outside) {
        mfCameraRoll = MoveTowards(mfCameraRoll, 0.0f, kfRollReturnRate * dt);
        return;
    }
    inView = true;
    if ((muiHunterFlags & kFlagSpotted) != 0) {
        const float dx = screen.x - kfScreenMiddle;
        const float dy = screen.y - kfScreenMiddle;
        // The squared distance from the middle is scaled to a full turn: at (1.0, 0.5) it is 0.25
        // and the target 1.57. At the band's corner (1.25, 1.25) it is 1.125, cut to 1, which
        // gives 6.28.
        const float target = kfTwoPi * std::clamp(dx * dx + dy * dy, 0.0f, 1.0f);
        mfCameraRoll = MoveTowards(mfCameraRoll, target, kfRollRate * dt);
        return;
    }
    BXVector3 blocked;
    // A true result means something blocks the line from camera to hunter, so spotting waits for a
    // later call. Once kFlagSpotted is set this branch is no longer reached, and the control is
    // told once while the flag stays.
    if (VisibilityRayCast(camera, centre - camera, blocked, 0.0f))
        return;
    muiHunterFlags |= kFlagSpotted;
    NotifyControl(HunterControl::kMsgHunterSpotted);
}

// A crashing or exploding hunter always holds the camera, a dead one lets
// go; otherwise the camera follows it while the hero fights it on foot and
// near, with no other hunter held.
void Hunter::UpdateCameraFocus(bool inView)
{
    const uint32_t move = GetCurrentState(SLOT_MOVE);
    if (move == STATE_STREET_CRASH || move == STATE_EXPLOSION) {
        FocusCamera();
        return;
    }
    if (move == STATE_DEAD) {
        ReleaseCameraFocus();
        return;
    }
    const uint32_t type = HeroMainModuleType();
    const GameObjHandle holder = smhCameraFocusOnHunter;
    // A holder that is switched off no longer counts, so a handle left behind by it cannot keep
    // the camera from other hunters.
    const bool otherHolds = holder != kNoGameObjHandle && holder != mhSelf && GLAPIGameObj::IsActive(holder, nullptr);
    const uint32_t heroFlags = PlayerData::smuiHeroStateFlags;
    // Flags 0x0080 forbid the focus; 0x0180 carries the overriding bit as well and allows it.
    const bool heroFree = (heroFlags & kHeroFlagsNoFocus) == 0 || (heroFlags & kHeroFlagFocusAnyway) != 0;
    const bool near = (Row(smVNFrame, 3) - Row(mFrame, 3)).SquaredLength() <= kfFocusReachSq;
    if (inView && !otherHolds && !PlayerData::mbIsWebRushSelectorActive && heroFree &&
        (type == kFightModuleA || type == kFightModuleB) && near) {
        FocusCamera();
        return;
    }
    ReleaseCameraFocus();
}

void Hunter::FocusCamera()
{
    if (smfCameraRotationY[muiHunterIndex] != 0.0f)
        ClaimFreeCameraPair();
    // The claim is made before a camera is asked for, so the hunter holds the focus even when no
    // active camera is returned.
    smhCameraFocusOnHunter = mhSelf;
    GameObjHandle camera = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle, &camera);
    if (camera == kNoGameObjHandle)
        return;
    CameraPanToPointData pan;
    pan.mPoint = Row(mFrame, 3);
    // The roll value serves as the pan speed, so a hunter far from the middle is panned to faster,
    // and the speed sinks towards 0 as it nears the middle.
    pan.mfPanSpeed = mfCameraRoll;
    pan.mfVerticalFraming = kfPanFraming;
    pan.muiFlags = kPanFlags;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = kPanNoHold;
    gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
}

// During a staged event the hero's camera bone is driven to a frame that
// looks from behind the hero along the hunter's side, faded in and out by
// the staging weight.
void Hunter::StagedEventCamera()
{
    const float dt = mfLastDt;
    const bool fadeOut = (muiHunterFlags & (kFlagExactStreets | kFlagWebRushOvertime)) != 0;
    // The weight moves by 1 per second, so a full fade takes one second; at 0 the bone is not
    // written.
    mfStagingWeight = fadeOut ? std::max(mfStagingWeight - dt, 0.0f) : std::min(mfStagingWeight + dt, kfFullWeight);
    if (mfStagingWeight <= 0.0f)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(hero, nullptr, kHeroCameraBone);
    const uint32_t reference = PlayerData::smPlayerInfo.mauiBoneIndices[BossUtil::kHeroReferenceBoneEntry];
    if (bone == kNoBone || reference == kNoBone)
        return;
    const BXMatrix4 boneFrame = BoneWorldFrame(hero, bone);
    const BXVector3 referencePos = Row(BoneWorldFrame(hero, reference), 3);

    const BXVector3 forward = Row(mFrame, 2);
    // drift is how far the followed point trails the hero's reference bone. Taking out its part
    // along the hunter's forward axis leaves a lag across that axis alone: at 0.02 s a sideways
    // gap of 1 shrinks to 0.84.
    BXVector3 drift = Follow(mStagingReference, referencePos, kfReferenceRate * dt) - referencePos;
    drift = drift - forward * (drift * forward);
    mStagingReference = referencePos + Clamped(drift, kfReferenceReach);

    const BXVector3 boneOffset = Row(boneFrame, 3) - referencePos;
    mStagingOffset = Follow(mStagingOffset, boneOffset, kfOffsetRate * dt);
    // Blending between two directions shortens the offset: halfway between perpendicular offsets
    // of length 4 it is 2.83 long. Scaling the unit direction to the bone's current distance keeps
    // the camera from dipping towards the hero.
    if (mStagingOffset.TryNormalize() > 0.0f)
        mStagingOffset = mStagingOffset * std::sqrt(boneOffset.SquaredLength());
    mStagingCameraPos = mStagingReference + mStagingOffset;

    const uint32_t lookBone = gpAPI3dObj->FindBoneIndexFromCRC(hero, nullptr, kHeroLookBone);
    const BXVector3 lookPos = lookBone != kNoBone ? Row(BoneWorldFrame(hero, lookBone), 3) : Row(boneFrame, 3);
    const BXVector3 look = Follow(mStagingLookAt, lookPos, kfLookRate * dt);
    // The lag is cut to 0.8 before the jitter is added. The jittered point is stored, but the next
    // call limits it again, so the shake cannot build up.
    mStagingLookAt = lookPos + Clamped(look - lookPos, kfLookReach) + Jitter();

    BXVector3 at = mStagingLookAt - mStagingCameraPos;
    at.TryNormalize();
    BXVector3 up = Follow(Row(mStagingFrame, 1), Row(boneFrame, 1), kfUpRate * dt);
    // The blended up axis need not be square to at. side is made from both, then up is rebuilt
    // from at and side so that the axes are perpendicular.
    BXVector3 side = up ^ at;
    side.TryNormalize();
    up = at ^ side;
    mStagingCameraPos = mStagingCameraPos + Jitter();
    mStagingFrame = BXMatrix4::FromRows(side, up, at, mStagingCameraPos);

    // At full weight a blend would give the staged frame itself, so it is written in world space
    // and the parent is not needed.
    if (mfStagingWeight >= kfFullWeight) {
        const BUVector3 y = up;
        const BUVector3 z = at;
        const BUVector3 p = mStagingCameraPos;
        gpAPI3dObj->BoneSetWorldPos(hero, nullptr, bone, &y, &z, &p);
        return;
    }
    const uint32_t parent = gpAPI3dObj->BoneGetParent(hero, nullptr, bone);
    const BXMatrix4 parentFrame = parent != kNoBone ? BoneWorldFrame(hero, parent) : BXMatrix4();
    // The local bone pose is relative to the parent, so the staged frame is brought into the
    // parent's space before the blend. At weight 0.25 the result lies a quarter of the way from
    // the bone's own pose to the staged one.
    BXMatrix4 staged;
    staged.GetTransformFromTo(parentFrame, mStagingFrame);
    BUVector3 right, localUp, localAt, localPos;
    gpAPI3dObj->BoneGetLocalPos(hero, nullptr, bone, &right, &localUp, &localAt, &localPos);
    BXMatrix4 blended;
    blended.Slerp(BXMatrix4::FromRows(right, localUp, localAt, localPos), staged, mfStagingWeight);
    const BUVector3 y = blended.GetRow(1);
    const BUVector3 z = blended.GetRow(2);
    const BUVector3 p = blended.GetRow(3);
    gpAPI3dObj->BoneSetLocalPos(hero, nullptr, bone, &y, &z, &p);
}
