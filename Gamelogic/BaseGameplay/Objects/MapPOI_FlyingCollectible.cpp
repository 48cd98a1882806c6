/*
 * Makes the icon flee in a loop of short animated hops and turns a catch into a yes/no question.
 * The first sighting sets the flight direction and lets idle move on; each hop then runs in the
 * active state and returns to it through the state before it. A catch opens the window, whose
 * answer and close arrive as messages: yes activates the point, while a refusal or a lost game
 * leads to the escape flight and then back to hopping. mbCaught is used twice, first for the catch
 * and then for the answer, so each reader clears it.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_FlyingCollectible.h"

#include <numbers>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kFlyingCurrentSlot = BaseObject::kExecutingSlot;
constexpr uint32_t kFlyingNoState = BaseObject::kFirstSpecialState;
constexpr float kFlyingHalf = 0.5f;
constexpr float kFlyingDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// The dialog component is a member: the window system must not delete it.
constexpr bool kFlyingOwnedByPoint = true;

} // namespace

BaseObject* GLInstanciateMapPOI_FlyingCollectible(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_FlyingCollectible>(args, first, second);
}

MapPOI_FlyingCollectible::MapPOI_FlyingCollectible(const BaseArgs* args) : MapPOI_MiniGame(STATE_COUNT, args)
{
    using Self_t = MapPOI_FlyingCollectible;
    SetStateFn(STATE_BEFORE_ACTIVE, nullptr, static_cast<TransitionFn>(&Self_t::EnterBeforeActive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self_t::UpdateActive),
               static_cast<TransitionFn>(&Self_t::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Self_t::UpdateIdle), static_cast<TransitionFn>(&Self_t::EnterIdle),
               nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ESCAPING, static_cast<StepFn>(&Self_t::UpdateEscaping),
               static_cast<TransitionFn>(&Self_t::EnterEscaping), static_cast<TransitionFn>(&Self_t::ExitEscaping),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_CONFIRM_ACTIVATION, nullptr, static_cast<TransitionFn>(&Self_t::EnterConfirmActivation), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_IDLE, kFlyingCurrentSlot);
}

float MapPOI_FlyingCollectible::Arg(uint32_t offset) const
{
    // Without a record the value is 0: a flee speed of 0 leaves the icon hopping on the spot.
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

void MapPOI_FlyingCollectible::Init()
{
    MapPOI_MiniGame::Init();
    // The animation works on the icon's own window, so the position read from mIcon follows the
    // flight.
    mFleeAnim.InitFromHandle(mIcon.GetHandle());
}

// The first sighting starts the flight away from the marker; later ones
// test whether the marker has reached the icon.
void MapPOI_FlyingCollectible::OnDetected(const BXVector2& pos)
{
    const BXVector2 iconPos = mIcon.GetPos();
    if (!mbDetected) {
        mbFleeing = true;
        const BXVector2 away = iconPos - pos;
        // Scales the direction to length 1, so (3, 4) becomes (0.6, 0.8). Two positions that
        // nearly coincide would divide by almost zero and use (0, 1) instead.
        mvFleeDir = away.Length() < kSameSpot ? BXVector2(0.0f, 1.0f) : away * (1.0f / away.Length());
        return;
    }
    // The catch is measured from the icon's centre: position (100, 100) and size (40, 20) give
    // (120, 110). The result is assigned anew at each sighting, so one outside the radius takes
    // back a catch not yet acted on.
    const BXVector2 centre = iconPos + mIcon.GetSize() * kFlyingHalf;
    mbCaught = (centre - pos).Length() <= Arg(kArgCatchRadius);
}

void MapPOI_FlyingCollectible::Fly(float distance, float time)
{
    // Starting from the current position lets each flight join the one before without a jump.
    const BXVector2 from = mIcon.GetPos();
    mFleeAnim.SetFlags(0);
    mFleeAnim.AnimSetTranslation(from, from + mvFleeDir * distance, kNoResourceHandle, kNoResourceHandle);
    mFleeAnim.AnimSetTiming(time, 0.0f);
    mFleeAnim.AnimReset();
}

void MapPOI_FlyingCollectible::EnterIdle(uint32_t)
{
    mbFleeing = false;
    mbWon = false;
}

void MapPOI_FlyingCollectible::UpdateIdle(float)
{
    if (mbFleeing)
        SetNextState(STATE_BEFORE_ACTIVE, kFlyingCurrentSlot);
}

void MapPOI_FlyingCollectible::EnterBeforeActive(uint32_t)
{
    // Passing through this state makes EnterActive run again, which rolls the next hop.
    SetNextState(STATE_ACTIVE, kFlyingCurrentSlot);
}

// One hop: a random time and a random turn of the flight direction.
void MapPOI_FlyingCollectible::EnterActive(uint32_t)
{
    const float r1 = static_cast<float>(MathUtil::smRandGen.Rand());
    const float r2 = static_cast<float>(MathUtil::smRandGen.Rand());
    // A draw of 0 gives 0.1 s and a draw of 32767 gives 1 s.
    const float time = kMinHop + kHopSpan * r1 / kRandMax;
    // The same range of draws maps to -90 to +90 degrees. The turn is applied to the current
    // direction and so adds up over the hops.
    mvFleeDir.Rotate((-kMaxTurn + 2.0f * kMaxTurn * r2 / kRandMax) * kFlyingDegreesToRadians);
    // The distance grows with the time, so long and short hops have the same speed.
    Fly(Arg(kArgFleeSpeed) * time, time);
}

void MapPOI_FlyingCollectible::UpdateActive(float dt)
{
    if (mbCaught) {
        // Cleared before the window opens, so that a window closed without an answer counts as
        // refused.
        mbCaught = false;
        SetNextState(STATE_CONFIRM_ACTIVATION, kFlyingCurrentSlot);
        return;
    }
    mFleeAnim.AnimUpdate(dt);
    if (mFleeAnim.GetTime() > mFleeAnim.GetDuration())
        SetNextState(STATE_BEFORE_ACTIVE, kFlyingCurrentSlot);
}

void MapPOI_FlyingCollectible::EnterConfirmActivation(uint32_t)
{
    mConfirm.Initialize(kFlyingOwnedByPoint);
    if (gpAPIHUD != nullptr) {
        mConfirm.mhQuestion = gpAPIHUD->FindStringFromCRC(kQuestionString);
        mConfirm.mahCaptions[0] = gpAPIHUD->FindStringFromCRC(kTitleString);
    }
    // Set before the component is added, so that a close message arriving during that call would
    // already be accepted.
    mbAsking = true;
    // A window that cannot be queued counts as refused.
    if (HUDWindowManager::AddComponent(&mConfirm) == HUDWindowManager::kNoDialog) {
        mbAsking = false;
        SetNextState(STATE_ESCAPING, kFlyingCurrentSlot);
    }
}

void MapPOI_FlyingCollectible::EnterEscaping(uint32_t)
{
    // kEscapeDistance multiplies the flee speed: at speed 10 the icon covers 25 units in 0.5 s,
    // five times its normal pace, along the direction of the last hop.
    Fly(Arg(kArgFleeSpeed) * kEscapeDistance, kEscapeTime);
}

void MapPOI_FlyingCollectible::UpdateEscaping(float dt)
{
    mFleeAnim.AnimUpdate(dt);
    if (mFleeAnim.GetTime() > mFleeAnim.GetDuration())
        SetNextState(STATE_BEFORE_ACTIVE, kFlyingCurrentSlot);
}

void MapPOI_FlyingCollectible::ExitEscaping(uint32_t)
{
    // Sent when the escape flight is over, after a refusal as well as after a lost game.
    SendToMap(MapPOIMessages::kMsgEndMiniGame, nullptr);
}

// Taken: the point has nothing left to do.
void MapPOI_FlyingCollectible::OnWin()
{
    mbWon = true;
    SetNextState(kFlyingNoState, kFlyingCurrentSlot);
}

void MapPOI_FlyingCollectible::OnFail()
{
    SetNextState(STATE_ESCAPING, kFlyingCurrentSlot);
}

uint32_t MapPOI_FlyingCollectible::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgWindowAnswer:
        // The answer is only stored here; the close message acts on it.
        if (data != nullptr)
            mbCaught = static_cast<const BaseWindowComponentResult*>(data)->mucAnswer == YesNoWindowComponent::kYes;
        return 1;
    // The window system tells of the close when it lets go of the component.
    case kMsgWindowClosed:
    case BaseWindowComponentObj::kMsgComponentFreed:
        // Both close messages can arrive for one window. Without this test the second would find
        // mbCaught already cleared and send a point that was just activated into its escape.
        if (!mbAsking)
            return 1;
        mbAsking = false;
        if (mbCaught) {
            mbCaught = false;
            Activate();
        } else {
            SetNextState(STATE_ESCAPING, kFlyingCurrentSlot);
        }
        return 1;
    default:
        return MapPOI_MiniGame::HandleMessage(id, data);
    }
}
