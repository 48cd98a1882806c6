// A value that moves linearly towards a target by a fixed step per sample,
// then stays there.
#pragma once

#include <cmath>
#include <cstdint>

#include "SoundEngine/SeAudiolib/SeMath.h"

class CSeValueRamp {
public:
    // The step per sample; current and target both start at value.
    void Init(float step, float value)
    {
        m_fStepIncrement = step;
        m_fInc = 0.0f;
        m_fTarget = value;
        m_fCurrent = value;
        m_uRampCount = 0;
        m_uRampLength = 0;
    }

    // Ramps from the current value to target, |target - current| / step
    // samples long.
    void SetTarget(float target)
    {
        m_fTarget = target;
        m_fInc = target >= m_fCurrent ? m_fStepIncrement : -m_fStepIncrement;
        m_uRampLength = SeMath::SaturateToU32(std::fabs(target - m_fCurrent) / m_fStepIncrement);
        m_uRampCount = 0;
    }

    // The value of the next sample.
    float Tick()
    {
        if (m_uRampCount < m_uRampLength) {
            m_fCurrent += m_fInc;
            ++m_uRampCount;
        } else {
            m_fCurrent = m_fTarget;
        }
        return m_fCurrent;
    }

    float m_fStepIncrement = 0.0f;
    float m_fInc = 0.0f;
    float m_fTarget = 0.0f;
    float m_fCurrent = 0.0f;
    uint32_t m_uRampCount = 0;
    uint32_t m_uRampLength = 0;
};
