// Runs the level's dialogues, up to five at once: each is played by a copy
// of the template dialogue player, started by action or message and ended
// when its player finishes, when it is stopped or when all are stopped; the
// requester hears which.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DialogManager : public BaseLogic {
public:
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kTemplateName = 0x496A69BD;

    // Actions: start the dialogue named at byte 12, stop the one at byte 16.
    static constexpr uint32_t kActionStart = 0x10056678;
    static constexpr uint32_t kActionStop = 0xB731848D;
    static constexpr uint32_t kActionStartDialogue = 12;
    static constexpr uint32_t kActionStopDialogue = 16;

    static constexpr uint32_t kMsgStart = 0x2427C83F;    // {dialogue, requester}
    static constexpr uint32_t kMsgStop = 0x0DC84CEE;     // {dialogue}
    static constexpr uint32_t kMsgFinished = 0x143E3023; // {player}
    static constexpr uint32_t kMsgStopAll = 0x619D0D11;
    static constexpr uint32_t kMsgForwardOff = 0x24C8EA2B; // {dialogue}
    static constexpr uint32_t kMsgForwardOn = 0x806D600B;  // {dialogue}
    // To a player: u8 0 or 1 from the two messages above.
    static constexpr uint32_t kMsgPlayerSwitch = 0x934514D3;
    // To the requester: {dialogue}.
    static constexpr uint32_t kMsgDialogFinished = 0x1888EBAB;
    static constexpr uint32_t kMsgDialogStopped = 0x6A367F75;
    static constexpr uint32_t kMsgAllDialogsStopped = 0x43FC9F78;

    // The dialogue block.
    static constexpr uint32_t kBlockLines = 12;
    static constexpr uint32_t kBlockLineCount = 14;
    static constexpr uint32_t kBlockChance = 24;

    struct DialogPlayersCopy {
        GameObjHandle mhPlayer = kNoGameObjHandle;
        uint32_t muiDialogue = kNone;
        GameObjHandle mhRequester = kNoGameObjHandle;
    };
    struct Start_MsgData {
        uint32_t muiDialogue;
        GameObjHandle mhRequester;
    };

    explicit DialogManager(const BaseArgs* args);
    ~DialogManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // False when the dialogue is unknown, too long or no slot is free; true
    // when it started or its chance said it does not play.
    bool StartDialogImp(uint32_t dialogue, GameObjHandle requester);
    void StopDialogImp(uint32_t dialogue);
    void StopAll();

    const DialogPlayersCopy& GetSlot(uint32_t i) const { return maPlayers[i]; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    // Keeps the next slot when it is free, else moves to the next free one;
    // false when every slot plays a dialogue.
    bool UpdateNextIndex();
    bool IsSlotFree(uint32_t slot) const;
    // Resets and kills the slot's player, tells its requester, frees it.
    void EndSlot(uint32_t slot, uint32_t requesterMessage);
    uint32_t FindSlot(uint32_t dialogue) const;
    uint32_t FindPlayerSlot(GameObjHandle player) const;
    void Forward(uint32_t dialogue, uint8_t value);

    DialogPlayersCopy maPlayers[kSlotCount];
    GameObjHandle mhTemplate = kNoGameObjHandle;
    uint32_t muiNextIndex = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateDialogManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
