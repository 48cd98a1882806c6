/*
 * Plays one named audio event on its own object and keeps the handle of the latest sound for
 * stopping it. SetUp either enters the distance watch or starts at once, depending on the
 * arguments. When a sound ends, the end message fires the end actions and, for a looping launcher,
 * enters the loop state; that state waits a random delay, calls Start and leaves, so the next end
 * message begins the next round. Messages and actions can also start and stop the sound directly.
 */
#include "Gamelogic/Common/Audio/Obj/AudioEventLauncher.h"

#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNo = 0;
constexpr uint32_t kNotFound = 0xFFFFFFFFu;
constexpr uint32_t kNoPostFlags = 0;
constexpr ADAPIStopHandleType kStop = static_cast<ADAPIStopHandleType>(1);
constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;

ResourceHandle FindEvent(uint32_t nameHash)
{
    if (gpAPIResource == nullptr || nameHash == AudioUtil::kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, nameHash);
}

BUVector3 Position(GameObjHandle object)
{
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    return position;
}

} // namespace

BaseObject* GLInstanciateAudioEventLauncher(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AudioEventLauncher>(args, first, second);
}

AudioEventLauncher::AudioEventLauncher(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_LOOP, static_cast<StepFn>(&AudioEventLauncher::UpdateLoop),
               static_cast<TransitionFn>(&AudioEventLauncher::EnterLoop), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WATCH_DISTANCE, nullptr, static_cast<TransitionFn>(&AudioEventLauncher::EnterWatchDistance),
               static_cast<TransitionFn>(&AudioEventLauncher::ExitWatchDistance), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, true);
    // A launcher with nothing to play (which includes a missing event) goes.
    const ResourceHandle event = FindEvent(Arg(kArgEvent));
    // Without the audio interface the number of samples cannot be asked for, so the launcher goes
    // in that case too.
    if (gpAPIAudio2 == nullptr || gpAPIAudio2->GetSamplesCountInEvent(event) == 0)
        GLAPIGameObj::Kill(kSelf, nullptr);
}

uint32_t AudioEventLauncher::Arg(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    // The event needs its own fallback because Start and FindEvent test for kNoName; for the other
    // arguments 0 means off or absent.
    const uint32_t fallback = offset == kArgEvent ? AudioUtil::kNoName : kNo;
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

void AudioEventLauncher::PostInit()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgSetUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void AudioEventLauncher::SetUp()
{
    // The distance watch comes first: when it is set, the start-at-set-up argument is not looked
    // at.
    if (Arg(kArgWatchDistance) != kNo)
        SetNextState(STATE_WATCH_DISTANCE, kExecutingSlot);
    else if (Arg(kArgStartAtSetUp) != kNo)
        Start();
}

void AudioEventLauncher::Start()
{
    // Fired ahead of the checks below, so the start actions run even when no sound follows.
    AudioUtil::FireActionList(GetArgs(), kArgStartActions);
    const uint32_t eventName = Arg(kArgEvent);
    if (eventName == AudioUtil::kNoName)
        return;
    // With this argument set, an object that has a name hash stays silent; one without a hash
    // plays.
    if (Arg(kArgNamedObjectMute) != kNo && GLAPIGameObj::GetGameObjCRC(mhSelf, nullptr) != kNotFound)
        return;
    // The new sound replaces one still playing: that one is stopped first,
    // or no stop could reach it once its handle is gone.
    if (mhSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr && gpAPIAudio2->IsHandleActive(mhSound))
        Stop(kStopFade, AD_CURVE_LINEAR);
    mhSound = AudioUtil::TriggerAudioEventByName(eventName, mhSelf, AudioUtil::kWholeObjectKey, kNoGameObjHandle,
                                                 kNoPostFlags);
}

void AudioEventLauncher::Stop(float fade, ADAPICurveInterpolation curve)
{
    if (mhSound == kInvalidAudioHandle)
        return;
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStop, mhSound, fade, curve);
    // Forgotten even when no interface was there to stop it, so a second Stop does nothing.
    mhSound = kInvalidAudioHandle;
}

void AudioEventLauncher::EnterLoop(uint32_t)
{
    const BaseArgs* args = GetArgs();
    const float minimum = args != nullptr ? args->ReadField<float>(kArgMinDelay, 0.0f) : 0.0f;
    const float maximum = args != nullptr ? args->ReadField<float>(kArgMaxDelay, 0.0f) : 0.0f;
    mfTimer = 0.0f;
    // With a minimum of 2 and a maximum of 5, a draw of 0.5 gives 2 + 0.5 * 3 = 3.5. Equal bounds
    // give a fixed delay.
    mfDelay = minimum + AudioUtil::DrawUnit() * (maximum - minimum);
}

void AudioEventLauncher::UpdateLoop(float step)
{
    mfTimer += step;
    // A delay of 0 is already over at the first update.
    if (mfDelay > mfTimer)
        return;
    Start();
    SetNextState(kLeaveState, kExecutingSlot);
}

void AudioEventLauncher::EnterWatchDistance(uint32_t)
{
    // The event's greatest audible distance serves both as the auto-deactivation distances and as
    // the limit for the test below.
    const float radius = gpAPIAudio2 != nullptr ? gpAPIAudio2->GetMaxDistanceByEvent(FindEvent(Arg(kArgEvent))) : 0.0f;
    GLAPIGameObj::AutoDeactivationAddDeactivableObjects(mhSelf, nullptr, GODeactivableDistances{radius, radius});
    const BUVector3 offset = Position(mhSelf) - Position(InGameListener::GetHandle());
    // Tested once, on entering the state, with squares to save the root. For a radius of 10, an
    // offset of (6, 0, 7) gives 85 < 100 and starts; (6, 8, 0) gives exactly 100 and does not. A
    // radius of 0 never starts.
    if (offset.LengthSq() < radius * radius)
        Start();
}

void AudioEventLauncher::ExitWatchDistance(uint32_t)
{
    GLAPIGameObj::AutoDeactivationRemoveDeactivableObjects(mhSelf, nullptr);
}

uint32_t AudioEventLauncher::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp:
        // On any other spawn status the set-up is left to kMsgLevelRespawn, which would otherwise
        // start the sound a second time.
        if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED)
            SetUp();
        return 1;
    case kMsgLevelRespawn:
        // The stop must come before SetUp, which may start a new sound that a later stop would cut
        // off.
        Stop(kStopFade, AD_CURVE_LINEAR);
        SetUp();
        return BaseLogic::HandleMessage(id, data);
    case kMsgEnable:
        // A message without data is accepted but neither starts nor stops anything.
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0)
            Start();
        else if (data != nullptr)
            Stop(kStopFade, AD_CURVE_LINEAR);
        return 1;
    case ADSoundEnded_MsgData::kMsgSoundEnded:
        // mhSound keeps the ended sound's handle, which is why Start asks whether it is still
        // active before stopping it.
        AudioUtil::FireActionList(GetArgs(), kArgEndActions);
        if (Arg(kArgLoop) != kNo)
            SetNextState(STATE_LOOP, kExecutingSlot);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t AudioEventLauncher::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionStart:
        Start();
        return 1;
    case kActionStop:
        // The action brings its own fade and curve, 0 and linear when absent, where the other
        // stops use kStopFade.
        Stop(action->ReadField<float>(kActionFade, 0.0f),
             ADMapCurve(action->ReadField<uint32_t>(kActionCurve, AD_CURVE_LINEAR)));
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
