/*
 * Keeps the hero on a ledge, held as a spline plus a distance along it, and lets him idle, run or
 * skid there. The check methods pick a ledge, store it with a start state and request the module;
 * activation then hands him straight to the perch or begins that state. A distance of FLT_MAX
 * means he has not been projected onto the stored spline yet, so code that changes the spline
 * resets it. The moving states rely on a physics follow context, while the physics handlers record
 * a blocking wall afresh for each step.
 */
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Physics contexts: running on the ledge, following the spline point, after.
constexpr uint32_t kPhysicContextLedge = 4;
constexpr uint32_t kPhysicContextFollow = 14;
// Besides restoring this context on leaving, the module uses it while the perch-to-move cue blends
// in, before the follow context takes over.
constexpr uint32_t kPhysicContextIdle = 6;
constexpr uint32_t kFollowPositionModule = 3;
// The hero's bone-table entries of the feet.
constexpr uint32_t kFirstFootBone = 8;
constexpr uint32_t kSecondFootBone = 9;
// Cue records: flags, transition, blend; every one starts at 0 and plays
// at rate and weight 1.
constexpr uint32_t kIdleCueFlags = 8;
constexpr uint8_t kIdleTransition = 2;
constexpr uint32_t kMoveCueFlags = 1;
constexpr uint8_t kMoveTransition = 1;
constexpr uint32_t kPerchToMoveCueFlags = 0x1018;
constexpr uint32_t kSkidCueFlags = 0x18;
constexpr uint8_t kPlayTransition = 2;
constexpr float kfCueBlend = 0.2f;
constexpr uint32_t kLastWord = 3;
// Walls across the ledge at body height stop the run.
constexpr float kfBlockMaxNormalY = 0.6f;
// Compared with the size of the dot product of contact normal and ledge tangent. With unit vectors
// 0.5 means the normal lies within 60 degrees of the ledge line, so a wall running alongside the
// ledge, with a dot near 0, does not block.
constexpr float kfBlockMinAcross = 0.5f;
// Measured upward from the hero's position, which the contact test takes as his feet.
constexpr float kfBlockMinHeight = 0.5f;
constexpr float kfSmallStepHeight = -1.0f;
// The skid turns the hero a little towards the foot ahead.
constexpr float kfSkidSideLean = 0.025f;
// A skid cue no longer than the stand gives no run-back ramp.
constexpr float kfNoRampTime = 1e-6f;
constexpr uint32_t kNoSpline = kNoGameObjHandle;
constexpr unsigned int kFullDistance = 0;
// A cursor no spline has stamped yet.
constexpr uint32_t kNoCursorStamp = 0xFFFFFFFFu;

// Row 3 of the hero's matrix holds the translation; the rows before it hold the axes.
BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetRow(3);
}

// Copies the axis rows and leaves the translation out, so the result can be used as a pure
// orientation.
BXMatrix3 HeroOri()
{
    BXMatrix3 ori;
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row)
        ori.SetRow(row, PlayerData::smHeroPos.GetRow(row));
    return ori;
}

BXMatrix3 Upright(const BXVector3& up, const BXVector3& front)
{
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(up, front);
    return ori;
}

} // namespace

VantorLedgeRun::VantorLedgeRun()
    : VantorModule(STATE_COUNT, 1), mTreeHelper(0, kSelf), mfDistance(FLT_MAX), mvBlockNormal(BXVector3::sInvalid)
{
    // Each state registers a step and an enter function and no others, so cleanup on leaving the
    // module has to happen in Deactivate, not in a state.
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&VantorLedgeRun::UpdateIdle),
               static_cast<TransitionFn>(&VantorLedgeRun::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&VantorLedgeRun::UpdateMove),
               static_cast<TransitionFn>(&VantorLedgeRun::EnterMove), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PERCHTOMOVE, static_cast<StepFn>(&VantorLedgeRun::UpdatePerchToMove),
               static_cast<TransitionFn>(&VantorLedgeRun::EnterPerchToMove), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_SKID, static_cast<StepFn>(&VantorLedgeRun::UpdateSkid),
               static_cast<TransitionFn>(&VantorLedgeRun::EnterSkid), nullptr, nullptr, nullptr, nullptr, kNoState);
    for (ResourceHandle& anim : mhAnims)
        anim = kNoResourceHandle;
    mSplineCursor.stamp = kNoCursorStamp;
}

