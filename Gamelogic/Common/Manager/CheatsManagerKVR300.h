// Watches the four menu directions for button sequences while a menu screen
// allows it (the front screen, the phone and the pause menu switch detection
// on and off), and confirms a recognised sequence with an on-screen notice.
// The game holds no sequence, so none is ever recognised.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"

// One step of a sequence: the input it waits for and a press count.
struct CheatElementData {
    uint32_t muiInput = 0;
    uint32_t muiCount = 0;
};

struct CheatSequenceData {
    static constexpr uint32_t kMaxSteps = 16;

    CheatElementData maElements[kMaxSteps];
    uint8_t maucStates[kMaxSteps] = {};
    float mafTimers[kMaxSteps] = {};
    uint32_t muiStepsInUse = 0;
};

class CheatsManagerKVR300 : public BaseObject {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_DETECTING = 1,
        STATE_COUNT = 2,
    };

    // Listening for the cheat sequences of a slot, on or off.
    static constexpr uint32_t kMsgSetDetection = 0x190689DAu;
    // Forgets the recognised sequence.
    static constexpr uint32_t kMsgClearActive = 0xCF612C6Bu;
    struct SetDetection_MsgData {
        uint8_t mbEnabled;
        uint32_t muiSlot;
    };
    static constexpr uint32_t kSequenceCount = 1;

    // The four menu directions, read in the menu context.
    static constexpr uint32_t kFirstDirectionInput = 39;
    static constexpr uint32_t kDirectionCount = 4;
    static constexpr uint32_t kMenuContext = 0x4;
    static constexpr float kPressThreshold = 0.5f;
    // A step's timer when detection starts.
    static constexpr float kStepTime = 1.0f;
    static constexpr uint8_t kStepMatched = 1;
    static constexpr uint32_t kNoticeText = 0xB14A735Au;

    explicit CheatsManagerKVR300(const BaseArgs* args);
    ~CheatsManagerKVR300() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    const CheatSequenceData& GetSequence() const { return mSequence; }

    static inline bool smbCheatDetectionEnabled = false;
    static inline bool smbCheatIsActive = false;
    static inline GameObjHandle smhMyID = kNoGameObjHandle;

private:
    void SetDetection(const SetDetection_MsgData& request);
    void ResetSteps();
    void UpdateDetectCheats(float dt);
    // The menu directions pressed this frame, as a bit per direction.
    static uint32_t ReadDirections();
    void Recognise();

    TextWindowComponent mNotice;
    CheatSequenceData mSequence;
};

static_assert(offsetof(CheatsManagerKVR300::SetDetection_MsgData, muiSlot) == 4);
static_assert(sizeof(CheatsManagerKVR300::SetDetection_MsgData) == 8);

BaseObject* GLInstanciateCheatsManagerKVR300(const BaseArgs* args, uint32_t* first, uint32_t* second);
