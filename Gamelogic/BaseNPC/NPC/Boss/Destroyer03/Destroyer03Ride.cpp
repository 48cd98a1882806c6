// The third destroyer's ride frame: the fight stays authored in a rest pose
// around a reference point, and the instance transform maps that pose onto
// the boss's carrying bone every frame, for the overridden objects, the web
// ropes, the camera, the hero's up and the audio listener.
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GORenderPosOverride.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The ride's listener goes into this engine slot; EnterInstancesActive fills the slot and
// ExitInstancesActive empties it.
constexpr uint32_t kListenerIndex = 1;
constexpr float kfPi = 3.14159265f;
constexpr float kfTwoPi = 6.2831853f;
// Equals ten degrees in radians, the same unit as kfPi and kfTwoPi that go into the same
// interpolation.
constexpr float kfUpTurnSpeed = 0.17453292f;
constexpr float kfInverseTolerance = 1e-6f;

// Builds a row-vector matrix: rows 0 to 2 are the axes and row 3 the position. The defaults form
// an identity frame, which is what the caller gets if GetPos leaves the outputs alone.
BXMatrix4 FrameOf(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

BXMatrix4 Translation(const BXVector3& t)
{
    return BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), t);
}

void PlaceAtIdentity(GameObjHandle object)
{
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->SetPos(object, nullptr, &up, &at, &position);
}

// v with its y raised to at least minY and (x, z) rescaled so that the
// vector stays of unit length.
BXVector3 LimitElevation(const BXVector3& v, float minY)
{
    // A vector that is already high enough comes back as it is, without being normalised, so
    // callers pass unit vectors.
    if (v.y >= minY)
        return v;
    // Length left for the horizontal part once y is fixed at minY. With minY 0.6 this is 0.8, so
    // (1, 0, 0) becomes (0.8, 0.6, 0), still of length 1. minY must lie within -1 to 1 for the
    // root to exist.
    const float flat = std::sqrt(1.0f - minY * minY);
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // A vector with no horizontal part has no heading to keep and would divide by zero below, so
    // straight up is returned.
    if (length <= 0.0f)
        return BXVector3(0.0f, 1.0f, 0.0f);
    return BXVector3(v.x * flat / length, minY, v.z * flat / length);
}

// Without an engine interface the step is zero, so the camera's sample timer stands still.
float FrameStep()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
}

} // namespace

void Destroyer03::EnterInstancesActive(uint32_t)
{
    InitInstancing();
    gpAPIAudio2->SetListener(kListenerIndex, mhListener, nullptr);
}

// Queues the listener placement for a later engine phase from each update, after dropping extras
// that were killed.
void Destroyer03::UpdateInstancesActive(float)
{
    RemoveKilledExtraOverrides();
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&Destroyer03::PostPhysicUpdateInstances));
}

void Destroyer03::ExitInstancesActive(uint32_t)
{
    gpAPIAudio2->SetListener(kListenerIndex, kNoGameObjHandle, nullptr);
    DisableInstancing();
}

void Destroyer03::RemoveKilledExtraOverrides()
{
    // Walks from the back, so the last entry moved into a freed slot has already been checked.
    // With A, B, C and A killed, slot 0 takes C and the count falls to 2; the order of the extras
    // is not kept.
    for (uint32_t i = muiExtraCount; i-- > 0;) {
        if (gpAPIGameObj->IsKilled(mahExtra[i], nullptr))
            mahExtra[i] = mahExtra[--muiExtraCount];
    }
}