VantorLedgeRun::~VantorLedgeRun() = default;

void VantorLedgeRun::InitAnimHandle()
{
    // Until this has run the handles hold kNoResourceHandle from the constructor, which is why
    // HandleAnimEnd turns that value away before comparing.
    for (uint32_t i = 0; i < ANIM_COUNT; ++i)
        mhAnims[i] = VantorHurtHelper::FindAnim(kauiAnimNames[i]);
    mhBlendCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kBlendCurveName);
}

// --- Entries --------------------------------------------------------------------

bool VantorLedgeRun::RequestSelf()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    // The callers store spline, distance and start state before this request, because Activate and
    // the first state read them.
    hero->SafeSetNextMainModule(this);
    return true;
}

// A ledge at or below the hero within reach: he lands on it and perches.
bool VantorLedgeRun::CheckLandOnLedge(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    const BXMatrix3 ori = HeroOri();
    // The last argument is kNoSpline, not mhIgnoredSpline, so a landing may take the very ledge
    // that the walking and vaulting checks are told to ignore.
    const GameObjHandle spline = LedgeRunManager::GetSpline(HeroPosition(), &ori, kfLandRadius,
                                                            LedgeRunManager::kFlagRejectAbove, nullptr, nullptr,
                                                            nullptr, kNoSpline);
    if (spline == kNoSpline)
        return false;
    // Activate turns an idle start into a perch unless the hero comes from the perch, so a landing
    // ends up perched rather than in the idle state.
    muiStartState = STATE_IDLE;
    mhSpline = spline;
    mfDistance = FLT_MAX;
    mfAllowedDirection = 0.0f;
    return RequestSelf();
}

bool VantorLedgeRun::CheckWalkToLedge(float dt)
{
    return CheckStickToLedgeRun(dt, HeroPosition(), kfWalkOnRadius);
}

bool VantorLedgeRun::CheckVaultOverToLedge(float dt)
{
    BUVector3 centre = HeroPosition();
    float radius = 0.0f;
    // Searches around the centre of the bounding sphere instead of the hero's position, with a
    // reach that grows with his size.
    gpAPI3dObj->GetBSphere(kSelf, nullptr, &centre, &radius);
    return CheckStickToLedgeRun(dt, centre, radius + kfVaultExtraRadius);
}

bool VantorLedgeRun::CheckStickToLedgeRun(float, const BXVector3& pos, float radius)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    const BXMatrix3 ori = HeroOri();
    BXVector3 point;
    BXVector3 tangent;
    float param = 0.0f;
    const GameObjHandle spline =
        LedgeRunManager::GetSpline(pos, &ori, radius, 0, &point, &tangent, &param, mhIgnoredSpline);
    if (spline == kNoSpline)
        return false;
    const float length = SplineLength(spline);
    // The spline parameter is a fraction of the length: 0.25 on a ledge 8 long gives a distance of
    // 2.
    const float along = param * length;
    const float facing = tangent * ori.GetAt();
    // Near the start of the spline, facing against the tangent means facing off its end, so the
    // ledge is refused there.
    if (along <= kfEndMargin && facing < 0.0f)
        return false;
    // The mirrored test for the far end. Requiring the point to lie beyond the start margin makes
    // the two cases exclusive: on a ledge so short that the margins overlap, a point inside the
    // start margin counts as the start, and facing forward is accepted.
    if (along > kfEndMargin && along >= length - kfEndMargin && facing > 0.0f)
        return false;
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    const float dot = stick * tangent;
    if (mfAllowedDirection != 0.0f && (dot > 0.0f ? 1.0f : -1.0f) == mfAllowedDirection)
        return false;
    // The absolute dot lets a push in either direction along the ledge start a run. A weak push,
    // or one mostly across the ledge, gives STATE_IDLE, which leads to the perch on activation.
    muiStartState =
        magnitude >= kfMoveStick && std::fabs(dot) >= skfTangentThresholdToMove ? STATE_MOVE : STATE_IDLE;
    mhSpline = spline;
    mfDistance = FLT_MAX;
    mfAllowedDirection = 0.0f;
    return RequestSelf();
}

