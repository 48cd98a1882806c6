// Messages of the audio manager's queue: one fixed-layout record per kind,
// written by the public calls and executed by the audio thread. A record's
// size is the sizeof of its struct (pointers are native here), a multiple
// of 8 so that the next record stays aligned in the ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SoundEngine/SeAudiolib/SeSparseChunkRing.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// Messages carry these types only as pointers, so forward declarations are enough and their full
// definitions are not needed here.
class CSeEvent;
class CSeDynamicSequence;
class CSeUsageSlot;

// The values are written out and leave 4, 9, 15, 23 and 36 unassigned, so adding a kind does not
// renumber the others. The 16-bit base matches the type field of the header.
enum SeQueuedMsgType : uint16_t {
    QueuedMsgType_EndOfList = 0,
    QueuedMsgType_Event = 1,
    QueuedMsgType_RTPC = 2,
    QueuedMsgType_RTPCWithTransition = 3,
    QueuedMsgType_ResetRTPC = 5,
    QueuedMsgType_ResetRTPCWithTransition = 6,
    QueuedMsgType_State = 7,
    QueuedMsgType_Switch = 8,
    QueuedMsgType_Trigger = 10,
    QueuedMsgType_RegisterGameObj = 11,
    QueuedMsgType_UnregisterGameObj = 12,
    QueuedMsgType_GameObjPosition = 13,
    QueuedMsgType_GameObjActiveListeners = 14,
    QueuedMsgType_ListenerPosition = 16,
    QueuedMsgType_ListenerSpatialization = 17,
    QueuedMsgType_GameObjEnvValues = 18,
    QueuedMsgType_GameObjDryLevel = 19,
    QueuedMsgType_EnvVolume = 20,
    QueuedMsgType_EnvBypass = 21,
    QueuedMsgType_GameObjObstruction = 22,
    QueuedMsgType_OpenDynamicSequence = 24,
    QueuedMsgType_DynamicSequenceCmd = 25,
    QueuedMsgType_KillBank = 26,
    QueuedMsgType_StopAll = 27,
    QueuedMsgType_ListenerPipeline = 28,
    QueuedMsgType_StopPlayingID = 29,
    QueuedMsgType_EventAction = 30,
    QueuedMsgType_GameObjScalingFactor = 31,
    QueuedMsgType_GameObjMultiPosition = 32,
    QueuedMsgType_ListenerScalingFactor = 33,
    QueuedMsgType_Seek = 34,
    QueuedMsgType_SourcePluginAction = 35,
    QueuedMsgType_SetEffect = 37,
};

// Header of every message; the body starts 8 bytes in.
struct alignas(8) SeQueuedMsg {
    // Byte count of the whole record, header included. Sixteen bits cap it at 65535, which bounds
    // how many positions a multi-position message can carry.
    uint16_t size;
    // Holds a SeQueuedMsgType. The records have no virtual functions, so this value is what tells
    // a reader which struct to cast the header to.
    uint16_t type;
};

// Fade of a message: duration in ms and curve.
struct TransParams {
    SeTimeMs TransitionTime;
    SeCurveInterpolation eFadeCurve;
};

// Commands of a dynamic sequence (kind 25).
enum SeDynamicSequenceCommand : uint8_t {
    SeDynamicSequenceCommand_Play = 0,
    SeDynamicSequenceCommand_Pause = 1,
    SeDynamicSequenceCommand_Resume = 2,
    SeDynamicSequenceCommand_Close = 3,
    SeDynamicSequenceCommand_Stop = 4,
    SeDynamicSequenceCommand_Break = 5,
    SeDynamicSequenceCommand_ResumeWaiting = 6,
};

// What an action on an event does (kind 30).
enum SeActionOnEventType : uint8_t {
    SeActionOnEventType_Stop = 0,
    SeActionOnEventType_Pause = 1,
    SeActionOnEventType_Resume = 2,
    SeActionOnEventType_Break = 3,
};

enum SeSourcePluginActionType : uint8_t {
    SeSourcePluginActionType_Play = 0,
    SeSourcePluginActionType_Stop = 1,
};

// Fields shared by the event, open-sequence and source-plugin messages. It does not derive from
// SeQueuedMsg, so it has no header and must be embedded in a record, not queued alone.
struct SeQueuedMsg_EventBase {
    SeGameObjectID GameObjID;
    SePlayingID PlayingID;
    SePlayingID TargetPlayingID;
    SeCustomParamType CustomParam;
};

