/*
 * Turns easy, normal and hard parameter values into one value for the current difficulty.
 * SetDifficulty stores a shared static factor, and the GetVar overloads read the three values and
 * pass them to Blend. The integer forms then round.
 */
#include "Gamelogic/Main/Math/DDT.h"

#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr float kfNormalFactor = 0.5f;

} // namespace

const float DDT::skfDDTValues[kuiDifficultyCount] = {0.0f, 0.5f, 1.0f};
float DDT::smfDDTValue = kfNormalFactor;

void DDT::SetDifficulty(unsigned int difficulty)
{
    if (difficulty < kuiDifficultyCount)
        smfDDTValue = skfDDTValues[difficulty];
}

float DDT::Blend(float easy, float normal, float hard)
{
    const float f = smfDDTValue;
    // Each half of the factor range is stretched to [0, 1]. With 10, 20 and 40, factor 0.5 gives
    // 10 + 10 * 1 = 20, and factor 1 gives 20 + 20 * 1 = 40.
    if (f <= kfNormalFactor)
        return easy + (normal - easy) * (2.0f * f);
    return normal + (hard - normal) * (2.0f * (f - kfNormalFactor));
}

int DDT::GetVar(const GLArgMultiValue<int, 1>& values)
{
    return GetVar(values.GetValue(0), values.GetValue(1), values.GetValue(2));
}

int DDT::GetVar(int easy, int normal, int hard)
{
    return MathUtil::Round(Blend(static_cast<float>(easy), static_cast<float>(normal), static_cast<float>(hard)));
}

template <>
float DDT::GetVar<float>(const GLArgMultiValue<float, 1>& values)
{
    return Blend(values.GetValue(0), values.GetValue(1), values.GetValue(2));
}

int DDT::GetVar(const GLArgMultiValue<int, 1>& values, const BaseArgs& record, int fallback)
{
    return values.IsInside(record) ? GetVar(values) : fallback;
}

float DDT::GetVar(const GLArgMultiValue<float, 1>& values, const BaseArgs& record, float fallback)
{
    return values.IsInside(record) ? GetVar<float>(values) : fallback;
}
