/*
 * Adds regeneration to each energy record on every update and keeps the result inside that
 * record's limits. The setters only store values, so a changed limit reaches the amount at the
 * next update, which clamps it. A reset to the minimum can also raise a flag that callers read
 * through WasJustReset until that update clears it.
 */
#include "Gamelogic/BaseVantor/PC/VantorEnergy.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

VantorEnergy::VantorEnergy() : VantorBaseModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&VantorEnergy::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    GLAPIGameObj::AddGroupMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kGroupMask);
}

uint32_t VantorEnergy::HandleMessage(uint32_t id, void* data)
{
    // Respawn refills each record to its current maximum, which may differ from the default; any
    // other message goes to the base module.
    if (id != kMsgRespawn)
        return VantorBaseModule::HandleMessage(id, data);
    for (Energy& energy : maEnergy)
        energy.mfAmount = energy.mfMax;
    return 2;
}

void VantorEnergy::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(STATE_UPDATE, kExecutingSlot);
}

void VantorEnergy::Deactivate(LogicModuleDisabled_MsgData&) {}

float VantorEnergy::GetEnergy(VantorEnergy_e kind) const
{
    return Get(kind).mfAmount;
}

bool VantorEnergy::IsFull(VantorEnergy_e kind) const
{
    const Energy& energy = Get(kind);
    return energy.mfAmount >= energy.mfMax;
}

void VantorEnergy::SetMaxEnergy(VantorEnergy_e kind, float value)
{
    Get(kind).mfMax = value;
}

void VantorEnergy::SetMinEnergy(VantorEnergy_e kind, float value)
{
    Get(kind).mfMin = value;
}

void VantorEnergy::SetRegenerationSpeed(VantorEnergy_e kind, float speed)
{
    Get(kind).mfRegenerationSpeed = speed;
}

void VantorEnergy::SetRegenerationDeltaType(VantorEnergy_e kind, DeltaTypes_e type)
{
    Get(kind).mucDeltaType = static_cast<uint8_t>(type);
}

void VantorEnergy::ResetToMinEnergy(VantorEnergy_e kind)
{
    Energy& energy = Get(kind);
    // An amount already within the epsilon of the minimum raises no flag, so resetting a gauge
    // that rests there is not reported as a fresh reset.
    if (std::fabs(energy.mfAmount - energy.mfMin) > kMoveEpsilon)
        energy.mFlags.SetBit(kBitJustReset);
    energy.mfAmount = energy.mfMin;
}

bool VantorEnergy::WasJustReset(VantorEnergy_e kind) const
{
    return Get(kind).mFlags.TestBit(kBitJustReset);
}

void VantorEnergy::Update(float)
{
    for (Energy& energy : maEnergy) {
        const float delta = gpAPIEngine->GetDeltaTime(static_cast<DeltaTypes_e>(energy.mucDeltaType));
        // The delta type picks the unit of the speed. With speed 10, delta 0.5 and maximum 100, an
        // amount of 98 becomes 103 and is cut to 100.
        energy.mfAmount += delta * energy.mfRegenerationSpeed;
        if (energy.mfAmount > energy.mfMax)
            energy.mfAmount = energy.mfMax;
        else if (energy.mfAmount < energy.mfMin)
            energy.mfAmount = energy.mfMin;
        // A reset is reported until the next update, which clears it
        // whether or not the amount moved.
        energy.mFlags.SetBit(kBitJustReset, false);
    }
}

VantorEnergy::Energy& VantorEnergy::Get(VantorEnergy_e kind)
{
    return maEnergy[kind < VN_ENERGY_COUNT ? kind : VN_ENERGY_COMBAT];
}

const VantorEnergy::Energy& VantorEnergy::Get(VantorEnergy_e kind) const
{
    return maEnergy[kind < VN_ENERGY_COUNT ? kind : VN_ENERGY_COMBAT];
}