// Swaps the game's default camera for an instance that stays in the rest pose. The original is
// taken off its holder, so TransformCamera can place it in the world without a parent moving it
// too.
void Destroyer03::InitInstancing()
{
    GameObjHandle* cameras = PlayerData::smPlayerInfo.mahCameras;
    // Saved on the first call only, while the slot still holds the original and it still hangs on
    // its bone. The bone has to be read before LeaveParent below.
    if (mhSavedCamera == kNoGameObjHandle) {
        mhSavedCamera = cameras[PLAYERDATA_CAMLENSE_DEFAULT];
        muiSavedCameraBone = gpAPIGameObj->GetParentBone(mhSavedCamera, nullptr);
    }
    EnableRenderPosOverride(true);
    gpAPIGameObj->LeaveParent(mhSavedCamera, nullptr);
    PlaceAtIdentity(mhCameraInstance);
    gpAPI3dObj->AddChild(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, mhCameraInstance, nullptr,
                         muiSavedCameraBone);
    cameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhCameraInstance;
    // The slot after the default one keeps the original camera within reach during the ride;
    // DisableInstancing puts the original in both slots.
    cameras[PLAYERDATA_CAMLENSE_DEFAULT + 1] = mhSavedCamera;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    GameObjHandle instance = mhCameraInstance;
    SendTo(hero, kMsgHeroCamera, &instance);
    GameObjHandle self = mhSelf;
    PostTo(hero, kMsgHeroRideListener, &self, sizeof(self));
    if ((muiFlags & kFlagListening) == 0) {
        SendTo(CameraManager::smhMyHandle, CameraMsg::kAddUpdateListener, &self);
        muiFlags |= kFlagListening;
    }
    muiFlags |= kFlagInstancing;
}

// Takes back the steps of InitInstancing. The flag test makes a second call harmless: without it
// the hero would be placed through the ride transform again.
void Destroyer03::DisableInstancing()
{
    if ((muiFlags & kFlagInstancing) == 0)
        return;
    // This call already clears kFlagInstancing, so the test above has to come first.
    EnableRenderPosOverride(false);
    WebRope::CancelWorldTransform();
    gpAPIGameObj->LeaveParent(mhCameraInstance, nullptr);
    PlaceAtIdentity(mhSavedCamera);
    gpAPI3dObj->AddChild(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, mhSavedCamera, nullptr, muiSavedCameraBone);
    GameObjHandle* cameras = PlayerData::smPlayerInfo.mahCameras;
    cameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhSavedCamera;
    cameras[PLAYERDATA_CAMLENSE_DEFAULT + 1] = mhSavedCamera;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const GameObjHandle none = kNoGameObjHandle;
    SendTo(hero, kMsgHeroCamera, &none);
    // The hero keeps the place it appeared at on the moving boss.
    PostHeroPlace(FrameOf(hero) * mInstance);
    GameObjHandle self = mhSelf;
    PostTo(hero, kMsgHeroRideEnd, &self, sizeof(self));
    if ((muiFlags & kFlagListening) != 0) {
        SendTo(CameraManager::smhMyHandle, CameraMsg::kRemoveUpdateListener, &self);
        muiFlags &= static_cast<uint8_t>(~kFlagListening);
    }
    muiFlags &= static_cast<uint8_t>(~kFlagInstancing);
}

// Uses kFlagInstancing as its own on/off memory, so asking for the current state does nothing. The
// boss is registered as override manager before the objects are switched over, and empty handles
// are skipped.
void Destroyer03::EnableRenderPosOverride(bool on)
{
    if (((muiFlags & kFlagInstancing) != 0) == on)
        return;
    if (on)
        muiFlags |= kFlagInstancing;
    else
        muiFlags &= static_cast<uint8_t>(~kFlagInstancing);
    gpAPIGameObj->SetRenderPosOverrideMgr(on ? mhSelf : kNoGameObjHandle, nullptr);
    auto set = [on](GameObjHandle object) {
        if (object != kNoGameObjHandle)
            gpAPIGameObj->SetEnableRenderPosOverride(object, nullptr, on);
    };
    set(PlayerData::smPlayerInfo.mhHero);
    set(mhManagerGhost);
    for (GameObjHandle ghost : mahHeroGhosts)
        set(ghost);
    for (uint32_t i = 0; i < muiRideAlongCount; ++i)
        set(mahRideAlong[i]);
    for (uint32_t i = 0; i < muiExtraCount; ++i)
        set(mahExtra[i]);
    set(mhImpact);
    for (GameObjHandle projectile : mahProjectiles)
        set(projectile);
}

// Answers the override request by giving all records the same rest-to-boss transform. Just the
// first three columns of each row are written; the fourth stays as the sender filled it.
void Destroyer03::WriteRenderPositions(void* data) const
{
    const auto* message = static_cast<const GORenderPosOverride::Message*>(data);
    if (message == nullptr || message->records == nullptr)
        return;
    for (uint32_t i = 0; i < message->count; ++i) {
        GORenderPosOverride::Record& record = message->records[i];
        for (int row = 0; row < 4; ++row) {
            const BXVector3 values = mInstance.GetRow(row);
            record.matrix[row][0] = values.x;
            record.matrix[row][1] = values.y;
            record.matrix[row][2] = values.z;
        }
    }
}