// Has no body: the record is just the 8-byte header.
struct SeQueuedMsg_EndOfList : SeQueuedMsg {};

struct SeQueuedMsg_Event : SeQueuedMsg {
    SeQueuedMsg_EventBase base;
    // Only the pointer travels in the record, so the event has to stay alive until the audio
    // thread has executed the message.
    CSeEvent* Event;
};

struct SeQueuedMsg_Rtpc : SeQueuedMsg {
    SeUniqueID ID;
    float Value;
    SeGameObjectID GameObjID;
};

// Extends the plain message instead of repeating it, so code that takes a SeQueuedMsg_Rtpc can
// read the common fields of both kinds.
struct SeQueuedMsg_RtpcWithTransition : SeQueuedMsg_Rtpc {
    TransParams transParams;
};

struct SeQueuedMsg_ResetRtpc : SeQueuedMsg {
    SeUniqueID ParamID;
    SeGameObjectID GameObjID;
};

// Built like the set message with a transition: the plain reset fields come first and the fade is
// added behind them.
struct SeQueuedMsg_ResetRtpcWithTransition : SeQueuedMsg_ResetRtpc {
    TransParams transParams;
};

struct SeQueuedMsg_State : SeQueuedMsg {
    SeUniqueID StateGroupID;
    SeUniqueID StateID;
    bool bSkipTransition;
    bool bSkipExtension;
};

struct SeQueuedMsg_Switch : SeQueuedMsg {
    SeGameObjectID GameObjID;
    SeUniqueID SwitchGroupID;
    SeUniqueID SwitchStateID;
};

struct SeQueuedMsg_Trigger : SeQueuedMsg {
    SeGameObjectID GameObjID;
    SeUniqueID TriggerID;
};

struct SeQueuedMsg_RegisterGameObj : SeQueuedMsg {
    SeGameObjectID GameObjID;
    void* pMonitorData;
};

struct SeQueuedMsg_UnregisterGameObj : SeQueuedMsg {
    SeGameObjectID GameObjID;
};

struct SeQueuedMsg_GameObjPosition : SeQueuedMsg {
    SeGameObjectID GameObjID;
    SeSoundPosition Position;
    uint32_t uListenerIndex;
};

struct SeQueuedMsg_GameObjActiveListeners : SeQueuedMsg {
    SeGameObjectID GameObjID;
    uint32_t uListenerMask;
};

struct SeQueuedMsg_ListenerPosition : SeQueuedMsg {
    uint32_t uListenerIndex;
    SeListenerPosition Position;
};

struct SeQueuedMsg_ListenerSpatialization : SeQueuedMsg {
    uint32_t uListenerIndex;
    SeSpeakerVolumes Volumes;
    bool bSpatialized;
    bool bSetVolumes;
};

// Environments a game object is in, at most two.
inline constexpr uint32_t SE_MAX_ENVIRONMENTS_PER_OBJECT = 2;

struct SeQueuedMsg_GameObjEnvValues : SeQueuedMsg {
    SeGameObjectID GameObjID;
    // Number of entries of EnvValues in use. It must not exceed SE_MAX_ENVIRONMENTS_PER_OBJECT,
    // since the array has no room for a third.
    uint32_t uNumValues;
    SeEnvironmentValue EnvValues[SE_MAX_ENVIRONMENTS_PER_OBJECT];
};

struct SeQueuedMsg_GameObjDryLevel : SeQueuedMsg {
    SeGameObjectID GameObjID;
    float fValue;
};

struct SeQueuedMsg_EnvVolume : SeQueuedMsg {
    SeUniqueID EnvID;
    float fVolume;
};

struct SeQueuedMsg_EnvBypass : SeQueuedMsg {
    SeUniqueID EnvID;
    bool bBypass;
};

struct SeQueuedMsg_GameObjObstruction : SeQueuedMsg {
    SeGameObjectID GameObjID;
    uint32_t uListenerIndex;
    float fObstructionLevel;
    float fOcclusionLevel;
};

struct SeQueuedMsg_OpenDynamicSequence : SeQueuedMsg {
    SeQueuedMsg_EventBase base;
    CSeDynamicSequence* pDynamicSequence;
};

// One record layout serves all the sequence commands, so the fade fields take up space even for a
// command that has no fade.
struct SeQueuedMsg_DynamicSequenceCmd : SeQueuedMsg {
    CSeDynamicSequence* pDynamicSequence;
    SeDynamicSequenceCommand eCommand;
    SeTimeMs uTransitionDuration;
    SeCurveInterpolation eFadeCurve;
};

