#include "Engine/Input/INInputMgrBase.h"

#include <cstring>
#include <new>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/Input/INGameObjResolver.h"

namespace {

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
    mInputLock.Enter();
    muiFrameBeforeMask = muiLastFrameMask;
    muiLastFrameMask = muiInputMask;
    muiAppliedMask = muiInputMask & muiFrameBeforeMask;
    if (mpLogicInputs)
        std::memcpy(mpPrevLogicInputs, mpLogicInputs, muiLogicInputCount * sizeof(float));
    CopyAndClear(mpKeyboardValues, mpPrevKeyboardValues, muiKeyboardValueCount);
    CopyAndClear(mpMouseValues, mpPrevMouseValues, muiMouseValueCount);
}

void INInputMgrBase::PostUpdate()
{
    mInputLock.Leave();
    if (muiFlags & kFlagNoMessage)
        return;
    if (mpLogicInputs)
        std::memset(mpLogicInputs, 0, muiLogicInputCount * sizeof(float));
    GOGameObj* receiver = ResolveLogicReceiver();
    if (!receiver)
        return;
    if (mhLogicReceiver & kSpecialHandle) {
        const GameObjHandle handle = INGameObjResolver::GetHandle(receiver);
        if (handle != INGameObjResolver::kNoObject)
            mhLogicReceiver = handle;
    }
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
    ReleaseLogicInputs();
    if (count == 0)
        return true;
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
    delete[] mpLogicInputs;
    mpLogicInputs = nullptr;
    mpPrevLogicInputs = nullptr;
    muiLogicInputCount = 0;
}

void INInputMgrBase::RemoveInputMask(uint32_t bits)
{
    muiInputMask &= ~bits;
    muiAppliedMask &= ~bits;
}

void INInputMgrBase::SetPadEnabled(uint32_t pad, bool enabled)
{
    if (pad >= 32)
        return;
    if (enabled)
        muiEnabledPads |= 1u << pad;
    else
        muiEnabledPads &= ~(1u << pad);
}

bool INInputMgrBase::ReadPad(uint32_t pad, uint32_t slot, uint32_t mask, float& current, float& previous) const
{
    if (!MaskApplies(mask) || pad >= 32 || !(muiConnectedPads & (1u << pad)) || slot >= muiPadValueCount)
        return false;
    if (!mppPadValues || !mppPadValues[pad])
        return false;
    current = mppPadValues[pad][slot];
    previous = mppPrevPadValues[pad][slot];
    return true;
}

bool INInputMgrBase::ReadLogicInput(uint32_t index, uint32_t mask, float& current, float& previous) const
{
    if (!MaskApplies(mask) || index >= muiLogicInputCount)
        return false;
    current = mpLogicInputs[index];
    previous = mpPrevLogicInputs[index];
    return true;
}

float INInputMgrBase::GetPadValue(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadPad(pad, slot, mask, current, previous) ? current : 0.0f;
}

bool INInputMgrBase::IsPadPressed(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadPad(pad, slot, mask, current, previous) && current != 0.0f && previous == 0.0f;
}

bool INInputMgrBase::IsPadReleased(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadPad(pad, slot, mask, current, previous) && current == 0.0f && previous != 0.0f;
}

float INInputMgrBase::GetPadDelta(uint32_t pad, uint32_t slot, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadPad(pad, slot, mask, current, previous) ? current - previous : 0.0f;
}

float INInputMgrBase::GetLogicInput(uint32_t index, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadLogicInput(index, mask, current, previous) ? current : 0.0f;
}

bool INInputMgrBase::IsLogicInputPressed(uint32_t index, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadLogicInput(index, mask, current, previous) && current != 0.0f && previous == 0.0f;
}

bool INInputMgrBase::IsLogicInputReleased(uint32_t index, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadLogicInput(index, mask, current, previous) && current == 0.0f && previous != 0.0f;
}

float INInputMgrBase::GetLogicInputDelta(uint32_t index, uint32_t mask) const
{
    float current = 0.0f;
    float previous = 0.0f;
    return ReadLogicInput(index, mask, current, previous) ? current - previous : 0.0f;
}
