/*
 * Drives a rotor bone through four states. Hits taken while spinning are kept as countdowns, and
 * their number sets the speed each step; speed over nominal speed gives the ratio that feeds both
 * the sound and the ladder of action lists. At zero speed the rotor gets stuck or dies, and a
 * stuck one spins up and returns to spinning. The bone and the sound are set up by the
 * physics-ready message, which has to come before spinning, because a rotor without a bone drops
 * out of that state on entry.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectReactor.h"

#include <algorithm>
#include <limits>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectReactor::Args;
constexpr uint32_t kPassOn = 2;
// Requested when the rotor is to be in none of its four states.
constexpr uint32_t kNoState = 0xFFFF;
// Means the bone has not been looked up yet, while kBoneNotFound is the answer of a failed lookup;
// code that uses the bone tests for both.
constexpr uint32_t kNoBone = 0xFFFFFFFFu;
constexpr uint32_t kBoneNotFound = GLAPI3dObj::kNoBone;
constexpr float kfMaxSpeed = std::numeric_limits<float>::max();
constexpr float kfSecondsPerMinute = 60.0f;
constexpr float kfFullRatio = 1.0f;
// The action's own value, after its header.
constexpr size_t kActionValue = 12;
// The sound record's fields, after its header.
constexpr size_t kSoundBone = 12;
constexpr size_t kSoundStart = 16;
constexpr size_t kSoundStop = 20;
constexpr size_t kSoundParameter = 24;

} // namespace

uint32_t CompositeObjectReactorCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectReactor, Args>(buffer, args);
}

CompositeObjectReactor::CompositeObjectReactor(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args), muiBone(kNoBone)
{
    SetStateFn(STATE_SPINNING, static_cast<StepFn>(&CompositeObjectReactor::UpdateSpinning),
               static_cast<TransitionFn>(&CompositeObjectReactor::EnterSpinning), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STUCK, static_cast<StepFn>(&CompositeObjectReactor::UpdateStuck),
               static_cast<TransitionFn>(&CompositeObjectReactor::EnterStuck), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SPINUP, static_cast<StepFn>(&CompositeObjectReactor::UpdateSpinUp),
               static_cast<TransitionFn>(&CompositeObjectReactor::EnterSpinUp), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Has no step function, so nothing in this state leads out of it; a message or action has to
    // ask for another one.
    SetStateFn(STATE_DEAD, nullptr, static_cast<TransitionFn>(&CompositeObjectReactor::EnterDead), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

CompositeObjectReactor::~CompositeObjectReactor()
{
    mActiveHits.Clear();
}

// A field the record is too short for reads 0.
float CompositeObjectReactor::Float(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CompositeObjectReactor::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObjectReactor::Fire(size_t list) const
{
    // The list header has to lie inside the block before it is used. A record too short for it
    // sends nothing.
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    // The list sits in the block itself at this offset, so its address is formed rather than a
    // pointer read.
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectReactor::NotifyParent(uint32_t id) const
{
    if (Word(kArgNotifyParent) != 0)
        gpAPILogic->SendMessage(gpAPIGameObj->GetParent(kSelf, nullptr), nullptr, id, nullptr);
}

// The sound record lies inside the block or is not used.
void CompositeObjectReactor::SetUpSound()
{
    const uint16_t offset = mpArgs != nullptr ? mpArgs->ReadField<uint16_t>(kArgSoundRecord, 0) : 0;
    if (offset != 0) {
        // The offset counts from its own field, not from the start of the block: a value of 100
        // puts the record at byte 40 + 100 = 140. A value of 0 means no sound.
        const auto* record =
            reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(mpArgs) + kArgSoundRecord + offset);
        // The header is checked first, because muiSize can be read only once it is known to lie
        // inside the block. The second test then covers the whole record.
        if (mpArgs->Contains(record, BaseArgs::kHeaderSize) && mpArgs->Contains(record, record->muiSize)) {
            mSound.SetSFXData(record->ReadField<uint32_t>(kSoundStart, VariableSFX::kNone),
                              record->ReadField<uint32_t>(kSoundStop, VariableSFX::kNone),
                              record->ReadField<uint32_t>(kSoundBone, VariableSFX::kNone),
                              record->ReadField<uint32_t>(kSoundParameter, VariableSFX::kNone),
                              gpAPIGameObj->GetGameObj(kSelf, nullptr));
        }
    }
    // Runs with or without a sound record. Until then muiBone is kNoBone and TurnBone does
    // nothing.
    muiBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, Word(kArgBone));
}

// The bone's front axis turns about its up axis; a negative speed turns it back.
void CompositeObjectReactor::TurnBone(float dt)
{
    if (muiBone == kNoBone || muiBone == kBoneNotFound)
        return;
    // The speed is in turns per minute and dt in seconds: 30 for half a second gives 30 * 0.5 * 2
    // pi / 60 = pi / 2, a quarter turn.
    const float angle = mfSpeed * dt * skfTwoPi / kfSecondsPerMinute;
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, muiBone, nullptr, &up, &at, nullptr);
    BXVector3 front(at);
    front.Rotate(BXVector3(up), angle);
    const BUVector3 turned = front;
    gpAPI3dObj->BoneSetLocalPos(kSelf, nullptr, muiBone, nullptr, &turned, nullptr);
}

void CompositeObjectReactor::SetRatio(float ratio)
{
    // A negative ratio, as from shaking backward, becomes 0. The comparison comes after the clamp,
    // so the sound is updated only when the limited value really changes.
    ratio = std::clamp(ratio, 0.0f, kfFullRatio);
    if (ratio != mfRatio)
        mSound.UpdateVariable(ratio);
    mfRatio = ratio;
}

void CompositeObjectReactor::HandleHit(bool withoutActions)
{
    // A hit is dropped, along with its actions, unless the rotor is spinning, is not blocked and
    // has a free slot among its 20.
    if (GetCurrentState(0) != STATE_SPINNING || mucBlocked != 0 || mActiveHits.IsFull())
        return;
    if (!withoutActions)
        Fire(kArgHitList);
    mActiveHits.PushBack(Float(kArgHitDuration));
}

void CompositeObjectReactor::EnterSpinning(uint32_t)
{
    const float nominal = Float(kArgNominalSpeed);
    // Checked before anything else, as UpdateSpinning divides by the nominal speed.
    if (nominal == 0.0f) {
        SetNextState(STATE_DEAD, 0);
        return;
    }
    if (muiBone == kNoBone || muiBone == kBoneNotFound) {
        SetNextState(kNoState, 0);
        return;
    }
    mfSpeed = nominal;
    // Hits from an earlier spin do not carry over, so a rotor that was stuck starts again at its
    // nominal speed.
    mActiveHits.Clear();
    // Getting stuck does not stop the sound, so coming back from there must not start it twice.
    // Only EnterDead clears the flag.
    if (mucSoundStarted == 0) {
        mSound.Start();
        mucSoundStarted = 1;
    }
}

void CompositeObjectReactor::UpdateSpinning(float dt)
{
    TurnBone(dt);
    // Goes from the last hit to the first, so erasing one does not move those still to be visited.
    for (unsigned int i = mActiveHits.GetCount(); i-- > 0;) {
        float& left = mActiveHits[i];
        // Exactly 0 marks a hit that never runs out. A countdown cannot turn into one, because it
        // is erased as soon as it reaches 0 or less.
        if (left == 0.0f)
            continue;
        left -= dt;
        if (left <= 0.0f)
            mActiveHits.Erase(i);
    }
    const float nominal = Float(kArgNominalSpeed);
    // With a nominal speed of 100 and a loss of 30 per hit, two hits leave 40, and four would give
    // -20, which is clamped to 0.
    mfSpeed =
        std::clamp(nominal - Float(kArgLossPerHit) * static_cast<float>(mActiveHits.GetCount()), 0.0f, kfMaxSpeed);
    // Without a stuck time the rotor dies straight away. The rest of the step still runs, so the
    // sound and the ladder get to see the ratio of 0.
    if (mfSpeed == 0.0f)
        SetNextState(Float(kArgStuckTime) != 0.0f ? STATE_STUCK : STATE_DEAD, 0);
    SetRatio(mfSpeed / nominal);
    CheckTriggers();
}

void CompositeObjectReactor::EnterStuck(uint32_t)
{
    NotifyParent(kMsgParentStuck);
    Fire(kArgStopList);
    // Set directly because UpdateStuck does not run the ladder. The next spin-up therefore climbs
    // from the bottom.
    muiLevel = 0;
    mfSpeed = Float(kArgShakeSpeed);
    mucShakeForward = 1;
    mfStateTimer = 0.0f;
    mfStuckTimer = 0.0f;
}

void CompositeObjectReactor::UpdateStuck(float dt)
{
    TurnBone(dt);
    mfStateTimer += dt;
    const float forward = Float(kArgForwardTime);
    const float backward = Float(kArgBackwardTime);
    // Subtracting the phase length instead of zeroing the timer keeps the overshoot: with a
    // forward time of 0.5 and the timer at 0.53, the backward phase starts at 0.03. The else
    // allows one change of direction per step.
    if (mucShakeForward != 0 && mfStateTimer >= forward) {
        mucShakeForward = 0;
        mfStateTimer -= forward;
        mfSpeed = -Float(kArgShakeSpeed);
        Fire(kArgBackwardList);
    } else if (mucShakeForward == 0 && mfStateTimer >= backward) {
        mucShakeForward = 1;
        mfStateTimer -= backward;
        mfSpeed = Float(kArgShakeSpeed);
    }
    // Runs on across both directions and ends the state, while mfStateTimer only measures the
    // current one.
    mfStuckTimer += dt;
    // With positive speeds in the block, the backward half gives a negative ratio, which SetRatio
    // turns into 0.
    SetRatio(mfSpeed / Float(kArgNominalSpeed));
    if (mfStuckTimer >= Float(kArgStuckTime))
        SetNextState(STATE_SPINUP, 0);
}

void CompositeObjectReactor::EnterSpinUp(uint32_t)
{
    NotifyParent(kMsgParentSpinUp);
    Fire(kArgSpinUpList);
    mfStateTimer = 0.0f;
}

// A spin-up time of 0 is at full speed at once.
void CompositeObjectReactor::UpdateSpinUp(float dt)
{
    TurnBone(dt);
    mfStateTimer += dt;
    const float time = Float(kArgSpinUpTime);
    // With a spin-up time of 2, the ratio after 0.5 seconds is 0.25, so a nominal speed of 100
    // gives 25.
    const float ratio = time > 0.0f ? std::clamp(mfStateTimer / time, 0.0f, kfFullRatio) : kfFullRatio;
    const float nominal = Float(kArgNominalSpeed);
    mfSpeed = ratio * nominal;
    // The exact comparison works because the clamp returns kfFullRatio itself once the time is up.
    if (ratio == kfFullRatio) {
        SetNextState(STATE_SPINNING, 0);
        mfSpeed = nominal;
    }
    SetRatio(ratio);
    CheckTriggers();
}

void CompositeObjectReactor::EnterDead(uint32_t)
{
    // The state can be requested before the rotor has ever spun, so the sound is stopped only if
    // it was started.
    if (mucSoundStarted != 0) {
        mSound.Stop();
        mucSoundStarted = 0;
    }
    Fire(kArgDeathList);
}

void CompositeObjectReactor::EnterLevel(uint32_t level)
{
    // Indexed by level, so level must not exceed kTopLevel. Level 0 shares the list that
    // EnterStuck fires, and the offsets do not follow the order of the levels.
    static constexpr size_t kLists[kTopLevel + 1] = {kArgStopList, kArgLevel1List, kArgLevel2List, kArgLevel3List,
                                                     kArgLevel4List};
    muiLevel = level;
    Fire(kLists[level]);
}

// One step of the ladder a frame, whichever way it moves.
void CompositeObjectReactor::CheckTriggers()
{
    // A level is entered at its own threshold but left only at the one below, which keeps a
    // wavering ratio from firing lists over and over. With thresholds 0.25, 0.5 and 0.75, level 2
    // is reached at 0.5 and held at 0.4, and falls to 1 at 0.25. This needs the thresholds in
    // rising order. A drop from full ratio to 0 takes four calls to get from level 4 to 0.
    const float t1 = Float(kArgThreshold1);
    const float t2 = Float(kArgThreshold2);
    const float t3 = Float(kArgThreshold3);
    const float r = mfRatio;
    switch (muiLevel) {
    case 0:
        if (r >= t1)
            EnterLevel(1);
        break;
    case 1:
        if (r >= t2)
            EnterLevel(2);
        else if (r == 0.0f)
            EnterLevel(0);
        break;
    case 2:
        if (r >= t3)
            EnterLevel(3);
        else if (r <= t1)
            EnterLevel(1);
        break;
    case 3:
        if (r >= kfFullRatio)
            EnterLevel(4);
        else if (r <= t2)
            EnterLevel(2);
        break;
    default:
        // Level 4 has nothing above it, so the only way is down.
        if (r <= t3)
            EnterLevel(3);
        break;
    }
}

void CompositeObjectReactor::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
    // Without the flag the rotor is in no state until a spin-up message or action arrives.
    SetNextState(Word(kArgSpinUpAtActivation) != 0 ? STATE_SPINUP : kNoState, 0);
    // The ladder starts at the top, so a first ratio at or below the third threshold makes it step
    // down and fire the level 3 list.
    muiLevel = kTopLevel;
}

void CompositeObjectReactor::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CompositeObjectBaseModule::Deactivate(data);
    // Entering the dead state is what stops the sound and fires the death list.
    SetNextState(STATE_DEAD, 0);
}

uint32_t CompositeObjectReactor::HandleMessage(uint32_t id, void* data)
{
    // Handled here rather than in HandleMessageWhenActive, so that the setup does not depend on
    // the module being active.
    if (id == CompositeObject::kMsgPhysicsReady) {
        SetUpSound();
        return kPassOn;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t CompositeObjectReactor::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case HitData::kMsgHit:
        if (data == nullptr)
            return 1;
        // Hits with another code change nothing here. Both kinds still go on to the base class.
        if (static_cast<const HitData*>(data)->code == kWebHitCode)
            HandleHit(false);
        break;
    case kMsgCountHit:
        // Costs speed like a web hit but leaves out the hit list.
        HandleHit(true);
        return 1;
    case kMsgSetBlocked:
        if (data == nullptr)
            break;
        mucBlocked = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgSpinUp:
        SetNextState(STATE_SPINUP, 0);
        return 1;
    case kMsgDie:
        SetNextState(STATE_DEAD, 0);
        return 1;
    case kMsgGetBone:
        // Writes the bone into the sender's word and still passes the message on. The value may be
        // kNoBone or kBoneNotFound.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = muiBone;
        break;
    default:
        break;
    }
    return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
}

uint32_t CompositeObjectReactor::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return CompositeObjectBaseModule::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionSetBlocked:
        // Reduces the word to 0 or 1, while the message stores its byte unchanged; HandleHit only
        // tests for 0, so both work alike.
        mucBlocked = context->mpAction->ReadField<uint32_t>(kActionValue, 0) != 0 ? 1 : 0;
        return 1;
    case kActionDie:
        SetNextState(STATE_DEAD, 0);
        return 1;
    case kActionSpinUp:
        SetNextState(STATE_SPINUP, 0);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}
