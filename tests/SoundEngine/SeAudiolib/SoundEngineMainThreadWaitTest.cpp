// Under the virtual clock only the main thread moves time, and the audio
// thread waits for each DSP frame's time. A main thread that waits on the
// audio thread (a bank's unload, which completes once the audio thread has
// stopped what plays from it; the audio thread's end) lets the pacing move
// time on, so that neither waits for the other for ever.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeTestDeadline.h"
#include "host/dsp.h"
#include "host/host.h"
#include "host_runtime.h"

namespace SoundEngineMainThreadWaitTest_cpp {

namespace {

constexpr uint32_t kBank = 0x6B10;
constexpr SeUniqueID kSound = 0x6B11;
constexpr SeUniqueID kSource = 0x6B12;
constexpr size_t kBankAlign = 32;
constexpr uint8_t kHircSound = 2;

class SoundEngineMainThreadWaitTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        mSavedClock = host::Config().clock;
        mSavedPace = host::Config().audioPace;
        host::Config().clock = host::ClockMode::Virtual;
        host::Config().audioPace = "virtual";
        host::SetClock(std::make_shared<host::VirtualClock>());
        host::MarkMainThread();
        // The audio thread waits for the manual pace's sync it started
        // with: one more frame and it paces itself by the virtual clock.
        host::Dsp().Release(1);
    }

    void TearDown() override
    {
        {
            // The engine's end hands the audio thread a frame and waits for
            // it: time must move meanwhile.
            SeDeadline deadline("the sound engine's end");
            host::MainThreadAudioWait audioWait;
            StopEngine();
        }
        // The clock goes while the heap it was made in is there.
        host::Config().clock = mSavedClock;
        host::Config().audioPace = mSavedPace;
        host::SetClock(nullptr);
        SeEngineTest::TearDown();
    }

    host::ClockMode mSavedClock = host::ClockMode::Manual;
    std::string mSavedPace;
};

TEST_F(SoundEngineMainThreadWaitTest, ABankUnloadedOnTheMainThreadCompletes)
{
    const std::vector<uint8_t> bank =
        SeBankBuilder(kBank).Hirc({{kHircSound, SeBankBuilder::Sound(kSound, kSource)}}).Build();
    const size_t size = (bank.size() + kBankAlign - 1) / kBankAlign * kBankAlign;
    std::unique_ptr<uint8_t, decltype(&std::free)> image(static_cast<uint8_t*>(std::aligned_alloc(kBankAlign, size)),
                                                         &std::free);
    ASSERT_NE(image, nullptr);
    std::memcpy(image.get(), bank.data(), bank.size());
    uint32_t loaded = 0;
    ASSERT_EQ(SE::SoundEngine::LoadBank(image.get(), uint32_t(bank.size()), loaded), SE_Success);
    EXPECT_EQ(loaded, kBank);
    SeDeadline deadline("the bank's unload");
    EXPECT_EQ(SE::SoundEngine::UnloadBank(kBank, nullptr), SE_Success);
}

} // namespace

} // namespace SoundEngineMainThreadWaitTest_cpp
