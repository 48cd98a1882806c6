/*
 * Decides which music state the level's audio state group is in. Requests fill one slot per layer
 * and post an update message; when the current manager handles it, UpdateLevelSndStateGroup picks
 * the first occupied layer and sets the group. The slots, the state table and the current state
 * are static, so other classes can make requests without holding the manager. Init reads the table
 * from the argument record, and states outside it are ignored. A state with a duration starts a
 * timer, whose end withdraws the state again.
 */
#include "Gamelogic/Common/Audio/Music/MusicManager.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The base class gets no states: the work here is driven by messages.
constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNoPostFlags = 0;
constexpr bool kTimerScaled = true;
constexpr ADAPIStopHandleType kStopAtOnce = static_cast<ADAPIStopHandleType>(1);
constexpr float kNoFade = 0.0f;

} // namespace

BaseObject* GLInstanciateMusicManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<MusicManager>(args, first, second);
    if (object != nullptr)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, MusicManager::kGroupMask);
    return object;
}

// The newest manager takes the handle: a manager left from an earlier level
// must not keep the music requests of this one.
MusicManager::MusicManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

MusicManager::~MusicManager()
{
    // A newer manager may already have taken the handle, which must then stay.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void MusicManager::Init()
{
    const BaseArgs* args = GetArgs();
    // These values outlive a manager, so they are reset before the record is read; a null record
    // then leaves none of an earlier level's.
    muiLevelStateGroup = kNoState;
    smuiCutsceneState = smuiDeathState = smuiRespawnState = smuiIntroState = smuiRespawnEvent = kNoState;
    smuiCurrentStateCRC = kNoState;
    // A timer of an earlier level's manager died with its object.
    smhMyTimer = kNoTimer;
    mMusicStates.Clear();
    if (args != nullptr) {
        muiLevelStateGroup = args->ReadField<uint32_t>(kArgStateGroup, kNoState);
        smuiCutsceneState = args->ReadField<uint32_t>(kArgCutsceneState, kNoState);
        smuiDeathState = args->ReadField<uint32_t>(kArgDeathState, kNoState);
        smuiRespawnState = args->ReadField<uint32_t>(kArgRespawnState, kNoState);
        smuiIntroState = args->ReadField<uint32_t>(kArgIntroState, kNoState);
        smuiRespawnEvent = args->ReadField<uint32_t>(kArgRespawnEvent, kNoState);
        ReadMusicStates(*args);
    }
    // Requests made before this point are dropped.
    for (ActiveState& layer : mActivatedMusicStates)
        layer = ActiveState{};
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableMask);
}

// Records beyond the table's room are ignored.
void MusicManager::ReadMusicStates(const BaseArgs& args)
{
    if (!args.Covers(kArgMusicStates, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&args) + kArgMusicStates);
    const unsigned count = list->GetCount(args);
    for (unsigned i = 0; i < count && !mMusicStates.IsFull(); ++i) {
        const BaseArgs* record = list->Get(i);
        // A record without a layer word reads kLayerCount and fails the next test. That test keeps
        // muiLayer a valid index, which EnableMusic and DisableMusic use unchecked.
        const uint32_t layer = record->ReadField<uint32_t>(kStateRecordLayer, kLayerCount);
        if (layer >= kLayerCount)
            continue;
        mMusicStates.PushBack({record->ReadField<uint32_t>(kStateRecordState, kNoState), layer,
                               record->ReadField<float>(kStateRecordDuration, 0.0f)});
    }
}

// The first match wins, so a state listed twice takes the layer and duration of its earlier
// record.
const MusicManager::MusicState* MusicManager::FindState(uint32_t state)
{
    for (const MusicState& entry : mMusicStates) {
        if (entry.muiState == state)
            return &entry;
    }
    return nullptr;
}

// Requests may post several updates. The slots are read when the message is handled, so a repeat
// that finds the same winner returns early.
void MusicManager::PostUpdate()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgUpdateState, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void MusicManager::KillTimer()
{
    if (smhMyTimer == kNoTimer)
        return;
    GLAPIGameObj::TimerKill(smhMyTimer);
    smhMyTimer = kNoTimer;
}

void MusicManager::SetGroupState(uint32_t state)
{
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetGameState(muiLevelStateGroup, state);
}

void MusicManager::EnableMusic(uint32_t state)
{
    const MusicState* entry = FindState(state);
    if (entry == nullptr)
        return;
    // Replaces whatever state the layer held; the last request on a layer counts.
    mActivatedMusicStates[entry->muiLayer] = {state, entry->mfDuration};
    PostUpdate();
}

