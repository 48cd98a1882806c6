// Fixture of the tests that play bank sounds through the whole rig and listen
// to the mix: the host's DSP is reset around each test, and MixFrame runs one
// audio frame and gives its peak on the left side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SeBankLoadFixture.h"
#include "host/dsp.h"
#include "nn/snd.h"

class SeBankMixTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
    }

    void TearDown() override
    {
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }

    // One audio frame, mixed; its peak on the left side.
    int16_t MixFrame()
    {
        SeBankLoadTest::Frame();
        nn::snd::SendParameterToDsp();
        int16_t peak = 0;
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        for (size_t i = 0; i < stereo.size(); i += 2)
            peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(stereo[i])));
        return peak;
    }
};
