// Plays one dialogue, line by line: each line is scheduled as a voice-over
// with this object as its second object, so it learns when the line starts,
// is skipped or ends. A drawn pause after a line starts delays its start
// actions; a line's end fires its end actions and schedules the next. A
// busy or dead speaker, a skipped line or a line that stopped playing ends
// the dialogue at once, firing every remaining trigger so that the level
// scripting attached to the lines still runs.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DialogPlayer : public BaseLogic {
public:
    static constexpr uint32_t kMaxLines = 64;
    static constexpr uint32_t kNoLine = 0xFFFFFFFFu;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;
    // A speaker of this group may hand its voice to another object.
    static constexpr uint32_t kDelegatingGroup = 3;
    // Seconds without news of a line before the player checks it still plays.
    static constexpr float kIdleWatchdog = 5.0f;

    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_TIMER = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kMsgStart = 0x726636AC;       // DialogStart_MsgData
    static constexpr uint32_t kMsgLineStarted = 0x17FFFAB8; // u32 event
    static constexpr uint32_t kMsgLineEnded = 153;          // end of sound
    static constexpr uint32_t kMsgLineSkipped = 0xA3E29FA3; // u32 event
    static constexpr uint32_t kMsgIsLoaded = 0x2B1E488A;    // u8 answer
    static constexpr uint32_t kMsgReset = 0x0E235795;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgResetHash = 0xA7C97DFD; // "RESET"
    // To a speaker: the object that speaks for it (handle, -1 none); busy (u8).
    static constexpr uint32_t kMsgAskDelegate = 0x0D169E6F;
    static constexpr uint32_t kMsgAskBusy = 0x1CD23490;
    // To the requester: {dialogue, line} a line started, was skipped.
    static constexpr uint32_t kMsgRequesterLineStarted = 0xFFC58AEB;
    static constexpr uint32_t kMsgRequesterLineSkipped = 0x62710832;
    // To the dialogue manager: {player} this dialogue is over.
    static constexpr uint32_t kMsgFinished = 0x143E3023;
    static constexpr uint32_t kDialogManagerName = 0x5DDD1F44;

    // A line of the dialogue block after its header.
    static constexpr uint32_t kLineBone = 12;
    static constexpr uint32_t kLineSpeaker = 16;
    static constexpr uint32_t kLineMinPause = 20;
    static constexpr uint32_t kLineMaxPause = 24;
    static constexpr uint32_t kLineFlag = 28;
    static constexpr uint32_t kLineStartActions = 32;
    static constexpr uint32_t kLineEndActions = 36;
    static constexpr uint32_t kLineEvent = 40;

    static constexpr uint8_t kFlagLine = 0x1;
    static constexpr uint8_t kFlagStartFired = 0x2;

    struct DialogLineData {
        uint32_t muiEvent = kNone;
        uint32_t muiUnused = kNone;
        uint32_t muiBone = kNoBone;
        GameObjHandle mhSpeaker = kNoGameObjHandle;
        float mfMinPause = 0.0f;
        float mfMaxPause = 0.0f;
        uint8_t mucFlag = 0;
    };
    struct DialogStart_MsgData {
        DialogLineData maLines[kMaxLines];
        uint32_t muiLineCount;
        ResourceHandle mhDialogue;
        GameObjHandle mhRequester;
    };
    struct RequesterLine_MsgData {
        uint32_t muiDialogue;
        uint32_t muiLine;
    };

    explicit DialogPlayer(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetCurrentLine() const { return muiCurrentLine; }
    uint32_t GetLineCount() const { return muiLineCount; }
    float GetPauseLeft() const { return mfPause; }

    // The speaker of a line: the object itself or the one it delegates to.
    static GameObjHandle Delegate(GameObjHandle speaker);

private:
    void Start(const DialogStart_MsgData& start);
    void PlayNextLine();
    void PlayLine();
    void HandleLineEnd(uint32_t line);
    void LineStarted(uint32_t event);
    void LineSkipped(uint32_t event);
    uint32_t GetDialogLine(uint32_t event) const;
    void SendAllRemainingTriggersNow(bool currentStart, bool rest);
    void Reset();
    void TellRequester(uint32_t id, uint32_t event);
    void FireLineActions(uint32_t line, uint32_t offset) const;
    bool HasCurrentLine() const { return muiCurrentLine != kNoLine && muiCurrentLine < muiLineCount; }

    void RestartTimer();
    void EnterTimer(uint32_t previous);
    void UpdateTimer(float step);
    void UpdateIdle(float step);

    DialogLineData maLines[kMaxLines];
    uint32_t muiLineCount = 0;
    ResourceHandle mhDialogue = kNoResourceHandle;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiCurrentLine = kNoLine;
    float mfPause = 0.0f;
    GameObjHandle mhSelf = kNoGameObjHandle;
    float mfIdleTime = 0.0f;
    uint8_t mucFlags = 0;
    // The line whose start actions last fired: a line's pause is drawn both
    // when the previous one ends and when it starts, its actions fire once.
    uint32_t muiStartFiredLine = kNoLine;
};

static_assert(sizeof(DialogPlayer::DialogLineData) == 28, "a dialogue line is 28 bytes");
static_assert(sizeof(DialogPlayer::DialogStart_MsgData) == 1804, "the dialogue start record is 1,804 bytes");

BaseObject* GLInstanciateDialogPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
