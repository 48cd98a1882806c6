#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"

// A finite-impulse-response filter over the newest N samples, taken one per
// period from the value its owner feeds it each frame. Weight 0 applies to
// the newest sample; the weights are not normalised.
template <class T, uint32_t N>
class FIRFilter {
public:
    static_assert(N > 0, "a filter holds at least one sample");

    FIRFilter()
    {
        for (float& weight : mafWeights)
            weight = 0.0f;
    }

    void SetWeight(uint32_t index, float weight)
    {
        BU_ASSERT(index < N, "filter weight index out of range");
        mafWeights[index] = weight;
    }
    void SetPeriod(float period) { mfPeriod = period; }

    // Empties the history and the time not yet sampled; the weights, the
    // period and the last output stay.
    void Reset()
    {
        muiCount = 0;
        mfAccumulator = 0.0f;
    }

    // Takes a sample of input for every whole period in the time so far
    // (one only when the period is not positive), then weighs the history.
    const T& Filter(float dt, const T& input)
    {
        mfAccumulator += dt;
        while (mfAccumulator >= mfPeriod) {
            Push(input);
            if (mfPeriod <= 0.0f)
                break;
            mfAccumulator -= mfPeriod;
        }
        T sum{};
        for (uint32_t i = 0; i < muiCount; ++i)
            sum = sum + GetSample(i) * mafWeights[i];
        mOutput = sum;
        return mOutput;
    }

    const T& GetOutput() const { return mOutput; }
    uint32_t GetCount() const { return muiCount; }
    float GetAccumulator() const { return mfAccumulator; }
    // Sample i, 0 the newest.
    const T& GetSample(uint32_t i) const
    {
        BU_ASSERT(i < muiCount, "filter sample index out of range");
        return maSamples[(muiNewest + N - i) % N];
    }

private:
    // The newest sample replaces the oldest once N are held.
    void Push(const T& value)
    {
        muiNewest = (muiNewest + 1) % N;
        maSamples[muiNewest] = value;
        if (muiCount < N)
            ++muiCount;
    }

    float mafWeights[N];
    T maSamples[N]{};
    uint32_t muiNewest = N - 1;
    uint32_t muiCount = 0;
    T mOutput{};
    float mfPeriod = 0.0f;
    float mfAccumulator = 0.0f;
};
