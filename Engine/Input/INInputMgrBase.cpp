/*
 * Keeps this frame's and last frame's input values and answers the queries of game logic from
 * them. A frame runs PreUpdate, the reading of the devices, then PostUpdate: the first takes the
 * lock, ages the masks and moves the logic, keyboard and mouse values to the previous arrays, the
 * last leaves the lock and messages the logic receiver. Each query goes through one of three Read
 * functions, which check mask and range and fill a sample that becomes a value, an edge, a delta
 * or a press count. The vibration table is separate state that the frame steps here do not touch.
 */
#include "Engine/Input/INInputMgrBase.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/Input/INGameObjResolver.h"

namespace {

// Zeroing the current values means an input that is not written again this frame reads as
// released. A null current array leaves both arrays alone.
void CopyAndClear(float* current, float* previous, uint32_t count)
{
    if (!current)
        return;
    std::memcpy(previous, current, count * sizeof(float));
    std::memset(current, 0, count * sizeof(float));
}

} // namespace

INInputMgrBase::INInputMgrBase() = default;

INInputMgrBase::~INInputMgrBase()
{
    ReleaseLogicInputs();
}

void INInputMgrBase::PreUpdate()
{
    // Held while the frame's input is read in; PostUpdate leaves it.
    mInputLock.Enter();
    // The older mask must be saved before the newer one is overwritten. With all masks 0 and bit
    // 0x1 added, the first PreUpdate gives frame-before 0 and applied 0; the second gives
    // frame-before 0x1 and applied 0x1.
    muiFrameBeforeMask = muiLastFrameMask;
    muiLastFrameMask = muiInputMask;
    muiAppliedMask = muiInputMask & muiFrameBeforeMask;
    // Copied but not cleared, so the old values still read as current until PostUpdate. With
    // kFlagNoMessage set they are not cleared there either and carry over to the next frame.
    if (mpLogicInputs)
        std::memcpy(mpPrevLogicInputs, mpLogicInputs, muiLogicInputCount * sizeof(float));
    CopyAndClear(mpKeyboardValues, mpPrevKeyboardValues, muiKeyboardValueCount);
    CopyAndClear(mpMouseValues, mpPrevMouseValues, muiMouseValueCount);
}

void INInputMgrBase::PostUpdate()
{
    // The current logic inputs are cleared for the receiver before the lock
    // (entered by PreUpdate) is left, so a new count cannot swap the arrays
    // under the clear.
    if (mpLogicInputs && !(muiFlags & kFlagNoMessage))
        std::memset(mpLogicInputs, 0, muiLogicInputCount * sizeof(float));
    // Left ahead of the early returns below, so that Enter in PreUpdate is matched on each path,
    // and the receiver's handler runs without this hold on the lock.
    mInputLock.Leave();
    if (muiFlags & kFlagNoMessage)
        return;
    GOGameObj* receiver = ResolveLogicReceiver();
    if (!receiver)
        return;
    // Once a special handle such as kCurrentLogicObject has found its object, the object's own
    // handle replaces it, and later frames stay with that object even if the current logic
    // instance changes. When the resolver has no handle for it, the special one stays and is
    // resolved again next frame.
    if (mhLogicReceiver & kSpecialHandle) {
        const GameObjHandle handle = INGameObjResolver::GetHandle(receiver);
        if (handle != INGameObjResolver::kNoObject)
            mhLogicReceiver = handle;
    }
    // The message carries pointers into the manager, not copies: what the receiver writes through
    // mpLogicInputs is what ReadLogicInput returns afterwards. The struct itself lives only until
    // this function returns.
    INInputMsgData data;
    data.muiConnectedPads = muiConnectedPads;
    data.muiLogicInputCount = muiLogicInputCount;
    data.mpKeyboardValues = mpKeyboardValues;
    data.mppPadValues = mppPadValues;
    data.mpMouseValues = mpMouseValues;
    data.mpLogicInputs = mpLogicInputs;
    INGameObjResolver::SendMessage(receiver, kMsgInputUpdate, &data);
}

GOGameObj* INInputMgrBase::ResolveLogicReceiver() const
{
    if (mhLogicReceiver == kNoReceiver)
        return nullptr;
    // Must be tested before the kSpecialHandle bit, which 0x80000001 also has; the later test
    // would turn it into null.
    if (mhLogicReceiver == kCurrentLogicObject) {
        const GLLogicInstance* instance = GLLogicMgrBC::GetCurrentLogicInstance();
        return instance ? instance->GetOwner() : nullptr;
    }
    // The other special handles name the results of a query record, and
    // there is none here.
    if (mhLogicReceiver & kSpecialHandle)
        return nullptr;
    return INGameObjResolver::GetObj(mhLogicReceiver);
}

