/*
 * Turns play and stop requests into messages to the dialogue manager and waits for its notices to
 * learn that a dialogue is over. The static calls hand a request to the registered object, whose
 * HandleMessage runs it. smbPlaying and smbPlayIndex carry the state between messages: Play sets
 * them, a stop only posts a request, and DialogueEnded resets them when the notice for that
 * dialogue arrives. Entries are read from the argument record on each use, and EntryCount is the
 * range check that Entry relies on.
 */
#include "Gamelogic/Common/Manager/Audio/AudioEvidenceManager.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr unsigned int kActivateOff = 0;

void PostToDialogueManager(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(DialogManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateAudioEvidenceManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<AudioEvidenceManager>(args, first, second);
    if (object != nullptr)
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    return object;
}

AudioEvidenceManager::AudioEvidenceManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

AudioEvidenceManager::~AudioEvidenceManager()
{
    // A newer manager may have registered itself meanwhile; its handle must stay.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void AudioEvidenceManager::PlayAudioEvidences(Enums::AudioEvidenceIndex_e index, GameObjHandle owner)
{
    // HandleMessage takes only the index from the message, so the owner has to be stored here for
    // DialogueEnded to find it.
    smhOwner = owner;
    Play_MsgData play{index, owner};
    AudioUtil::SendOrPost(smhMyHandle, kMsgPlay, &play, sizeof(play));
}

void AudioEvidenceManager::StopPlayingAudioEvidence()
{
    AudioUtil::SendOrPost(smhMyHandle, kMsgStop, nullptr, 0);
}

void AudioEvidenceManager::PostPlayAudioEvidences(const Enums::AudioEvidenceIndex_e* index)
{
    if (index == nullptr || gpAPILogic == nullptr)
        return;
    // No owner is passed in, so the one stored by the last PlayAudioEvidences stays in force.
    const Play_MsgData play{*index, smhOwner};
    gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgPlay, &play, sizeof(play), ENGINE_STATE_CURRENT_PHASE);
}

uint32_t AudioEvidenceManager::EntryCount() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgEntries, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgEntries);
    return list->GetCount(*args);
}

const BaseArgs* AudioEvidenceManager::Entry(uint32_t entry) const
{
    // Unchecked: entry must be below EntryCount(), which also proves that the arguments exist.
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(GetArgs()) + kArgEntries);
    return list->Get(entry);
}

uint32_t AudioEvidenceManager::EntryField(uint32_t entry, uint32_t offset) const
{
    return Entry(entry)->ReadField<uint32_t>(offset, kNoIndex);
}

void AudioEvidenceManager::StopDialogueOfPlaying() const
{
    // kNoIndex is the largest uint32_t, so this one test also covers the case of nothing selected.
    if (smbPlayIndex >= EntryCount())
        return;
    const AudioManager::StopDialogue_MsgData stop{EntryField(smbPlayIndex, kEntryDialogue)};
    PostToDialogueManager(AudioManager::kMsgStopDialogue, &stop, sizeof(stop));
}

void AudioEvidenceManager::Play(Enums::AudioEvidenceIndex_e index)
{
    // A request during playback acts as a stop, whatever its index: nothing new starts, and the
    // state stays until the end notice comes.
    if (smbPlaying != 0) {
        StopDialogueOfPlaying();
        return;
    }
    smbPlayIndex = kNoIndex;
    const uint32_t count = EntryCount();
    // The first match wins: with evidence indices 7, 9, 9 a request for 9 selects entry 1.
    for (uint32_t entry = 0; entry < count && smbPlayIndex == kNoIndex; ++entry) {
        if (EntryField(entry, kEntryIndex) == index)
            smbPlayIndex = entry;
    }
    if (smbPlayIndex == kNoIndex) {
        smbPlaying = 0;
        return;
    }
    const uint32_t dialogue = EntryField(smbPlayIndex, kEntryDialogue);
    if (dialogue != kNoDialogue) {
        // Naming this object as requester is what brings the end notice back here.
        const AudioManager::StartDialogue_MsgData start{dialogue, mhSelf};
        PostToDialogueManager(AudioManager::kMsgStartDialogue, &start, sizeof(start));
    }
    smbPlaying = 1;
}

void AudioEvidenceManager::DialogueEnded(uint32_t dialogue)
{
    if (smbPlayIndex >= EntryCount() || EntryField(smbPlayIndex, kEntryDialogue) != dialogue)
        return;
    // Read before smbPlayIndex is reset, as the entry can't be found afterwards.
    uint32_t index = EntryField(smbPlayIndex, kEntryIndex);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhOwner, nullptr, kMsgEvidenceEnded, &index);
    smbPlayIndex = kNoIndex;
    smbPlaying = 0;
}

void AudioEvidenceManager::FillList(ListQuery_MsgData& query) const
{
    const uint32_t count = EntryCount();
    uint32_t filled = 0;
    // Stops at three records: with list keys 5, 8, 5, 5, 5 a query for 5 returns entries 0, 2 and
    // 3. Unfilled records keep what the asker put there.
    for (uint32_t entry = 0; entry < count && filled < kQueryRecordCount; ++entry) {
        if (EntryField(entry, kEntryListKey) != query.muiListKey)
            continue;
        const uint32_t textName = EntryField(entry, kEntryText);
        query.maRecords[filled++] = {gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(textName) : kNoIndex,
                                     query.muiListKey, EntryField(entry, kEntryIndex),
                                     EntryField(entry, kEntryDialogue)};
    }
}

uint32_t AudioEvidenceManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlay:
        if (data != nullptr)
            Play(static_cast<const Play_MsgData*>(data)->meIndex);
        return 1;
    case kMsgStop:
        if (smbPlaying != 0)
            StopDialogueOfPlaying();
        return 1;
    // All three notices carry the dialogue's name hash and end the evidence alike.
    case kMsgDialogueFinished:
    case kMsgDialogueStopped:
    case kMsgAllDialoguesStopped:
        if (data != nullptr)
            DialogueEnded(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgListQuery:
        if (data != nullptr)
            FillList(*static_cast<ListQuery_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
