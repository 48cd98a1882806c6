#pragma once

#include "Gamelogic/Main/Math/GLArgMultiValue.h"

struct BaseArgs;

// Difficulty tuning: picks a value between the easy, normal and hard values
// of a parameter by the current difficulty factor (0, 0.5 or 1).
class DDT {
public:
    static constexpr unsigned kuiDifficultyCount = 3;
    // The factor of each gameplay difficulty.
    static const float skfDDTValues[kuiDifficultyCount];

    // The factor of a gameplay difficulty; another value leaves it as it is.
    static void SetDifficulty(unsigned int difficulty);

    // Rounded halves away from zero.
    static int GetVar(const GLArgMultiValue<int, 1>& values);
    // The same for three values read elsewhere.
    static int GetVar(int easy, int normal, int hard);
    template <class T>
    static T GetVar(const GLArgMultiValue<T, 1>& values);
    // The same for a field of package data: the fallback when its values
    // do not lie inside the enclosing record.
    static int GetVar(const GLArgMultiValue<int, 1>& values, const BaseArgs& record, int fallback);
    static float GetVar(const GLArgMultiValue<float, 1>& values, const BaseArgs& record, float fallback);

    // The factor now: 0.5 until the first difficulty is set.
    static float smfDDTValue;

private:
    static float Blend(float easy, float normal, float hard);
};

template <>
float DDT::GetVar<float>(const GLArgMultiValue<float, 1>& values);
