// Plays a scripted sequence of animated events on its own 3D object. Each
// event is an animation on cue 0 that starts when the hero enters a zone,
// when asked to, or right after the previous event's animation ends.
// Listeners hear when each event starts and ends, the hero is told whether
// the current event holds it, and animation events switch gameplay cameras
// on and off. A respawn puts the sequence back to idle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"

struct AnimCueEnd_MsgData;
struct AnimEvent_MsgData;
struct BaseArgs;

class SimpleScriptedEvents : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    enum StartMode_e : uint32_t {
        START_ON_ZONE = 0,
        START_ON_REQUEST = 1,
        START_FOLLOWS = 2,
    };

    enum Status_e : uint8_t {
        STATUS_WAITING = 0,
        STATUS_STARTING = 1,
        STATUS_IDLE = 2,
    };

    // Room for events and listeners; records beyond are ignored.
    static constexpr uint32_t kMaxEvents = 20;
    static constexpr uint32_t kMaxListeners = 5;
    static constexpr int32_t kNoEvent = -1;

    // Argument record.
    static constexpr size_t kArgEvents = 12;    // sub-record array
    static constexpr size_t kArgListeners = 16; // plain u32 array of name hashes
    // Event record.
    static constexpr size_t kEventAnim = 12;      // animation-cue name hash
    static constexpr size_t kEventContinues = 16; // u32
    static constexpr size_t kEventStartMode = 20; // u32
    static constexpr size_t kEventZone = 24;      // zone name hash
    static constexpr size_t kEventHoldsHero = 28; // u32

    // Messages handled.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = AnimEventUtil::kMsgAnimEvent;
    static constexpr uint32_t kMsgRefresh = 18;
    static constexpr uint32_t kMsgRespawnReset = GameManager::kMsgRespawnPreparation;
    static constexpr uint32_t kGroupRespawnReset = GameManager::kGroupRespawnPreparation;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgNext = 0x5FADCD98;
    static constexpr uint32_t kMsgStartAt = 0xF1F4A1B3;   // u32 index
    static constexpr uint32_t kMsgWatchZone = 0xF78F9C91; // GameObjHandle zone
    static constexpr uint32_t kMsgPostAnimEvent = AnimEventUtil::kMsgPostAnimEvent;
    static constexpr uint32_t kMsgDebugColour = 0x97D53CE6; // four floats out
    // Messages sent.
    static constexpr uint32_t kMsgListenerStart = 0x81ED5F18; // int32_t* current
    static constexpr uint32_t kMsgListenerEnd = 0x47490359;   // int32_t* current
    static constexpr uint32_t kMsgHeroHold = 0xA7852D89;      // u8 holds
    // Animation events.
    static constexpr uint32_t kEventFocusCamera = 0x39BD3B6B;     // word 3 camera, word 4 slot
    static constexpr uint32_t kEventReleaseCamera = 0x6DA5C085;   // word 3 camera
    static constexpr uint32_t kEventReleaseSlot = 0xD04375D1;     // word 3 slot
    static constexpr uint32_t kNoCameraSlot = 14;
    static constexpr uint32_t kFocusCameraLayer = 2;
    static constexpr uint32_t kAnyCameraLayer = 3;
    static constexpr uint8_t kCameraTransition = 3;
    // Zone watching.
    static constexpr float kZoneListenInterval = 0.05f;
    // Transitions between events.
    static constexpr uint8_t kBlendType = 2;
    static constexpr float kBlendTime = 0.2f;

    struct ScriptedEventInfo {
        ResourceHandle mhAnim = kNoResourceHandle;
        GameObjHandle mhZone = kNoGameObjHandle;
        uint32_t muiStartMode = START_ON_REQUEST;
        bool mbContinuesPrevious = false;
        bool mbHoldsHero = false;
    };

    explicit SimpleScriptedEvents(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void StartEvent(unsigned int index, AnimCueEnd_MsgData* end);
    virtual void HandleAnimEnd(AnimCueEnd_MsgData* end);
    virtual void HandleAnimEvent(AnimEvent_MsgData* event);
    virtual void HandlePostAnimEvent(AnimEvent_MsgData* event);

    uint32_t GetEventCount() const { return muiEventCount; }
    uint32_t GetListenerCount() const { return muiListenerCount; }
    int32_t GetCurrentEvent() const { return miCurrentEvent; }
    uint8_t GetStatus() const { return mucStatus; }
    GameObjHandle GetWatchedZone() const { return mhWatchedZone; }
    GameObjHandle GetRegisteredZone() const { return mhRegisteredZone; }
    GameObjHandle GetFocusCamera() const { return mhFocusCamera; }
    uint32_t GetFocusCameraSlot() const { return muiFocusCameraSlot; }
    const ScriptedEventInfo& GetEvent(uint32_t i) const { return maEvents[i]; }

private:
    void Resolve();
    void StartAt(uint32_t index);
    void Reset();
    void WatchZone(GameObjHandle zone);
    void OnZoneEntered(GameObjHandle zone);
    void StartNext(AnimCueEnd_MsgData* end);
    void TellListeners(uint32_t id);
    void TellHero(bool holds) const;
    void EndSequence();
    void PostUnregister(uint32_t slot, GameObjHandle camera) const;

    uint32_t muiEventCount = 0;
    uint32_t muiListenerCount = 0;
    int32_t miCurrentEvent = kNoEvent;
    ScriptedEventInfo maEvents[kMaxEvents];
    GameObjHandle mahListeners[kMaxListeners] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                 kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhRegisteredZone = kNoGameObjHandle;
    GameObjHandle mhWatchedZone = kNoGameObjHandle;
    uint8_t mucStatus = STATUS_IDLE;
    GameObjHandle mhFocusCamera = kNoGameObjHandle;
    uint32_t muiFocusCameraSlot = kNoCameraSlot;
    uint32_t muiStartState = STATE_ACTIVE;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateSimpleScriptedEvents(const BaseArgs* args, uint32_t* first, uint32_t* second);
