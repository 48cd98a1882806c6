// Portable state of the input manager: the pad value tables of the current
// and previous frame, the logic inputs that the logic receiver fills, the
// input masks with their two-frame ageing, and the message that hands all of
// it to the logic receiver once per frame.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"

class GOGameObj;

// Vibration frequencies; nothing on this platform interprets them.
enum VibrationFreqs_e : uint32_t {
    VIBRATION_FREQ_LOW = 0,
    VIBRATION_FREQ_HIGH = 1,
};

// Envelope of a vibration hit; a continuous vibration keeps its intensity in
// the fourth value.
struct VibrationEnveloppe {
    static constexpr unsigned kValueCount = 6;
    static constexpr unsigned kIntensity = 3;
    float mafValues[kValueCount] = {};
};

// One entry of a pad's vibration table.
struct INVibrationEntry {
    enum Kinds_e : uint8_t { KIND_FREE = 0, KIND_HIT = 1, KIND_CONTINUOUS = 2 };
    uint8_t mucKind = KIND_FREE;
    uint8_t mucFrequency = 0;
    VibrationEnveloppe mEnvelope;
    float mfWorking = 0.0f;
};

// The device kinds besides the pads.
enum InputDevices_e : uint8_t {
    INPUT_DEVICE_KEYBOARD = 0,
    INPUT_DEVICE_MOUSE = 1,
};

// One input read for a query: this frame's and last frame's value, and its
// press count when the device keeps counters. Several presses within one
// frame report both an edge down and an edge up.
struct INInputSample {
    float mfCurrent = 0.0f;
    float mfPrevious = 0.0f;
    uint8_t mucPresses = 0;
    bool mbHasCounter = false;

    bool IsDown() const { return (mbHasCounter && mucPresses > 1) || (mfCurrent != 0.0f && mfPrevious == 0.0f); }
    bool IsUp() const { return (mbHasCounter && mucPresses > 1) || (mfCurrent == 0.0f && mfPrevious != 0.0f); }
    float Delta() const { return mfCurrent - mfPrevious; }
};

// Payload of message 11 (input update), sent to the logic receiver.
struct INInputMsgData {
    uint32_t muiConnectedPads = 0;
    uint32_t muiLogicInputCount = 0;
    uint32_t muiReserved0 = 0;
    float* mpKeyboardValues = nullptr;
    float** mppPadValues = nullptr; // current value table of each pad
    float* mpMouseValues = nullptr;
    float* mpLogicInputs = nullptr; // current logic inputs, cleared, for the receiver to fill
    uint32_t muiReserved1 = 0;
};

class INInputMgrBase {
public:
    static constexpr uint32_t kPadValueCount = 35;
    static constexpr uint32_t kFlagNoMessage = 0x4;
    static constexpr unsigned kMsgInputUpdate = 11;
    static constexpr GameObjHandle kNoReceiver = kNoGameObjHandle;
    static constexpr GameObjHandle kCurrentLogicObject = 0x80000001u;
    static constexpr GameObjHandle kSpecialHandle = 0x80000000u;
    static constexpr uint32_t kVibrationPadCount = 8;
    static constexpr uint32_t kVibrationEntriesPerPad = 15;

    INInputMgrBase();
    ~INInputMgrBase();
    INInputMgrBase(const INInputMgrBase&) = delete;
    INInputMgrBase& operator=(const INInputMgrBase&) = delete;

    // Takes the input lock, ages the masks, keeps the previous logic inputs.
    void PreUpdate();
    // Releases the input lock and hands the frame's input to the logic
    // receiver (message 11), unless flag bit 2 is set.
    void PostUpdate();

    // Logic inputs: count values for the current and for the previous frame,
    // zeroed. False when the memory could not be had (no logic inputs then).
    // A count of 0 keeps the arrays and only answers no index.
    bool SetLogicInputCount(uint32_t count);
    uint32_t GetLogicInputCount() const { return muiLogicInputCount; }
    float* GetLogicInputs() const { return mpLogicInputs; }
    float* GetPrevLogicInputs() const { return mpPrevLogicInputs; }

    // The game object that receives message 11 (and message 56); -1 none.
    void SetLogicReceiver(GameObjHandle receiver) { mhLogicReceiver = receiver; }
    GameObjHandle GetLogicReceiver() const { return mhLogicReceiver; }
    // The receiver's object, null when it resolves to none.
    GOGameObj* ResolveLogicReceiver() const;

    // A mask bit added answers from two frames on; a removed one at once.
    void AddInputMask(uint32_t bits) { muiInputMask |= bits; }
    void RemoveInputMask(uint32_t bits);
    uint32_t GetInputMask() const { return muiInputMask; }
    uint32_t GetAppliedMask() const { return muiAppliedMask; }

    void SetPadEnabled(uint32_t pad, bool enabled);
    uint32_t GetConnectedPads() const { return muiConnectedPads; }
    uint32_t GetEnabledPads() const { return muiEnabledPads; }
    void SetFlags(uint32_t flags) { muiFlags = flags; }
    uint32_t GetFlags() const { return muiFlags; }
    void SetVibrationEnabled(bool enabled) { mbVibrationEnabled = enabled; }
    bool IsVibrationEnabled() const { return mbVibrationEnabled; }