// A push along the ledge: off the perch into PerchToMove, or from Idle into
// Move.
bool VantorLedgeRun::CheckLedgeMove(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mhSpline == kNoSpline || hero->IsDeathCurrentOrNext())
        return false;
    // Projects the hero when the ledge is newly stored. This also refreshes mvTangent, which
    // EnterPerchToMove uses without projecting him itself.
    if (mfDistance == FLT_MAX)
        PlaceOnSpline(HeroPosition());
    BXVector3 dir;
    bool strong = false;
    const bool valid = GetInput(dir, nullptr, &strong, nullptr, 0.0f);
    const bool current = hero->GetMainModule() == this;
    if (!current && mfAllowedDirection != 0.0f)
        return false;
    if (!valid || !strong)
        return false;
    muiStartState = hero->GetMainModule() == &hero->GetPerch() ? STATE_PERCHTOMOVE : STATE_MOVE;
    // When this module already runs, a state change is enough. Requesting the module is for
    // arrivals from elsewhere, such as the perch, and goes through Activate.
    if (current) {
        SetNextState(muiStartState, kExecutingSlot);
        return true;
    }
    return RequestSelf();
}

void VantorLedgeRun::SetCrawlEntry(ResourceHandle perchCue, GameObjHandle spline)
{
    // Activate uses this cue when the crawl was the previous module; other arrivals ignore it.
    mhCrawlPerchAnim = perchCue;
    SetEntrySpline(spline);
}

void VantorLedgeRun::SetEntrySpline(GameObjHandle spline)
{
    mhSpline = spline;
    // Forces a new projection, since a distance measured on the former spline means nothing on
    // this one. The start state is left as it was.
    mfDistance = FLT_MAX;
    mfAllowedDirection = 0.0f;
}

// --- Activation -----------------------------------------------------------------

void VantorLedgeRun::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    // Coming from the perch must skip this branch even with an idle start, or the hero would be
    // sent straight back to where he came from.
    if (previous != &hero->GetPerch() && muiStartState != STATE_MOVE) {
        // Landing, or standing still on arrival: the perch takes the hero.
        mfDetachTime = 0.0f;
        mfDetachRamp = 0.0f;
        ResourceHandle cue = kNoResourceHandle;
        if (previous == &hero->GetCrawl())
            cue = mhCrawlPerchAnim;
        else if (previous != nullptr && (previous->GetStateFlag() & kStateFlagOnGround) != 0)
            cue = mhAnims[ANIM_PERCH_ENTRY];
        Perch(cue);
        return;
    }
    mbMoveStarted = false;
    mbSkidRequested = false;
    mvBlockNormal = BXVector3::sInvalid;
    mfSpeed = 0.0f;
    // Drops the speed he arrived with before gravity goes off; otherwise a fall or a run would
    // carry on with nothing to stop it.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    hero->EnableGravity(false);
    mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraType));
    // Deactivate removes this flag again with the same primitive and flag, so the two calls must
    // stay matched.
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), kNoResponseObjFlag);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextLedge);
    SetNextState(muiStartState, kExecutingSlot);
}

void VantorLedgeRun::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->EnableGravity(true);
    VantorModuleCamera::Release(mhCamera);
    gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoResponseObjFlag);
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextIdle);
    muiStartState = STATE_IDLE;
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    const BaseObject* next = data.mpNextModule;
    const bool toPerch = next == &hero->GetPerch();
    // Remembers the ledge when the hero leaves for the perch or for obstacle avoidance, so that
    // the walking and vaulting checks pass it to the search as the one to ignore. Leaving for any
    // other module clears it.
    mhIgnoredSpline = toPerch || next == &hero->GetObstacleAvoidance() ? mhSpline : kNoSpline;
    // Returning here keeps spline, distance and allowed direction, which CheckLedgeMove needs when
    // a push takes the hero off the perch and back onto the ledge.
    if (toPerch)
        return;
    // Towards the perch the ledge stays for the way back.
    mhSpline = kNoSpline;
    mfDistance = FLT_MAX;
    mfAllowedDirection = 0.0f;
}

