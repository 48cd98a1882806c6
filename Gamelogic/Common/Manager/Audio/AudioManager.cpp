/*
 * Routes each audio action by its type id to AudioUtil, the sound engine, the dialogue manager or
 * the voice-over picker. HandleAction checks the context, and HandleAudioAction does the routing
 * and returns 0 for ids it doesn't know, which then go to the base class. Messages serve the
 * load-time pause rule: a bus query is answered from the arguments, and handles of paused sounds
 * collect in maPaused until a respawn resumes them or a forget message drops them.
 */
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioActionArgs.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kWholeObjectKey = AudioUtil::kWholeObjectKey;

// Reinterprets the record without a check, so call it only in the case whose action id matches
// Args.
template <class Args>
const Args& As(const BaseArgs* action)
{
    return *reinterpret_cast<const Args*>(action);
}

void PostTo(GameObjHandle target, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateAudioManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<AudioManager>(args, first, second);
    // kSelf needs an object that was really created, hence the null test first.
    if (object != nullptr)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, AudioManager::kGroupMask);
    return object;
}

// The newest manager answers the pause rule: one left from an earlier level
// must not keep this level's paused sounds.
AudioManager::AudioManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    AudioUtil::smhAudioManager = mhSelf;
}

AudioManager::~AudioManager()
{
    muiPausedCount = 0;
    // Clears the registration only while it is still this object's, so destroying an older manager
    // leaves a newer one in place.
    if (AudioUtil::smhAudioManager == mhSelf)
        AudioUtil::smhAudioManager = kNoGameObjHandle;
}

bool AudioManager::IsBusAllowed(uint32_t bus) const
{
    const BaseArgs* args = GetArgs();
    // Without arguments, or with a record too short for the array, no bus is allowed.
    if (args == nullptr || !args->Covers(kArgAllowedBuses, sizeof(GLArgArray<uint32_t>)))
        return false;
    const auto* buses =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kArgAllowedBuses);
    const unsigned count = buses->GetCount(*args);
    for (unsigned i = 0; i < count; ++i) {
        if (buses->Get(i) == bus)
            return true;
    }
    return false;
}

void AudioManager::ResumePaused()
{
    BU_ASSERT(muiPausedCount <= muiPausedCapacity, "more paused sounds than the list holds");
    for (uint32_t i = 0; i < muiPausedCount && gpAPIAudio2 != nullptr; ++i) {
        // A sound may have ended since it was paused, so only handles that are still active are
        // resumed.
        if (gpAPIAudio2->IsHandleActive(maPaused[i]))
            gpAPIAudio2->PauseHandle(false, maPaused[i], kResumeFade, AD_CURVE_LINEAR);
    }
    // Emptied even without a sound engine, so a later respawn starts from a fresh list.
    muiPausedCount = 0;
}

uint32_t AudioManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case AudioUtil::kMsgBusQuery:
        // Only a yes is written. A refusal leaves mucAllowed untouched, so the asker must preset
        // it to 0.
        if (auto* query = static_cast<AudioUtil::BusQuery_MsgData*>(data);
            query != nullptr && IsBusAllowed(query->muiBus))
            query->mucAllowed = 1;
        return 1;
    case AudioUtil::kMsgPausedDuringLoad:
        // The test keeps the write inside maPaused: with 50 handles held, a 51st is ignored.
        if (data != nullptr && muiPausedCount < muiPausedCapacity)
            maPaused[muiPausedCount++] = *static_cast<const AudioHandle*>(data);
        return 1;
    case kMsgLevelRespawn:
        ResumePaused();
        return 1;
    case kMsgForgetPaused:
        // Drops the handles without resuming the sounds.
        muiPausedCount = 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t AudioManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const uint32_t handled = HandleAudioAction(context->mpAction->muiTypeId, context->mpAction, context->mhSender);
    // A result of 0 means the id is not an audio action, so the base class gets its turn.
    return handled != 0 ? handled : BaseLogic::HandleAction(context);
}

uint32_t AudioManager::HandleAudioAction(uint32_t id, const BaseArgs* action, GameObjHandle actor)
{
    // Read for every action, though few use them. A missing word becomes kNone, which the cases
    // below test as "not given".
    const uint32_t word3 = action->ReadField<uint32_t>(kActionWord3, kNone);
    const uint32_t word4 = action->ReadField<uint32_t>(kActionWord4, kNone);
    switch (id) {
    case kActionTriggerAudioEvent:
        AudioUtil::TriggerAudioEvent(As<TriggerAudioEventActionArgs>(action), actor);
        return 1;
    case kActionPlayVO:
        AudioUtil::PlayVO(As<PlayVOActionArgs>(action), actor);
        return 1;
    case kActionStopVOs:
        // Unlike the neighbouring cases, this one passes the manager's own handle instead of the
        // actor.
        AudioUtil::StopVOs(As<StopVOsActionArgs>(action), mhSelf);
        return 1;
    case kActionPlayGruntVOs:
        AudioUtil::PlayGruntVOs(As<PlayGruntVOsActionArgs>(action), actor);
        return 1;
    case kActionSetAudioVariable:
        AudioUtil::SetAudioVariable(As<SetAudioVariableActionArgs>(action), actor);
        return 1;
    case kActionEnableMusic:
        AudioUtil::EnableMusic(As<MusicStateActionArgs>(action));
        return 1;
    case kActionDisableMusic:
        AudioUtil::DisableMusic(As<MusicStateActionArgs>(action));
        return 1;
    case kActionClearMusics:
        AudioUtil::ClearMusics();
        return 1;
    case kActionSetObjectSwitch:
        // Needs group, state and an actor. If one is missing the action does nothing but still
        // counts as handled.
        if (word3 != kNone && word4 != kNone && actor != kNoGameObjHandle && gpAPIAudio2 != nullptr)
            gpAPIAudio2->SetObjectSwitch(actor, nullptr, kWholeObjectKey, word3, word4);
        return 1;
    case kActionSetGameState:
        if (word3 != kNone && word4 != kNone && gpAPIAudio2 != nullptr)
            gpAPIAudio2->SetGameState(word3, word4);
        return 1;
    // Both ids share one body; the comparison yields true for on and false for off.
    case kActionReverbOn:
    case kActionReverbOff:
        if (gpAPIAudio2 != nullptr)
            gpAPIAudio2->SetReverbActive(id == kActionReverbOn);
        return 1;
    case kActionStartDialogue:
        if (word3 != kNone) {
            // With no requester given, the dialogue manager has nobody to notify when the dialogue
            // ends.
            const StartDialogue_MsgData start{word3, kNoGameObjHandle};
            PostTo(DialogManager::smhMyHandle, kMsgStartDialogue, &start, sizeof(start));
        }
        return 1;
    case kActionStopDialogue: {
        // The dialogue to stop is in word 4, while the start action has it in word 3.
        const StopDialogue_MsgData stop{word4};
        PostTo(DialogManager::smhMyHandle, kMsgStopDialogue, &stop, sizeof(stop));
        return 1;
    }
    case kActionPickVO:
        if (gpAPILogic != nullptr) {
            // The message points to the action record itself and lives on the stack, so it is sent
            // directly instead of posted.
            PickVO_MsgData pick{action, actor};
            gpAPILogic->SendMessage(Managers::smManagers[Managers::MANAGER_VOPICKER], nullptr, kMsgPickVO, &pick);
        }
        return 1;
    default:
        return 0;
    }
}