    // Queries of game logic. Each answers 0 / false when its mask does not
    // meet the applied mask, or for a pad that is not connected or a slot
    // out of range.
    float GetPadValue(uint32_t pad, uint32_t slot, uint32_t mask) const;
    bool IsPadPressed(uint32_t pad, uint32_t slot, uint32_t mask) const;
    bool IsPadReleased(uint32_t pad, uint32_t slot, uint32_t mask) const;
    float GetPadDelta(uint32_t pad, uint32_t slot, uint32_t mask) const;
    float GetLogicInput(uint32_t index, uint32_t mask) const;
    bool IsLogicInputPressed(uint32_t index, uint32_t mask) const;
    bool IsLogicInputReleased(uint32_t index, uint32_t mask) const;
    float GetLogicInputDelta(uint32_t index, uint32_t mask) const;

    // The same rules for the keyboard and mouse kinds (index below the kind's
    // input count), and the press counts of every device kind.
    float GetDeviceValue(InputDevices_e device, uint32_t index, uint32_t mask) const;
    bool IsDevicePressed(InputDevices_e device, uint32_t index, uint32_t mask) const;
    bool IsDeviceReleased(InputDevices_e device, uint32_t index, uint32_t mask) const;
    float GetDeviceDelta(InputDevices_e device, uint32_t index, uint32_t mask) const;
    uint32_t GetDevicePressCount(InputDevices_e device, uint32_t index, uint32_t mask) const;
    uint32_t GetPadPressCount(uint32_t pad, uint32_t slot, uint32_t mask) const;

    bool IsPadConnected(uint32_t pad) const { return pad < 32 && (muiConnectedPads & (1u << pad)) != 0; }

    // Vibration table: a request takes the pad's first free entry and is
    // dropped when the pad is not connected, vibration is off or the pad's
    // entries are all used.
    void AddVibrationHit(uint32_t pad, VibrationFreqs_e frequency, const VibrationEnveloppe& envelope);
    void AddVibrationContinuous(uint32_t pad, VibrationFreqs_e frequency, float intensity);
    void ClearVibrations();
    // Used entries of the pad with that frequency; 0 for a pad not connected.
    uint32_t GetVibrationCount(uint32_t pad, VibrationFreqs_e frequency) const;

    // Pad value tables of pad 0 (null without a pad value block).
    const float* GetPadValues() const { return mppPadValues ? mppPadValues[0] : nullptr; }
    const float* GetPrevPadValues() const { return mppPrevPadValues ? mppPrevPadValues[0] : nullptr; }

protected:
    // Current and previous value of one pad slot; false when the query is
    // not answered.
    bool ReadPadSample(uint32_t pad, uint32_t slot, uint32_t mask, INInputSample& sample) const;
    bool ReadDeviceSample(InputDevices_e device, uint32_t index, uint32_t mask, INInputSample& sample) const;
    bool ReadLogicInput(uint32_t index, uint32_t mask, INInputSample& sample) const;
    // The first free vibration entry of a pad that may vibrate; null otherwise.
    INVibrationEntry* TakeVibrationEntry(uint32_t pad);
    bool MaskApplies(uint32_t mask) const { return (mask & muiAppliedMask) != 0; }
    void ReleaseLogicInputs();

    float* mpKeyboardValues = nullptr;
    float* mpPrevKeyboardValues = nullptr;
    float** mppPadValues = nullptr;
    float** mppPrevPadValues = nullptr;
    float* mpMouseValues = nullptr;
    float* mpPrevMouseValues = nullptr;
    uint8_t* mpKeyboardPressCounters = nullptr;
    uint8_t* mpPadPressCounters = nullptr;
    uint8_t* mpMousePressCounters = nullptr;
    uint32_t muiReserved0 = 0;
    uint32_t muiPadValueCount = kPadValueCount;
    uint32_t muiKeyboardValueCount = 0;
    uint32_t muiMouseValueCount = 0;
    float* mpLogicInputs = nullptr;
    float* mpPrevLogicInputs = nullptr;
    uint32_t muiLogicInputCount = 0;
    uint32_t muiConnectedPads = 0x1;
    uint32_t muiEnabledPads = 0xFFFFFFFFu;
    uint32_t muiReserved1 = 0;
    GameObjHandle mhLogicReceiver = kNoReceiver;
    uint32_t muiInputMask = 0;
    uint32_t muiLastFrameMask = 0;
    uint32_t muiFrameBeforeMask = 0;
    uint32_t muiAppliedMask = 0;
    bool mbVibrationEnabled = true;
    INVibrationEntry maVibrations[kVibrationPadCount][kVibrationEntriesPerPad];
    uint32_t muiFlags = 0;
    // Guards the input values while a frame reads them in (PreUpdate to
    // PostUpdate), and the logic input arrays while a new count swaps them.
    BUCriticalSection mInputLock;
};