// The perch point on the ledge, facing the camera's horizontal view.
void VantorLedgeRun::Perch(ResourceHandle cue)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    VantorPerch& perch = hero->GetPerch();
    perch.SetEntryAnim(cue, kfPerchEntryBlend);
    BXVector3 point = HeroPosition();
    BUVector3 at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
    BXMatrix3 view;
    view.FromAtAndWantedUp(at, HeroOri().GetUp());
    // A hero just arriving is moved to the nearest ledge point. One who already has a distance, as
    // after idling, perches at his current position.
    if (mfDistance == FLT_MAX)
        point = PlaceOnSpline(point);
    // Picks the camera axis that gives a usable horizontal heading. In a steep upward view the
    // forward axis is nearly vertical, while the negated up axis still points ahead: with forward
    // (0, 0.9, 0.4) and up (0, 0.4, -0.9), the result is (0, -0.4, 0.9).
    const BXVector3 wanted = view.GetUp().y > view.GetAt().y ? view.GetAt() : -view.GetUp();
    perch.SetForcedPerch(point, Upright(BXVector3::sUnitY, wanted), kNoGameObjHandle);
    hero->SafeSetNextMainModule(&perch);
}

// --- Placement and animation ------------------------------------------------------

BXVector3 VantorLedgeRun::PlaceOnSpline(const BXVector3& pos)
{
    BUVector3 nearest = pos;
    BUVector3 tangent = mvTangent;
    // One query refreshes nearest point, tangent and distance together, so mvTangent matches the
    // stored distance. The tangent follows the spline's own direction, not the hero's facing;
    // callers flip it where needed.
    const float param = gpAPIBSpline->GetNearestPoint(mhSpline, nullptr, kFullDistance, pos, &nearest, &tangent);
    mvTangent = tangent;
    mfDistance = param * SplineLength(mhSpline);
    return nearest;
}

float VantorLedgeRun::SplineLength(GameObjHandle spline) const
{
    return gpAPIBSpline->GetLength(spline, nullptr);
}

void VantorLedgeRun::FirstEnterState(BXVector3& pos, BXMatrix3& ori)
{
    ori = HeroOri();
    pos = PlaceOnSpline(HeroPosition());
    // Chooses the ledge direction closer to the current facing, so snapping onto the ledge turns
    // the hero by at most a quarter turn. At exactly right angles the tangent itself is taken.
    const BXVector3 front = ori.GetAt() * mvTangent < 0.0f ? -mvTangent : mvTangent;
    ori = Upright(ori.GetUp(), front);
    mfIdleTime = 0.0f;
}

void VantorLedgeRun::UpdateFrontFoot(bool& out)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXVector3 pos = HeroPosition();
    const BXVector3 front = HeroOri().GetAt();
    BUVector3 first = pos;
    BUVector3 second = pos;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kFirstFootBone), nullptr, nullptr, nullptr, &first);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kSecondFootBone), nullptr, nullptr, nullptr, &second);
    // Projects both feet onto the facing and compares them. With offsets of 0.3 and -0.2 along it
    // the first foot leads; equal offsets count as the second foot. EnterSkid picks its animation
    // from this result.
    out = (BXVector3(first) - pos) * front > (BXVector3(second) - pos) * front;
}

// Fades the run tree in along the start-blend curve; past its range the
// fade blender stays at 0.
void VantorLedgeRun::UpdateTransitionBlend(float dt, ResourceHandle curve)
{
    mfBlendTime += dt;
    float minX = 0.0f;
    float maxX = 0.0f;
    gpAPICurve->GetRange(curve, minX, maxX);
    // The clamp keeps a curve that overshoots from giving a weight outside 0 to 1.
    const float weight =
        mfBlendTime < maxX ? std::clamp(gpAPICurve->GetYFromXAbs(curve, mfBlendTime), 0.0f, 1.0f) : 0.0f;
    mTreeHelper.BlenderSetFade(kBlenderRunFade, weight, 0.0f, 0);
}

