/*
 * Runs a small state machine that turns a tuning block into a changing regeneration speed for one
 * of the hero's energies. Activation looks up the block, builds the curve from it, sets the
 * energy's limits and then requests Waiting. While Active, each update advances the active time,
 * samples the speed at that time and writes it to the energy, until the energy is empty and
 * Waiting is requested. The hero's energy object is fetched anew at each use and may be null, in
 * which case the energy is left alone.
 */
#include "Gamelogic/BaseVantor/PC/VantorCombatGauge.h"

#include <algorithm>
#include <cstddef>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorEnergy.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"

namespace {

constexpr VantorEnergy::VantorEnergy_e kGaugeEnergy = VantorEnergy::VN_ENERGY_COMBAT;
constexpr uint32_t kSingleKey = 1;

const GLCurveArgs* CurveArgs(const BaseArgs* params)
{
    // The whole curve header must lie inside the block before it is viewed in place; a null or too
    // short block gives null, which callers treat as having no curve.
    if (params == nullptr || !params->Covers(VantorCombatGauge::kParamsCurveOffset, sizeof(GLCurveArgs)))
        return nullptr;
    return reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(params) +
                                                VantorCombatGauge::kParamsCurveOffset);
}

} // namespace

VantorCombatGauge::VantorCombatGauge() : VantorBaseModule(STATE_COUNT, 1)
{
    // Waiting gets no step function, so its only work is done on entry: stopping regeneration and
    // clearing the time.
    SetStateFn(STATE_WAITING, nullptr, static_cast<TransitionFn>(&VantorCombatGauge::EnterWaiting), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&VantorCombatGauge::UpdateActive),
               static_cast<TransitionFn>(&VantorCombatGauge::EnterActive), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

uint32_t VantorCombatGauge::HandleMessage(uint32_t id, void* data)
{
    return BaseModule::HandleMessage(id, data);
}

VantorEnergy* VantorCombatGauge::GetEnergy() const
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? &hero->GetEnergy() : nullptr;
}

// The block is looked up on each activation: the level's blocks are there
// by then, not while the hero is being built.
void VantorCombatGauge::Activate(LogicModuleEnabled_MsgData&)
{
    mpParams = VantorHurtHelper::FindParamBlock(kParamsName);
    // Reset first, so that a block without a curve record does not leave the curve of an earlier
    // activation in use.
    mSpeedCurve = Curve();
    if (const GLCurveArgs* args = CurveArgs(mpParams); args != nullptr)
        mSpeedCurve.Initialize(args, *mpParams);
    if (VantorEnergy* energy = GetEnergy(); energy != nullptr) {
        const float max =
            mpParams != nullptr ? mpParams->ReadField<float>(kParamsMaxOffset, kfDefaultMax) : kfDefaultMax;
        // The limits are set before the reset below, which moves the energy to the minimum given
        // here. The gauge therefore starts at 0 with no regeneration.
        energy->SetMinEnergy(kGaugeEnergy, 0.0f);
        energy->SetMaxEnergy(kGaugeEnergy, max);
        energy->SetRegenerationSpeed(kGaugeEnergy, 0.0f);
        energy->ResetToMinEnergy(kGaugeEnergy);
        energy->SetRegenerationDeltaType(kGaugeEnergy, DELTA_STEP);
    }
    SetNextState(STATE_WAITING, kExecutingSlot);
}

void VantorCombatGauge::Deactivate(LogicModuleDisabled_MsgData&) {}

void VantorCombatGauge::EnterWaiting(uint32_t)
{
    if (VantorEnergy* energy = GetEnergy(); energy != nullptr)
        energy->SetRegenerationSpeed(kGaugeEnergy, 0.0f);
    mfActiveTime = 0.0f;
}

void VantorCombatGauge::EnterActive(uint32_t)
{
    mfActiveTime = 0.0f;
}

// Curve leaves a one-key record empty; its key is read here, inside the
// block. Without a key the time stays 0 and the speed is 0.
CurveKey VantorCombatGauge::GetSingleKey() const
{
    CurveKey key{0.0f, 0.0f};
    const GLCurveArgs* args = CurveArgs(mpParams);
    // Only a record with exactly one key is read here. An empty record, or one with several keys,
    // gives the zero key.
    if (args == nullptr || args->muiKeyCount != kSingleKey)
        return key;
    // The stored key offset counts from kuiKeyOffsetBase within the curve record, and the record
    // itself starts kParamsCurveOffset into the block. All three are added because ReadField takes
    // offsets from the block's start.
    const size_t keyOffset = kParamsCurveOffset + GLCurveArgs::kuiKeyOffsetBase + args->muiKeyOffset;
    key.mfTime = mpParams->ReadField<float>(keyOffset + offsetof(CurveKey, mfTime), 0.0f);
    key.mfValue = mpParams->ReadField<float>(keyOffset + offsetof(CurveKey, mfValue), 0.0f);
    return key;
}

void VantorCombatGauge::UpdateActive(float dt)
{
    const bool curve = mSpeedCurve.GetKeyCount() != 0;
    const CurveKey single = curve ? CurveKey{0.0f, 0.0f} : GetSingleKey();
    const float end = curve ? mSpeedCurve.GetMaxTime() : single.mfTime;
    // The time stops at the last key, so the final speed is held from then on. With an end of 2.0,
    // a time of 1.8 and a dt of 0.5 give 2.0, not 2.3.
    mfActiveTime = std::min(mfActiveTime + dt, end);
    VantorEnergy* energy = GetEnergy();
    if (energy == nullptr)
        return;
    energy->SetRegenerationSpeed(kGaugeEnergy, curve ? mSpeedCurve.Sample(mfActiveTime) : single.mfValue);
    // Tested after the speed is written; entering Waiting then sets that speed back to 0.
    if (energy->GetEnergy(kGaugeEnergy) <= 0.0f)
        SetNextState(STATE_WAITING, kExecutingSlot);
}

// The runtime clears a request once carried out, so an entered Active state
// counts as well as a requested one.
bool VantorCombatGauge::IsActive() const
{
    // A pending request outranks the current state: with Waiting requested while Active still
    // runs, the answer is already false.
    const uint32_t next = GetNextState(0);
    return next == STATE_ACTIVE || (next == kNoState && GetCurrentState(0) == STATE_ACTIVE);
}

bool VantorCombatGauge::IsFull() const
{
    const VantorEnergy* energy = GetEnergy();
    return energy != nullptr && energy->IsFull(kGaugeEnergy);
}