// Refreshes the transform first, because the web ropes and TransformCamera both read mInstance
// from this frame.
void Destroyer03::PostPhysicInstancesUpdate()
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiBossBone, &right, &up, &at, &position);
    // Vectors multiply from the left, so the reference offset is removed first and the bone frame
    // applied after. With the reference at (0, 10, 0), a point at (0, 12, 0) becomes (0, 2, 0) in
    // bone space, and the reference itself lands on the bone's origin.
    mInstance = Translation(mReference * -1.0f) * BXMatrix4::FromRows(right, up, at, position);
    WebRope::SetWorldTransform(mInstance);
    TransformCamera(FrameStep());
    UpdateHeroUp();
}

// The ring must hold at least one sample; TransformCamera checks the count before it calls this.
const BXVector3& Destroyer03::GetOldestUpSample() const
{
    BU_ASSERT(muiSampleCount > 0, "no up sample taken yet");
    return maUpSamples[muiSampleHead];
}

void Destroyer03::TransformCamera(float dt)
{
    // The instance camera moves in the rest pose; this product is where it would be on the moving
    // boss.
    const BXMatrix4 camera = FrameOf(mhCameraInstance) * mInstance;
    mfSampleTimer -= dt;
    if (mfSampleTimer <= 0.0f) {
        // Adding the step instead of resetting keeps the overshoot. With a step of 0.1, a timer of
        // 0.02 and dt 0.05, it reaches -0.03 and restarts at 0.07.
        mfSampleTimer += kfSampleStep;
        const BXVector3 sample = LimitElevation(camera.GetRow(1), kfMinCameraUp);
        // A full ring drops its oldest sample by moving the head on. With room for 4 and the head
        // at 0, the head becomes 1, the count 3, and the new sample goes to slot (1 + 3) % 4 = 0.
        if (muiSampleCount == kMaxUpSamples) {
            muiSampleHead = (muiSampleHead + 1) % kMaxUpSamples;
            --muiSampleCount;
        }
        maUpSamples[(muiSampleHead + muiSampleCount) % kMaxUpSamples] = sample;
        ++muiSampleCount;
    }
    // Turning toward the oldest sample, not the newest, makes the camera's roll trail the boss and
    // evens out short jolts.
    if (muiSampleCount > 0)
        mSmoothedUp = MathUtil::DoZoneAngleInterpolation(dt, mSmoothedUp, GetOldestUpSample(), kfPi, kfTwoPi,
                                                         kfUpTurnSpeed, kfUpTurnSpeed);
    const BUVector3 up = mSmoothedUp;
    const BUVector3 at = camera.GetRow(2);
    const BUVector3 where = camera.GetTranslation();
    gpAPIGameObj->SetPosAt(mhSavedCamera, nullptr, &up, &at, &where);
    uint8_t keepWorldUp = 0;
    // Sent on each call to whichever camera is active, so one that becomes active during the ride
    // gets it too.
    SendTo(CameraManager::GetActiveCamHandle(), Camera3rd::kMsgKeepWorldUp, &keepWorldUp);
}

void Destroyer03::UpdateHeroUp()
{
    const BXMatrix4 boss = FrameOf(kSelf);
    // The y parts of the boss's three axes give the world's up as seen from the boss, which suits
    // a hero who lives in the rest pose. An upright boss gives (0, 1, 0).
    BXVector3 up(boss.GetRow(0).y, boss.GetRow(1).y, boss.GetRow(2).y);
    up = LimitElevation(up, kfMinHeroUp);
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroUp, &up);
}

// Carries the in-game listener from the rest pose onto the boss, so sound is heard from where the
// ride is shown. It relies on mInstance having been refreshed by PostPhysicInstancesUpdate.
void Destroyer03::PostPhysicUpdateInstances(float)
{
    const BXMatrix4 listener = FrameOf(InGameListener::GetHandle()) * mInstance;
    const BUVector3 up = listener.GetRow(1);
    const BUVector3 at = listener.GetRow(2);
    const BUVector3 where = listener.GetTranslation();
    gpAPIGameObj->SetPos(mhListener, nullptr, &up, &at, &where);
}