void VantorLedgeRun::SetFollowTarget(const BXVector3& target, const BXVector3& direction) const
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        PhysicUtil::SetFollowPositionParams(hero->GetPhysicModule(kFollowPositionModule), target, &direction);
}

void VantorLedgeRun::LeaveToGroundMove() const
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
}

// --- Idle -----------------------------------------------------------------------

void VantorLedgeRun::EnterIdle(uint32_t previous)
{
    Vantor* hero = GetVantor();
    BXVector3 pos;
    BXMatrix3 ori;
    // Runs on every entry, not just the first: it renews distance and tangent and restarts the
    // idle clock. The position and orientation it returns are used only when the module has just
    // started.
    FirstEnterState(pos, ori);
    if (hero == nullptr)
        return;
    const AnimCuePlay cue(mhAnims[ANIM_IDLE], kIdleCueFlags, kIdleTransition, kfCueBlend, 0.0f, 1.0f, 1.0f,
                          kLastWord);
    // No previous state means the module has just been activated, so the hero is also placed on
    // the ledge. Coming from another state he already stands there and only the animation changes.
    if (previous == kNoState)
        hero->GetAnimTree().PlayAndMove(kBlenderMain, cue, pos, ori, true, nullptr, 0);
    else
        hero->GetAnimTree().Play(kBlenderMain, cue);
}

void VantorLedgeRun::UpdateIdle(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LEDGERUN_IDLE, dt))
        return;
    // The clock runs at a different rate when the stored speed is low, which shifts the moment he
    // settles into the perch.
    mfIdleTime += std::fabs(mfSpeed) < kfSlowArrival ? kfSlowIdleRate * dt : dt;
    BXVector3 dir;
    float dot = 1.0f;
    bool strong = false;
    const bool valid = GetInput(dir, &dot, &strong, nullptr, 0.0f);
    // The third argument is false just for a weak but valid push; no input at all and a strong
    // push both give true.
    if (UpdateDetach(dt, dot, !(valid && !strong), nullptr))
        return;
    if (valid && strong) {
        SetNextState(STATE_MOVE, kExecutingSlot);
        return;
    }
    if (mfIdleTime >= kfIdleToPerch)
        Perch(mhAnims[ANIM_IDLE_TO_PERCH]);
}

// --- Move -----------------------------------------------------------------------

void VantorLedgeRun::EnterMove(uint32_t previous)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const AnimCuePlay cue(mhAnims[ANIM_MOVE_TREE], kMoveCueFlags, kMoveTransition, kfCueBlend, 0.0f, 1.0f, 1.0f,
                          kLastWord);
    // A run that starts the module has to snap the hero to the ledge and give the follow module a
    // first target. Without that target, the follow context set below would work from whatever was
    // left there.
    if (previous == kNoState) {
        BXVector3 pos;
        BXMatrix3 ori;
        FirstEnterState(pos, ori);
        mTreeHelper = AnimTreeHelper(hero->GetAnimTree().PlayAndMove(kBlenderMain, cue, pos, ori, true, nullptr, 0),
                                     kSelf);
        SetFollowTarget(pos, BXVector3::sZero);
    } else {
        // Only a return from a skid restarts the fade here; entries from other states go on with
        // the time already gathered.
        if (previous == STATE_SKID)
            mfBlendTime = 0.0f;
        // The helper is rebuilt from the result of this play call, so that UpdateTransitionBlend
        // drives the tree just started and not an earlier one.
        mTreeHelper = AnimTreeHelper(hero->GetAnimTree().Play(kBlenderMain, cue), kSelf);
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextFollow);
    mbMoveStarted = true;
}

void VantorLedgeRun::UpdateMove(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LEDGERUN_MOVE, dt))
        return;
    // Refreshed on every running step because a skid reads it on entry and does not update it
    // while it lasts.
    UpdateFrontFoot(mbFirstFootFront);
    if (UpdateDisplacement(dt, nullptr, true) >= kfNoMove)
        UpdateTransitionBlend(dt, mhBlendCurve);
}