struct SeQueuedMsg_KillBank : SeQueuedMsg {
    // A pointer and not a bank ID, so the slot must outlive the queued message.
    CSeUsageSlot* pUsageSlot;
};

struct SeQueuedMsg_StopAll : SeQueuedMsg {
    SeGameObjectID GameObjID;
};

struct SeQueuedMsg_ListenerPipeline : SeQueuedMsg {
    uint32_t uListenerIndex;
    bool bAudio;
    bool bFeedback;
};

struct SeQueuedMsg_StopPlayingID : SeQueuedMsg {
    SePlayingID playingID;
    SeTimeMs uTransitionDuration;
    SeCurveInterpolation eFadeCurve;
};

struct SeQueuedMsg_EventAction : SeQueuedMsg {
    CSeEvent* Event;
    SeGameObjectID GameObjID;
    SeActionOnEventType eActionToExecute;
    SeTimeMs uTransitionDuration;
    SeCurveInterpolation eFadeCurve;
    SePlayingID TargetPlayingID;
};

struct SeQueuedMsg_GameObjScalingFactor : SeQueuedMsg {
    SeGameObjectID GameObjID;
    float fValue;
};

// Variable size: the positions follow the fixed part.
struct SeQueuedMsg_GameObjMultiPosition : SeQueuedMsg {
    SeGameObjectID GameObjID;
    // Number of valid elements starting at aPositions[0], not the number beyond the declared one.
    uint16_t uNumPositions;
    uint8_t eMultiPositionType;
    // Declared with one element but holding uNumPositions of them, so it must remain the last
    // member. The sizeof of this struct covers one position only; use SeQueuedMsgMultiPositionSize
    // for the record's size.
    SeSoundPosition aPositions[1];
};

struct SeQueuedMsg_ListenerScalingFactor : SeQueuedMsg {
    uint32_t uListenerIndex;
    float fValue;
};

struct SeQueuedMsg_Seek : SeQueuedMsg {
    CSeEvent* Event;
    SeGameObjectID GameObjID;
    // Both members occupy the same 4 bytes, so a reader must pick the one that was written:
    // milliseconds as an integer, or a fraction of the duration as a float.
    union {
        SeTimeMs iPosition;
        float fPercent;
    };
    // Tells which member of the union is meant: fPercent when true, iPosition when false.
    bool bIsSeekRelativeToDuration;
    bool bSnapToMarker;
};

struct SeQueuedMsg_SourcePluginAction : SeQueuedMsg {
    SeQueuedMsg_EventBase base;
    uint32_t PluginID;
    uint32_t CompanyID;
    SeSourcePluginActionType ActionType;
};

struct SeQueuedMsg_SetEffect : SeQueuedMsg {
    SeUniqueID audioNodeID;
    uint32_t uFXIndex;
    SeUniqueID shareSetID;
};

// Size of a multi-position message with n positions.
constexpr uint32_t SeQueuedMsgMultiPositionSize(uint32_t numPositions)
{
    // Takes off the one position that sizeof already counts. With n = 1 the function therefore
    // gives back exactly the sizeof of the struct.
    const size_t fixed = sizeof(SeQueuedMsg_GameObjMultiPosition) - sizeof(SeSoundPosition);
    const size_t unaligned = fixed + numPositions * sizeof(SeSoundPosition);
    // Rounds up to the next multiple of 8 so that the following record stays aligned: 52 bytes
    // become (52 + 7) / 8 * 8 = 56, while 56 stays 56.
    return static_cast<uint32_t>((unaligned + alignof(SeQueuedMsg) - 1) / alignof(SeQueuedMsg) * alignof(SeQueuedMsg));
}

// Each fixed message fits one chunk of the ring.
template <class Msg>
constexpr bool SeFitsChunk = sizeof(Msg) <= SeSparseChunkRing::kSparseChunkSize;
// Checks only the records named here, at compile time. The multi-position message is left out
// because its size depends on the number of positions. A new record that may outgrow these needs
// its own term.
static_assert(SeFitsChunk<SeQueuedMsg_Event> && SeFitsChunk<SeQueuedMsg_OpenDynamicSequence> &&
              SeFitsChunk<SeQueuedMsg_SourcePluginAction> && SeFitsChunk<SeQueuedMsg_ListenerPosition>);
// The two fields fill only 4 bytes; alignas(8) pads the struct to 8. Dropping the alignment would
// move the bodies and break this assertion.
static_assert(sizeof(SeQueuedMsg) == 8, "the body starts 8 bytes into a message");