void MusicManager::DisableMusic(uint32_t state)
{
    const MusicState* entry = FindState(state);
    // A layer that has moved on is left alone: after enabling A and then B on one layer, disabling
    // A keeps B.
    if (entry == nullptr || mActivatedMusicStates[entry->muiLayer].muiState != state)
        return;
    mActivatedMusicStates[entry->muiLayer] = ActiveState{};
    PostUpdate();
}

void MusicManager::ClearMusics()
{
    if (smhPlayEvent != kInvalidAudioHandle && gpAPIAudio2 != nullptr && gpAPIAudio2->IsHandleActive(smhPlayEvent))
        gpAPIAudio2->StopHandle(kStopAtOnce, smhPlayEvent, kNoFade, AD_CURVE_CONSTANT);
    for (ActiveState& layer : mActivatedMusicStates)
        layer = ActiveState{};
    // Forgetting the current state lets the same state be set again later. The flag makes the next
    // evaluation without a winner send kNoState to the group.
    smuiCurrentStateCRC = kNoState;
    smuiMyFlags |= kFlagCleared;
    PostUpdate();
}

void MusicManager::UpdateLevelSndStateGroup()
{
    const ActiveState* winner = nullptr;
    // The lowest layer index wins: with A on layer 1 and B on layer 3, A is chosen.
    for (const ActiveState& layer : mActivatedMusicStates) {
        if (layer.muiState != kNoState) {
            winner = &layer;
            break;
        }
    }
    if (winner == nullptr) {
        // The death state goes first and leaves a pending clear for a later evaluation. With
        // neither flag set, the group keeps its last state.
        if ((smuiMyFlags & kFlagHeroDead) != 0) {
            SetGroupState(smuiDeathState);
        } else if ((smuiMyFlags & kFlagCleared) != 0) {
            SetGroupState(kNoState);
            smuiMyFlags &= ~kFlagCleared;
        }
        return;
    }
    if (winner->muiState == smuiCurrentStateCRC)
        return;
    // The old timer must go before the current state changes, because its end disables whatever
    // state is current then and would cut off the new one.
    if (smhMyTimer != kNoTimer) {
        KillTimer();
        // The timed state lost: it leaves its layer at once.
        if (const MusicState* timed = FindState(smuiCurrentStateCRC)) {
            // False when the winner replaced the timed state on its own layer. Otherwise the slot
            // is emptied, so a timed state beaten by a lower layer does not return once that layer
            // is free.
            if (mActivatedMusicStates[timed->muiLayer].muiState == smuiCurrentStateCRC) {
                mActivatedMusicStates[timed->muiLayer] = ActiveState{};
                PostUpdate();
            }
        }
    }
    const ActiveState chosen = *winner;
    SetGroupState(chosen.muiState);
    smuiCurrentStateCRC = chosen.muiState;
    // A duration of 0 means no end: the state holds until it is disabled, replaced or beaten.
    if (chosen.mfDuration != 0.0f) {
        const unsigned int timer =
            GLAPIGameObj::TimerSingleShot(smhMyHandle, nullptr, kTimerStateEnd, chosen.mfDuration, kTimerScaled);
        smhMyTimer = timer != 0 ? timer : kNoTimer;
    }
}

void MusicManager::HandleRespawn()
{
    // A respawn sound that is still active is not started a second time.
    if (smuiRespawnEvent != kNoState && gpAPIAudio2 != nullptr &&
        (smhPlayEvent == kInvalidAudioHandle || !gpAPIAudio2->IsHandleActive(smhPlayEvent)) &&
        !GLAPIGameObj::IsKilled(smhMyHandle, nullptr)) {
        smhPlayEvent = AudioUtil::TriggerAudioEventByName(smuiRespawnEvent, smhMyHandle, AudioUtil::kWholeObjectKey,
                                                          kNoGameObjHandle, kNoPostFlags);
    }
    // The flag picks between the two states here, so it is cleared at the end of the method.
    const uint32_t state = (smuiMyFlags & kFlagHeroDead) != 0 ? smuiRespawnState : smuiIntroState;
    if (const MusicState* entry = state != kNoState ? FindState(state) : nullptr) {
        mActivatedMusicStates[entry->muiLayer] = {state, entry->mfDuration};
        PostUpdate();
    }
    smuiMyFlags &= ~kFlagHeroDead;
}

uint32_t MusicManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgUpdateState:
        UpdateLevelSndStateGroup();
        return 1;
    case kMsgLevelRespawn:
        HandleRespawn();
        return 1;
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        // Timer messages with another id go on to the base class.
        if (timer == nullptr || timer->id != kTimerStateEnd)
            break;
        // The single-shot timer has ended, so the handle is dropped before the next evaluation
        // could try to kill it.
        smhMyTimer = kNoTimer;
        DisableMusic(smuiCurrentStateCRC);
        return 1;
    }
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}