// --- PerchToMove ----------------------------------------------------------------

void VantorLedgeRun::EnterPerchToMove(uint32_t)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextIdle);
    const BXVector3 front = HeroOri().GetAt();
    const BXVector3 pos = HeroPosition();
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // The tangent turned a quarter turn in the horizontal plane: (0, 0, 1) becomes (1, 0, 0). The
    // sign of its dot with the facing tells which side of the ledge the perched hero looks to, and
    // so which turning animation fits.
    const BXVector3 side(mvTangent.z, 0.0f, -mvTangent.x);
    const ResourceHandle anim = mhAnims[front * side > 0.0f ? ANIM_PERCH_TO_MOVE_B : ANIM_PERCH_TO_MOVE_A];
    // Holds back displacement until the cue-blended-in message arrives, so the hero does not slide
    // along while still turning off the perch.
    mbMoveStarted = false;
    // Faces the ledge direction nearer to the stick. A stick at right angles, or at zero, gives
    // the tangent itself.
    const BXMatrix3 ori = Upright(BXVector3::sUnitY, stick * mvTangent < 0.0f ? -mvTangent : mvTangent);
    SetFollowTarget(pos, ori.GetAt());
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetAnimTree().PlayAndMove(
            kBlenderMain,
            AnimCuePlay(anim, kPerchToMoveCueFlags, kPlayTransition, kfCueBlend, 0.0f, 1.0f, 1.0f, kLastWord), pos,
            ori, false, nullptr, 0);
}

void VantorLedgeRun::UpdatePerchToMove(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LEDGERUN_MOVE, dt))
        return;
    UpdateFrontFoot(mbFirstFootFront);
    if (mbMoveStarted)
        UpdateDisplacement(dt, nullptr, true);
}

// --- Skid -----------------------------------------------------------------------

void VantorLedgeRun::EnterSkid(uint32_t)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextFollow);
    const BXMatrix3 frame = HeroOri();
    const BXVector3 pos = HeroPosition();
    SetFollowTarget(pos, BXVector3::sZero);
    const ResourceHandle anim = mhAnims[mbFirstFootFront ? ANIM_SKID_FIRST_FOOT : ANIM_SKID_SECOND_FOOT];
    const float lean = mbFirstFootFront ? -kfSkidSideLean : kfSkidSideLean;
    // The new facing is the reverse of the old one. The small sideways part keeps it from being an
    // exact half turn, for which neither turning direction would be shorter, and its sign follows
    // the leading foot.
    const BXMatrix3 ori = Upright(frame.GetUp(), -frame.GetAt() + frame.GetRight() * lean);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetAnimTree().PlayAndMove(
            kBlenderMain, AnimCuePlay(anim, kSkidCueFlags, kPlayTransition, kfCueBlend, 0.0f, 1.0f, 1.0f, kLastWord),
            pos, ori, true, nullptr, 0);
    mfSkidTime = 0.0f;
    mfSkidSpeed = mfSpeed;
}

void VantorLedgeRun::UpdateSkid(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_LEDGERUN_MOVE, dt))
        return;
    mfSkidTime += dt;
    // The speed comes from mfSpeed and the skid clock, not from the previous mfSkidSpeed, so
    // braking does not compound from step to step.
    mfSkidSpeed = SkidSpeed(mfSpeed);
    UpdateDisplacement(dt, &mfSkidSpeed, false);
}

