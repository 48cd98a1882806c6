#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/GLCurveArgs.h"

struct BaseArgs;

// A piecewise-linear curve over the keys of a GLCurveArgs record, used in
// place. A record with fewer than two keys gives an empty curve (samples 0).
class Curve {
public:
    // For records built in memory.
    explicit Curve(const GLCurveArgs* args = nullptr);
    // For records from package data: a key array that does not lie inside
    // the enclosing record gives an empty curve.
    Curve(const GLCurveArgs* args, const BaseArgs& record);

    // (Re)initialises; a null record or one with fewer than two keys
    // leaves the curve as it was.
    void Initialize(const GLCurveArgs* args);
    // The same, also refusing keys beyond the enclosing record.
    void Initialize(const GLCurveArgs* args, const BaseArgs& record);

    // The value at t, held at the end keys; 0 for an empty curve.
    float Sample(float t) const;
    // Between the two keys around t (t strictly inside the key range).
    float SampleInternal(float t) const;

    const GLCurveArgs* GetArgs() const { return mpArgs; }
    uint32_t GetKeyCount() const { return muiKeyCount; }
    uint32_t GetFlags() const { return muiFlags; }
    float GetMinTime() const { return mfMinTime; }
    float GetMaxTime() const { return mfMaxTime; }
    float GetMinValue() const { return mfMinValue; }
    float GetMaxValue() const { return mfMaxValue; }

private:
    CurveKey GetKey(uint32_t index) const;

    const GLCurveArgs* mpArgs = nullptr;
    const uint8_t* mpKeys = nullptr;
    uint32_t muiFlags = 0;
    uint32_t muiKeyCount = 0;
    float mfMinTime = 0.0f;
    float mfMaxTime = 0.0f;
    float mfMinValue = 0.0f;
    float mfMaxValue = 0.0f;
};
