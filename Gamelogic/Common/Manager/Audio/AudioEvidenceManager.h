// Plays the audio-evidence dialogues listed in its arguments for the HUD's
// audio-evidence screen: one evidence at a time, through the dialogue
// manager, with a notice to the requesting object when it has ended; it
// also fills the screen's list of the evidences of one list.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

namespace Enums {
using AudioEvidenceIndex_e = uint32_t;
} // namespace Enums

class AudioEvidenceManager : public BaseLogic {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t kNoDialogue = 0xFFFFFFFFu;
    static constexpr uint32_t kQueryRecordCount = 3;

    // Argument record: a block array of {header, u32 text name hash, u32
    // list key, u32 evidence index, u32 dialogue name hash}.
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kEntryText = 12;
    static constexpr uint32_t kEntryListKey = 16;
    static constexpr uint32_t kEntryIndex = 20;
    static constexpr uint32_t kEntryDialogue = 24;

    static constexpr uint32_t kMsgPlay = 0x07E0E23F; // Play_MsgData
    static constexpr uint32_t kMsgStop = 0x4AD7087A;
    // The dialogue manager's notices {u32 dialogue}: finished, stopped,
    // all stopped.
    static constexpr uint32_t kMsgDialogueFinished = 0x1888EBAB;
    static constexpr uint32_t kMsgDialogueStopped = 0x6A367F75;
    static constexpr uint32_t kMsgAllDialoguesStopped = 0x43FC9F78;
    static constexpr uint32_t kMsgListQuery = 0xCE288905; // ListQuery_MsgData
    // To the owner: {u32 evidence index} has ended.
    static constexpr uint32_t kMsgEvidenceEnded = 0x76B6500B;

    struct Play_MsgData {
        Enums::AudioEvidenceIndex_e meIndex;
        GameObjHandle mhOwner;
    };
    struct ListRecord {
        uint32_t muiText; // StringHandle of the evidence's text
        uint32_t muiListKey;
        uint32_t muiIndex;
        uint32_t muiDialogue;
    };
    struct ListQuery_MsgData {
        uint32_t muiListKey;
        ListRecord maRecords[kQueryRecordCount];
    };

    explicit AudioEvidenceManager(const BaseArgs* args);
    ~AudioEvidenceManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void PlayAudioEvidences(Enums::AudioEvidenceIndex_e index, GameObjHandle owner);
    static void StopPlayingAudioEvidence();
    // Posts the play request for the evidence to the manager.
    static void PostPlayAudioEvidences(const Enums::AudioEvidenceIndex_e* index);

    static inline uint8_t smbPlaying = 0;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline GameObjHandle smhOwner = kNoGameObjHandle;
    static inline uint32_t smbPlayIndex = kNoIndex;

private:
    uint32_t EntryCount() const;
    const BaseArgs* Entry(uint32_t entry) const;
    uint32_t EntryField(uint32_t entry, uint32_t offset) const;
    void Play(Enums::AudioEvidenceIndex_e index);
    void StopDialogueOfPlaying() const;
    void DialogueEnded(uint32_t dialogue);
    void FillList(ListQuery_MsgData& query) const;

    GameObjHandle mhSelf = kNoGameObjHandle;
};

static_assert(sizeof(AudioEvidenceManager::ListRecord) == 16);

BaseObject* GLInstanciateAudioEvidenceManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
