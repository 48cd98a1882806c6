/*
 * Plays the voice-over entries of the argument record in order, driven by messages rather than by
 * a loop. PostInit either finishes at once, when the persistent record is already marked, or
 * starts the first line. Each sound-ended message then leads to StartNextVO, directly or through a
 * one-shot timer, until the index runs past the list and mbFinished is set. muiNextIndex is the
 * entry to try next, while muiPlayedIndex remembers whose pause applies when the sound ends.
 */
#include "Gamelogic/Common/Audio/VOLoading/VOLoadingPlayer.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kReadSize = 0;
// Loading screens pause the game: the pause runs on real time.
constexpr bool kTimerScaled = false;

ResourceHandle FindEvent(uint32_t nameHash)
{
    // StartNextVO passes kNone when an entry gives no event hash, so such an entry is treated like
    // one whose event is not found.
    if (gpAPIResource == nullptr || nameHash == kNone)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, nameHash);
}

} // namespace

BaseObject* GLInstanciateVOLoadingPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<VOLoadingPlayer>(args, first, second);
    if (object == nullptr)
        return nullptr;
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, VOLoadingPlayer::kPackagePausableMask);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, VOLoadingPlayer::kGroupId);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, VOLoadingPlayer::kGroupMask);
    return object;
}

VOLoadingPlayer::VOLoadingPlayer(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void VOLoadingPlayer::PostInit()
{
    PersistanceManager::GetCommittedMemory_MsgData query{GLAPIGameObj::GetGameObjCRC(mhSelf, nullptr), kReadSize,
                                                         nullptr};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetCommittedMemory,
                                &query);
    // mpData stays null when there is no logic API to ask, and a null result counts as not yet
    // played.
    if (query.mpData != nullptr && *static_cast<const uint8_t*>(query.mpData) != 0) {
        mbFinished = 1;
        return;
    }
    StartNextVO();
}

uint32_t VOLoadingPlayer::EntryCount() const
{
    const BaseArgs* args = GetArgs();
    // The array header is read only if the record reaches that far; otherwise the list counts as
    // empty and the player finishes at once.
    if (args == nullptr || !args->Covers(kArgEntries, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgEntries);
    return entries->GetCount(*args);
}

const BaseArgs* VOLoadingPlayer::Entry(uint32_t index) const
{
    // This check also protects the GetArgs() use below: null arguments give a count of 0, so every
    // index returns here.
    if (index >= EntryCount())
        return nullptr;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(GetArgs()) + kArgEntries);
    return entries->Get(index);
}

// Entries whose event does not exist are passed over.
void VOLoadingPlayer::StartNextVO()
{
    ResourceHandle event = kNoResourceHandle;
    while (event == kNoResourceHandle) {
        const BaseArgs* entry = Entry(muiNextIndex);
        if (entry == nullptr) {
            mbFinished = 1;
            return;
        }
        event = FindEvent(entry->ReadField<uint32_t>(kEntryEvent, kNone));
        // Both indices move even when the event was not found, which is what ends the loop. If
        // entry 0 has no event and entry 1 has one, the second pass leaves muiPlayedIndex at 1 and
        // muiNextIndex at 2.
        muiPlayedIndex = muiNextIndex++;
    }
    AudioUtil::TriggerAudioEvent(event, mhSelf, AudioUtil::kWholeObjectKey, mhSelf, 0);
}

void VOLoadingPlayer::MarkPlayed()
{
    // Uses the same object CRC as the query in PostInit, which ties the byte written here to the
    // one tested there.
    PersistanceManager::GetMemory_MsgData query{GLAPIGameObj::GetGameObjCRC(mhSelf, nullptr), kRecordSize, nullptr};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &query);
    if (query.mpData != nullptr)
        *static_cast<uint8_t*>(query.mpData) = 1;
}

uint32_t VOLoadingPlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSoundEnded: {
        // Before any line has started the index is kNoEntry, which lies past every list, so the
        // entry is null and the pause 0.
        const BaseArgs* entry = Entry(muiPlayedIndex);
        const float pause = entry != nullptr ? entry->ReadField<float>(kEntryPause, 0.0f) : 0.0f;
        if (pause == 0.0f)
            StartNextVO();
        else if (gpAPIGameObj != nullptr)
            gpAPIGameObj->TimerSingleShot(mhSelf, nullptr, kTimerNextLine, pause, kTimerScaled);
        return 1;
    }
    case kMsgTimer:
        // Timers with another id belong to someone else and go on to the base class.
        if (data != nullptr && static_cast<const GOTimer::Message*>(data)->id == kTimerNextLine) {
            StartNextVO();
            return 1;
        }
        return BaseLogic::HandleMessage(id, data);
    case kMsgIsFinished:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mbFinished;
        return 1;
    case kMsgCheckpoint:
        MarkPlayed();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