bool INInputMgrBase::SetLogicInputCount(uint32_t count)
{
    // The arrays are swapped under the lock a frame holds while it copies
    // them, whichever thread asks for the new count.
    BUScopedLock lock(mInputLock);
    // The arrays stay allocated, so the frame steps still find them but copy and clear 0 bytes.
    if (count == 0) {
        muiLogicInputCount = 0;
        return true;
    }
    // The old arrays go before the new ones are requested, so a failed allocation leaves null
    // pointers and a count of 0. Old values are not carried over.
    ReleaseLogicInputs();
    // One zeroed block serves both frames: a count of 4 gives 8 floats, current at 0 to 3 and
    // previous at 4 to 7.
    float* values = new (std::nothrow) float[2 * static_cast<size_t>(count)]();
    if (!values)
        return false;
    mpLogicInputs = values;
    mpPrevLogicInputs = values + count;
    muiLogicInputCount = count;
    return true;
}

void INInputMgrBase::ReleaseLogicInputs()
{
    // Frees both frames, since mpPrevLogicInputs points into the same block and must not be
    // deleted itself. Takes no lock: SetLogicInputCount already holds it here.
    delete[] mpLogicInputs;
    mpLogicInputs = nullptr;
    mpPrevLogicInputs = nullptr;
    muiLogicInputCount = 0;
}

void INInputMgrBase::RemoveInputMask(uint32_t bits)
{
    // PreUpdate intersects with muiInputMask, so the bits cannot come back through the older
    // masks.
    muiInputMask &= ~bits;
    muiAppliedMask &= ~bits;
}

void INInputMgrBase::SetPadEnabled(uint32_t pad, bool enabled)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such pads are ignored.
    if (pad >= 32)
        return;
    if (enabled)
        muiEnabledPads |= 1u << pad;
    else
        muiEnabledPads &= ~(1u << pad);
}

bool INInputMgrBase::ReadPadSample(uint32_t pad, uint32_t slot, uint32_t mask, INInputSample& sample) const
{
    if (!MaskApplies(mask) || !IsPadConnected(pad) || slot >= muiPadValueCount)
        return false;
    if (!mppPadValues || !mppPadValues[pad])
        return false;
    sample.mfCurrent = mppPadValues[pad][slot];
    sample.mfPrevious = mppPrevPadValues[pad][slot];
    if (mpPadPressCounters) {
        sample.mbHasCounter = true;
        // The counters are one flat array with a row per pad: at 35 values a pad, pad 1 slot 2 is
        // entry 1 * 35 + 2 = 37.
        sample.mucPresses = mpPadPressCounters[pad * muiPadValueCount + slot];
    }
    return true;
}

bool INInputMgrBase::ReadDeviceSample(InputDevices_e device, uint32_t index, uint32_t mask, INInputSample& sample) const
{
    // Any kind other than the keyboard is read as the mouse.
    const bool keyboard = device == INPUT_DEVICE_KEYBOARD;
    const uint32_t count = keyboard ? muiKeyboardValueCount : muiMouseValueCount;
    const float* current = keyboard ? mpKeyboardValues : mpMouseValues;
    const float* previous = keyboard ? mpPrevKeyboardValues : mpPrevMouseValues;
    const uint8_t* counters = keyboard ? mpKeyboardPressCounters : mpMousePressCounters;
    if (!MaskApplies(mask) || index >= count || !current)
        return false;
    sample.mfCurrent = current[index];
    sample.mfPrevious = previous[index];
    if (counters) {
        sample.mbHasCounter = true;
        sample.mucPresses = counters[index];
    }
    return true;
}

bool INInputMgrBase::ReadLogicInput(uint32_t index, uint32_t mask, INInputSample& sample) const
{
    if (!MaskApplies(mask) || index >= muiLogicInputCount)
        return false;
    // No counter is filled in, so for logic inputs IsDown and IsUp rest on the two values alone.
    sample.mfCurrent = mpLogicInputs[index];
    sample.mfPrevious = mpPrevLogicInputs[index];
    return true;
}

float INInputMgrBase::GetPadValue(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    INInputSample sample;
    return ReadPadSample(pad, slot, mask, sample) ? sample.mfCurrent : 0.0f;
}

