// The Saurian's camera and head layers: automatic framing of the fight's
// focus while the player leaves the camera alone, and the head turned
// toward the hero.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// Camera steering above this on either axis holds the framing off.
static constexpr float kfSaurianSteerDeadZone = 0.05f;
// Time the player's own camera angle is kept after steering stops. UpdateCamera refills it while
// the stick is off centre and counts it down afterwards.
static constexpr float kfSaurianSteerHold = 2.0f;
// A hero move beyond this (squared) between two frames lets framing resume.
static constexpr float kfSaurianHeroMovedSq = 0.01f;
// A focus further from the screen centre than this is panned to.
static constexpr float kfSaurianFramingReach = 0.75f;
static constexpr uint32_t kSaurianScreenFlags = 1;
static constexpr float kfSaurianPanSpeed = 3.1415927f;
static constexpr uint8_t kSaurianMoveLanding = 15;
static constexpr float kfSaurianHeadTurnSpeed = 3.1415927f;

static BXVector3 SaurianCamPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// The selector's message goes to the hero. EnterCamera sends 1 and ExitCamera sends 0, so the two
// must stay paired or the setting outlives the fight's camera layer.
static void SaurianTellSelector(uint8_t value)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgAlwaysThreat,
                                &value);
}

void Saurian::EnterCamera(uint32_t)
{
    SaurianTellSelector(1);
    // An empty hold and framing switched on let the first update with a focus frame it at once,
    // without waiting for the hero to move.
    mfCameraHoldTimer = 0.0f;
    mbAutoFraming = 1;
    mLastHeroPos = SaurianCamPosOf(PlayerData::smPlayerInfo.mhHero);
}

void Saurian::ExitCamera(uint32_t)
{
    SaurianTellSelector(0);
}

void Saurian::UpdateCamera(float dt)
{
    // This early way out leaves the hold timer and the remembered hero position as they were, so
    // both carry on from there when framing is possible again.
    if (mucFocus == FOCUS_NONE || PlayerData::mbIsWebRushSelectorActive)
        return;
    const BXVector3 focus =
        mucFocus == FOCUS_PHASE1_OBJECT ? SaurianCamPosOf(mhFocusObject) : BXVector3(0.0f, 0.0f, 0.0f);

    GameObjHandle camera = kNoGameObjHandle;
    float input[2] = {0.0f, 0.0f};
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &camera);
        // Without a live camera the input stays at zero, which counts as the player not steering.
        if (camera != kNoGameObjHandle && !GLAPIGameObj::IsKilled(camera, nullptr))
            gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kGetCameraInput, input);
    }
    const bool steering = std::fabs(input[0]) > kfSaurianSteerDeadZone || std::fabs(input[1]) > kfSaurianSteerDeadZone;

    const BXVector3 hero = SaurianCamPosOf(PlayerData::smPlayerInfo.mhHero);
    // The remembered position changes only when the limit is crossed, so slow walking adds up. At
    // 0.04 per frame the distance is 0.04, 0.08, then 0.12, and the third frame passes 0.1, whose
    // square is the limit.
    const bool heroMoved = (hero - mLastHeroPos).SquaredLength() > kfSaurianHeroMovedSq;
    if (heroMoved)
        mLastHeroPos = hero;

    if (steering) {
        mfCameraHoldTimer = kfSaurianSteerHold;
        mbAutoFraming = 0;
    } else {
        if (mfCameraHoldTimer > 0.0f)
            mfCameraHoldTimer -= dt;
        // The hold running out is not enough: a hero who stands still keeps the angle the player
        // chose.
        if (mfCameraHoldTimer < 0.0f && heroMoved)
            mbAutoFraming = 1;
    }
    if (mbAutoFraming != 0)
        AutoFrame(focus, camera);
}

void Saurian::AutoFrame(const BXVector3& focus, GameObjHandle camera)
{
    if (gpAPICamera == nullptr || gpAPILogic == nullptr)
        return;
    BUVector3 screen(0.0f, 0.0f, 0.0f);
    gpAPICamera->WorldToScreen(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, focus,
                               kSaurianScreenFlags, screen);
    // Moves the screen centre to zero and doubles the offsets. A focus at x 0.9, y 0.5, depth 0
    // gives 0.8, squared 0.64, above 0.5625, and is panned to; at x 0.8 it gives 0.36 and is left
    // alone. The negated test below also leaves on a result that is not a number.
    const BXVector3 off(2.0f * (screen.x - 0.5f), 2.0f * (screen.y - 0.5f), 2.0f * screen.z);
    if (!(off.SquaredLength() > kfSaurianFramingReach * kfSaurianFramingReach))
        return;
    CameraPanToPointData pan{};
    pan.mPoint = focus;
    pan.mfPanSpeed = kfSaurianPanSpeed;
    pan.mhRequester = kNoGameObjHandle;
    // The same camera receives a request from the third-person camera's messages and one from the
    // web-rush camera's, without a check of which kind is active.
    gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
    WebRushCamMoveData move{};
    move.mTarget = focus;
    move.mfRotationRate = kfSaurianPanSpeed;
    move.muiLandingKind = kSaurianMoveLanding;
    gpAPILogic->SendMessage(camera, nullptr, CameraWebRush::kMsgMoveData, &move);
}

// --- Head -------------------------------------------------------------------------------------

void Saurian::EnterHeadTracking(uint32_t)
{
    mfHeadYaw = 0.0f;
    mfWantedHeadYaw = 0.0f;
}

void Saurian::UpdateHeadTracking(float dt)
{
    // Zero is the fallback, so the head swings back to the front when tracking is off. The length
    // test below keeps the division from meeting a hero at the same spot.
    mfWantedHeadYaw = 0.0f;
    BUVector3 front, pos;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, &front, &pos);
    const BXVector3 toHero = SaurianCamPosOf(PlayerData::smPlayerInfo.mhHero) - BXVector3(pos);
    if (mbHeadTracking != 0 && toHero.SquaredLength() > 0.0f) {
        const float angle =
            -MathUtil::GetHorizontalAngle(BXVector3(front), toHero * (1.0f / std::sqrt(toHero.SquaredLength())));
        // A hero 135 degrees round is followed only to 90, the limit on either side.
        mfWantedHeadYaw = std::fmax(-kfMaxHeadYaw, std::fmin(kfMaxHeadYaw, angle));
    }
    const float difference = MathUtil::WrapAngle(mfWantedHeadYaw - mfHeadYaw);
    // The turning speed grows with the remaining angle, so the head eases in: 1 radian away it
    // turns at about 3.14 per second, 0.5 away at half that.
    mfHeadYaw = MathUtil::DoLinearAngleInterpolation(dt, mfHeadYaw, mfWantedHeadYaw,
                                                     kfSaurianHeadTurnSpeed * std::fabs(difference));
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgPostAnimHeadTracking, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

void Saurian::PostAnimHeadTracking()
{
    BUVector3 side, up, front;
    GLAPI3dObj::BoneGetWorldPos(mhSelf, nullptr, muiHeadBone, &side, &up, &front, nullptr);
    const float c = std::cos(mfHeadYaw);
    const float s = std::sin(mfHeadYaw);
    // Turns the front about the bone's own up axis, starting from the pose the bone has now. The
    // yaw is therefore added to that pose, and applying it twice to one pose would double it.
    const BUVector3 turnedFront = BXVector3(front) * c - BXVector3(side) * s;
    GLAPI3dObj::BoneSetWorldPos(mhSelf, nullptr, muiHeadBone, &up, &turnedFront, nullptr);
}
