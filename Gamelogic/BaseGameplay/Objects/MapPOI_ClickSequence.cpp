/*
 * Runs a staged touch game as a state machine that is moved on mostly by messages from the map.
 * Activation arms a flag that the idle update picks up; the map is then asked to scroll, and its
 * arrival message builds the stage's markers and opens play. An accepted touch starts a rush, and
 * each rush arrival advances the sequence until the stage is done, which leads to the next stage
 * or the win. Win and lose both fire their action list and pass through the end state back to
 * idle. The stage index and the rushing flag carry the progress between these calls.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_ClickSequence.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace {

constexpr uint32_t kSequencePoiCurrentSlot = BaseObject::kExecutingSlot;

} // namespace

MapPOI_ClickSequence::MapPOI_ClickSequence(const BaseArgs* args) : MapPOI_ClickSequence(STATE_COUNT, args) {}

// stateCount must be at least STATE_COUNT, because entries 0 to 5 are filled here.
MapPOI_ClickSequence::MapPOI_ClickSequence(uint32_t stateCount, const BaseArgs* args) : MapPOI(stateCount, args)
{
    using Self_t = MapPOI_ClickSequence;
    constexpr uint32_t root = BaseObjectStateEntry::kNoParent;
    // These are pointers to virtual methods, so a derived class that overrides EnterIdle or
    // UpdateActive gets its own version called without registering it again.
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Self_t::UpdateIdle), static_cast<TransitionFn>(&Self_t::EnterIdle),
               nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_MOVE_MAP, nullptr, static_cast<TransitionFn>(&Self_t::EnterMoveMap), nullptr, nullptr, nullptr,
               nullptr, root);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self_t::UpdateActive),
               static_cast<TransitionFn>(&Self_t::EnterActive), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_WIN, static_cast<StepFn>(&Self_t::UpdateWin), static_cast<TransitionFn>(&Self_t::EnterWin),
               static_cast<TransitionFn>(&Self_t::ExitWin), nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_LOSE, static_cast<StepFn>(&Self_t::UpdateLose), static_cast<TransitionFn>(&Self_t::EnterLose),
               static_cast<TransitionFn>(&Self_t::ExitLose), nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_END, static_cast<StepFn>(&Self_t::UpdateEnd), static_cast<TransitionFn>(&Self_t::EnterEnd),
               nullptr, nullptr, nullptr, nullptr, root);
    SetNextState(STATE_IDLE, kSequencePoiCurrentSlot);
}

uint32_t MapPOI_ClickSequence::StageCount() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgStages).GetCount(*args) : 0;
}

const BaseArgs* MapPOI_ClickSequence::Stage(uint32_t index) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgStages).Get(*args, index) : nullptr;
}

// Copies the bits of word 3, bytes 12 to 15 of the stored record, into a float. The result is 0
// until a touch has stored a record.
float MapPOI_ClickSequence::GetRushValue() const
{
    float value;
    std::memcpy(&value, &mauiRushRecord[kRushValueWord], sizeof(value));
    return value;
}

void MapPOI_ClickSequence::ClearReply(void* data)
{
    if (data != nullptr)
        *static_cast<uint8_t*>(data) = 0;
}

bool MapPOI_ClickSequence::OnActivate()
{
    MapPOIMessages::MapPoi_MsgData started{this};
    SendToMap(MapPOIMessages::kMsgGameStarted, &started);
    // The start message goes out on each call, but the start is armed only while the slot's next
    // state is idle.
    if (GetNextState(kSequencePoiCurrentSlot) == STATE_IDLE)
        mbStarted = true;
    return false;
}

uint32_t MapPOI_ClickSequence::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case MapPOIMessages::kMsgMapArrived:
        if (mucStage < StageCount()) {
            // The markers of the stage before must be gone before the new ones are generated.
            mSequence.Reset();
            mSequence.Clear();
            BU_ASSERT(GetArgs() != nullptr, "a stage without the point's record");
            mSequence.Generate(Stage(mucStage), *GetArgs(), Self());
        }
        SetNextState(STATE_ACTIVE, kSequencePoiCurrentSlot);
        ClearReply(data);
        return 1;
    case MapPOIMessages::kMsgRushArrived:
        mSequence.Increment();
        if (mSequence.IsFinished()) {
            mbRushing = false;
            // With 2 stages, finishing the first gives 1 and scrolls the map again; finishing the
            // second gives 2 and wins.
            ++mucStage;
            SetNextState(mucStage < StageCount() ? STATE_MOVE_MAP : STATE_WIN, kSequencePoiCurrentSlot);
        } else {
            // Markers remain, so the hero marker rushes straight on to the next one without
            // another touch, using the rush value stored at the last accepted touch.
            mbRushing = true;
            RushToMarker();
        }
        ClearReply(data);
        return 1;
    case kMsgFadeEnded:
        SetNextState(STATE_LOSE, kSequencePoiCurrentSlot);
        return 1;
    default:
        return MapPOI::HandleMessage(id, data);
    }
}

uint32_t MapPOI_ClickSequence::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    if (context->mpAction->muiTypeId != kActionButtonTouched)
        return MapPOI::HandleAction(context);
    if (mSequence.WebRushAction(*context)) {
        const BaseArgs& action = *context->mpAction;
        // Later arrivals rush on with no action at hand, so the first 16 bytes of this one are
        // kept. Clearing them first makes a record that is too short give a rush value of 0, not
        // that of an earlier touch.
        std::memset(mauiRushRecord, 0, sizeof(mauiRushRecord));
        if (action.Covers(0, sizeof(mauiRushRecord)))
            std::memcpy(mauiRushRecord, &action, sizeof(mauiRushRecord));
        mbRushing = true;
        RushToMarker();
    }
    // A touch counts as handled even when the sequence does not accept it.
    return 1;
}

void MapPOI_ClickSequence::RushToMarker()
{
    BU_ASSERT(!mSequence.IsFinished(), "rush past the last marker");
    MapPOIMessages::MoveRequest_MsgData rush{mSequence.GetWebRushPos(), GetRushValue(), Self()};
    SendToMap(MapPOIMessages::kMsgWebRush, &rush);
}

void MapPOI_ClickSequence::EnterIdle(uint32_t)
{
    // The flag stays set for the whole game and is cleared only here, so a finished game does not
    // start itself again.
    mbStarted = false;
    mucStage = 0;
    mbRushing = false;
    mSequence.Reset();
    mSequence.Clear();
}

void MapPOI_ClickSequence::UpdateIdle(float)
{
    if (!mbStarted)
        return;
    // Drops a sighting made before the game, so that it does not carry over into play.
    ClearDetected();
    SetNextState(STATE_MOVE_MAP, kSequencePoiCurrentSlot);
}

// This state has no step function: after the request it waits for the map's arrival message. A
// missing stage record sends no request.
void MapPOI_ClickSequence::EnterMoveMap(uint32_t)
{
    using SequenceArgs = ParamDescBlocks::MapPOISequenceArgs;
    const BaseArgs* stage = Stage(mucStage);
    if (stage == nullptr)
        return;
    MapPOIMessages::MoveRequest_MsgData move{BXVector2(stage->ReadField<float>(SequenceArgs::kMapX, 0.0f),
                                                       stage->ReadField<float>(SequenceArgs::kMapY, 0.0f)),
                                             kMoveMapSpeedFactor, Self()};
    SendToMap(MapPOIMessages::kMsgMoveMapSoHeroIsAtPos, &move);
}

void MapPOI_ClickSequence::EnterActive(uint32_t) {}

// The markers stop fading while the hero marker rushes.
void MapPOI_ClickSequence::UpdateActive(float dt)
{
    if (!mbRushing)
        mSequence.Update(dt);
}

void MapPOI_ClickSequence::EnterWin(uint32_t)
{
    FireList(kArgOnWinActions);
    // Winning needs no update of its own. An override of EnterWin must call this version or ask
    // for the next state itself, or the point stays in the win state; the same holds for
    // EnterLose.
    SetNextState(STATE_END, kSequencePoiCurrentSlot);
}

void MapPOI_ClickSequence::UpdateWin(float) {}

void MapPOI_ClickSequence::ExitWin(uint32_t) {}

void MapPOI_ClickSequence::EnterLose(uint32_t)
{
    FireList(kArgOnLoseActions);
    SetNextState(STATE_END, kSequencePoiCurrentSlot);
}

void MapPOI_ClickSequence::UpdateLose(float) {}

void MapPOI_ClickSequence::ExitLose(uint32_t) {}

void MapPOI_ClickSequence::EnterEnd(uint32_t)
{
    SendToMap(MapPOIMessages::kMsgEndMiniGame, nullptr);
    // Going back to idle resets the stage and the markers, which makes the point ready for another
    // activation.
    SetNextState(STATE_IDLE, kSequencePoiCurrentSlot);
}

void MapPOI_ClickSequence::UpdateEnd(float) {}