// Brakes to a stand in a quarter second, stands, then runs back up to full
// speed by the end of the skid animation. A skid animation that ends before
// the stand does (or is no animation) runs back at full speed at once.
float VantorLedgeRun::SkidSpeed(float speedBefore) const
{
    // A speed of exactly 0 takes the negative sign, so the run back then goes in the positive
    // direction.
    const float sign = speedBefore > 0.0f ? 1.0f : -1.0f;
    // Linear braking: with a brake time of 0.25, a speed of 8 has dropped to 4 after 0.125
    // seconds. The sign is kept, so a run of -8 slows to -4.
    if (mfSkidTime < kfSkidBrake)
        return std::max(0.0f, 1.0f - mfSkidTime / kfSkidBrake) * std::fabs(speedBefore) * sign;
    if (mfSkidTime < kfSkidStand)
        return 0.0f;
    Vantor* hero = GetVantor();
    const float duration = hero != nullptr ? hero->GetAnimTree().GetDuration(kBlenderMain) : 0.0f;
    const float ramp = duration - kfSkidStand;
    // The ramp begins when the stand ends, not when the skid does. If the stand ended at 0.4 and
    // the animation lasted 1.0, the hero would be at half speed at 0.7. A missing hero gives a
    // duration of 0 and so full speed.
    const float ratio = ramp <= kfNoRampTime ? 1.0f : std::clamp((mfSkidTime - kfSkidStand) / ramp, 0.0f, 1.0f);
    return -sign * kfRunSpeed * ratio;
}

// --- Messages -------------------------------------------------------------------

uint32_t VantorLedgeRun::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgCueBlendedIn) {
        // The hand-over from the perch: from here the hero follows his target and
        // UpdatePerchToMove may displace him. The message still goes on to the base class.
        gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextFollow);
        mbMoveStarted = true;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

uint32_t VantorLedgeRun::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Animations that were not found may share the empty handle, so an empty cue must not reach
    // the comparisons below, where it could match one and start a run.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiCue;
    if (ended == mhAnims[ANIM_PERCH_TO_MOVE_A] || ended == mhAnims[ANIM_PERCH_TO_MOVE_B] ||
        ended == mhAnims[ANIM_SKID_FIRST_FOOT] || ended == mhAnims[ANIM_SKID_SECOND_FOOT])
        SetNextState(STATE_MOVE, kExecutingSlot);
    return 0;
}

// --- Physics --------------------------------------------------------------------

uint32_t VantorLedgeRun::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && data != nullptr)
        hero->GetContactVelocity().PreUpdate(data->step);
    // Clearing before the contacts of the step come in means a wall stops counting once it is no
    // longer touched.
    mvBlockNormal = BXVector3::sInvalid;
    return 0;
}

// Low steps of the static world do not stop the run; a wall across the
// ledge at body height blocks it.
uint32_t VantorLedgeRun::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    VantorModule::HandlePhysicUpdate(data);
    Vantor* hero = GetVantor();
    if (hero == nullptr || data == nullptr)
        return 0;
    hero->GetContactVelocity().Update(data);
    // Contacts with game objects end here, after the contact velocity has seen them; the step and
    // wall tests below are for the static world.
    if (data->ownerB != kNoGameObjHandle)
        return 0;
    if (!(hero->GetCrawl().GetStateTimer() > 0.0f))
        HandleSmallStepEnvCollision(data, kfSmallStepHeight, nullptr);
    if (data->manifold == nullptr)
        return 0;
    // A manifold holds at most four points; a larger count is refused rather
    // than written past the copy.
    const uint32_t count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    const float feet = HeroPosition().y;
    for (uint32_t i = 0; i < count; ++i) {
        BXVector3 normal = contacts[i].normal;
        // The normal's direction depends on which side of the pair the hero is, so it is flipped
        // for side B to give the stored normal one meaning.
        if (data->side == PSRedirector_Update_MsgData::kSideB)
            normal = -normal;
        const BXVector3 point = contacts[i].worldPointB;
        // All three conditions must hold. For a tangent of (0, 0, 1), a normal of (0, 0.1, 0.99)
        // at 0.8 above the feet blocks, while the same contact at 0.2 does not, nor does a floor
        // normal of (0, 1, 0). The first match ends the search.
        if (normal.y <= kfBlockMaxNormalY && std::fabs(normal * mvTangent) >= kfBlockMinAcross &&
            point.y - feet >= kfBlockMinHeight) {
            mvBlockNormal = normal;
            break;
        }
    }
    return 0;
}

uint32_t VantorLedgeRun::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetContactVelocity().PostUpdate();
    return 0;
}