// Reports an edge, not a held state: previous 0 and current 0.5 is a press, 0.5 in both frames is
// not, unless a counter shows more than one press.
bool INInputMgrBase::IsPadPressed(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    INInputSample sample;
    return ReadPadSample(pad, slot, mask, sample) && sample.IsDown();
}

bool INInputMgrBase::IsPadReleased(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    INInputSample sample;
    return ReadPadSample(pad, slot, mask, sample) && sample.IsUp();
}

float INInputMgrBase::GetPadDelta(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    INInputSample sample;
    return ReadPadSample(pad, slot, mask, sample) ? sample.Delta() : 0.0f;
}

// Without press counters the sample keeps its default of 0, even while the slot is held.
uint32_t INInputMgrBase::GetPadPressCount(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    INInputSample sample;
    return ReadPadSample(pad, slot, mask, sample) ? sample.mucPresses : 0;
}

float INInputMgrBase::GetDeviceValue(InputDevices_e device, uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadDeviceSample(device, index, mask, sample) ? sample.mfCurrent : 0.0f;
}

bool INInputMgrBase::IsDevicePressed(InputDevices_e device, uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadDeviceSample(device, index, mask, sample) && sample.IsDown();
}

bool INInputMgrBase::IsDeviceReleased(InputDevices_e device, uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadDeviceSample(device, index, mask, sample) && sample.IsUp();
}

float INInputMgrBase::GetDeviceDelta(InputDevices_e device, uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadDeviceSample(device, index, mask, sample) ? sample.Delta() : 0.0f;
}

uint32_t INInputMgrBase::GetDevicePressCount(InputDevices_e device, uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadDeviceSample(device, index, mask, sample) ? sample.mucPresses : 0;
}

float INInputMgrBase::GetLogicInput(uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadLogicInput(index, mask, sample) ? sample.mfCurrent : 0.0f;
}

bool INInputMgrBase::IsLogicInputPressed(uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadLogicInput(index, mask, sample) && sample.IsDown();
}

bool INInputMgrBase::IsLogicInputReleased(uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadLogicInput(index, mask, sample) && sample.IsUp();
}

float INInputMgrBase::GetLogicInputDelta(uint32_t index, uint32_t mask) const
{
    INInputSample sample;
    return ReadLogicInput(index, mask, sample) ? sample.Delta() : 0.0f;
}

// The entry stays free until the caller sets mucKind, so a second call before that returns the
// same one.
INVibrationEntry* INInputMgrBase::TakeVibrationEntry(uint32_t pad)
{
    if (pad >= kVibrationPadCount || !IsPadConnected(pad) || !mbVibrationEnabled)
        return nullptr;
    for (INVibrationEntry& entry : maVibrations[pad]) {
        if (entry.mucKind == INVibrationEntry::KIND_FREE)
            return &entry;
    }
    return nullptr;
}

void INInputMgrBase::AddVibrationHit(uint32_t pad, VibrationFreqs_e frequency, const VibrationEnveloppe& envelope)
{
    INVibrationEntry* entry = TakeVibrationEntry(pad);
    if (!entry)
        return;
    entry->mucKind = INVibrationEntry::KIND_HIT;
    entry->mucFrequency = static_cast<uint8_t>(frequency);
    entry->mEnvelope = envelope;
    entry->mfWorking = envelope.mafValues[0];
}

void INInputMgrBase::AddVibrationContinuous(uint32_t pad, VibrationFreqs_e frequency, float intensity)
{
    INVibrationEntry* entry = TakeVibrationEntry(pad);
    if (!entry)
        return;
    entry->mucKind = INVibrationEntry::KIND_CONTINUOUS;
    entry->mucFrequency = static_cast<uint8_t>(frequency);
    // Only this envelope value is written; the others keep what the entry held.
    entry->mEnvelope.mafValues[VibrationEnveloppe::kIntensity] = intensity;
}

void INInputMgrBase::ClearVibrations()
{
    for (auto& pad : maVibrations) {
        for (INVibrationEntry& entry : pad)
            entry = INVibrationEntry{};
    }
}

uint32_t INInputMgrBase::GetVibrationCount(uint32_t pad, VibrationFreqs_e frequency) const
{
    if (pad >= kVibrationPadCount || !IsPadConnected(pad))
        return 0;
    uint32_t count = 0;
    for (const INVibrationEntry& entry : maVibrations[pad]) {
        // A free entry holds frequency 0, the same as VIBRATION_FREQ_LOW, so the kind has to be
        // tested too.
        if (entry.mucKind != INVibrationEntry::KIND_FREE && entry.mucFrequency == static_cast<uint8_t>(frequency))
            ++count;
    }
    return count;
}
