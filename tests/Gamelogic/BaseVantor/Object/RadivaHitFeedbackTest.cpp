// The hit flash on a stepped clock of 1/8 s: each row of a timeline is one
// frame (the pending state switch, then the state's update) and the alpha
// the window shows after it.
#include "Gamelogic/BaseVantor/Object/RadivaHitFeedback.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Engine/GameLogic/GLLogicObjFixture.h"
#include "../../Common/HUD/HUDWorld.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"

namespace RadivaHitFeedbackTest_cpp {

using R = RadivaHitFeedback;

// An eighth is exact in binary, as are the times used below, so frame counts follow without
// rounding: a fade of 0.25 s takes two frames.
constexpr float kFrame = 0.125f;
constexpr uint32_t kRecordType = 0x5C0B0002;
constexpr uint32_t kRecordSize = 32;

class RadivaHitFeedbackTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mHudWorld = std::make_unique<HUDWorld>();
        // The window is put into the HUD world before Make builds the flash that uses it.
        mHudWorld->Named(R::kWindowName);
        // Built directly, not by a logic instance: its states live here.
        mpSavedStatePointers = gpAPILogic->GetStatePointers;
        // The table is static and wiped on each request, so it serves one flash at a time; a
        // second one alive would share and reset the first one's states. Asking for more states
        // than it holds gives null.
        gpAPILogic->GetStatePointers = [](uint32_t count) -> BaseObjectStateEntry* {
            static BaseObjectStateEntry table[R::STATE_COUNT];
            for (BaseObjectStateEntry& entry : table)
                entry = BaseObjectStateEntry{};
            return count <= R::STATE_COUNT ? table : nullptr;
        };
    }
    void TearDown() override
    {
        // The flash goes first, while the HUD world with its window and the replaced engine entry
        // are still there.
        mpFlash.reset();
        gpAPILogic->GetStatePointers = mpSavedStatePointers;
        mHudWorld.reset();
        GLLogicObjFixture::TearDown();
    }

    // Writes a record with the three times at the class's own offsets, builds the flash over it
    // and takes it through its start-up calls. The final Switch carries out a state request made
    // during them, so tests begin with the flash at rest.
    R& Make(float fadeIn, float hold, float fadeOut)
    {
        const uint32_t header[3] = {kRecordSize, kRecordType, 1};
        // The record is a member because the flash is handed its address; it must not be refilled
        // while a flash built on it is in use.
        mRecord.assign(kRecordSize, 0);
        std::memcpy(mRecord.data(), header, sizeof(header));
        std::memcpy(mRecord.data() + R::kArgFadeOut, &fadeOut, sizeof(float));
        std::memcpy(mRecord.data() + R::kArgFadeIn, &fadeIn, sizeof(float));
        std::memcpy(mRecord.data() + R::kArgHold, &hold, sizeof(float));
        mpFlash = std::make_unique<R>(reinterpret_cast<const BaseArgs*>(mRecord.data()));
        mpFlash->Init();
        mpFlash->PostInit();
        Switch();
        return *mpFlash;
    }

    uint32_t Hit()
    {
        // Only the record's presence matters here: the word is zero, but its address is not null.
        uint32_t record = 0;
        return mpFlash->HandleMessage(R::kMsgHandleHit, &record);
    }

    // Carries out a pending state request as the runtime does.
    void Switch()
    {
        BaseObjectStateInfo* info = mpFlash->GetStateInfo(0);
        const uint32_t next = info->muiNextState;
        if (next == BaseObject::kNoState)
            return;
        const uint32_t previous = info->muiCurrentState;
        // Cleared before the enter function runs, so a request made by that function survives
        // until the next switch.
        info->muiNextState = BaseObject::kNoState;
        // Special states are requests, not states to stay in: the current state becomes kNoState,
        // while the enter function is still looked up under the requested number.
        info->muiCurrentState =
            static_cast<uint16_t>(next >= BaseObject::kFirstSpecialState ? BaseObject::kNoState : next);
        if (const BaseObjectStateEntry* entry = mpFlash->GetStateEntry(next); entry != nullptr && entry->mEnter)
            ((*mpFlash).*(entry->mEnter))(previous);
    }
    void Update()
    {
        // At rest there is no entry to run, so the alpha stays as it is.
        const BaseObjectStateEntry* entry = mpFlash->GetStateEntry(mpFlash->GetCurrentState(0));
        if (entry != nullptr && entry->mUpdate)
            ((*mpFlash).*(entry->mUpdate))(kFrame);
    }
    // Switching first lets a hit take effect in the frame that follows it, while a request made by
    // an update waits for the next frame.
    void Frame()
    {
        Switch();
        Update();
    }
    float Alpha() const { return mpFlash->GetWindow().GetAlpha(); }
    uint32_t State() const { return mpFlash->GetCurrentState(0); }

    // Frames until the flash is over, with the alpha after each.
    std::vector<float> RunOut(uint32_t maxFrames = 32)
    {
        std::vector<float> alphas;
        for (uint32_t i = 0; i < maxFrames; ++i) {
            Frame();
            alphas.push_back(Alpha());
            // kNoState also lies in the special range but means that nothing is pending, so it is
            // excluded; any other special request marks the end of the flash. The frame limit
            // keeps a flash that never ends from hanging the test.
            if (mpFlash->GetNextState(0) >= BaseObject::kFirstSpecialState &&
                mpFlash->GetNextState(0) != BaseObject::kNoState)
                break;
        }
        // Carries out the closing request, so callers see the final state and the hidden window.
        Switch();
        return alphas;
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    BaseObjectStateEntry* (*mpSavedStatePointers)(uint32_t) = nullptr;
    std::vector<uint8_t> mRecord;
    // Declared after the record and the HUD world, so it is destroyed before them.
    std::unique_ptr<R> mpFlash;
};

TEST_F(RadivaHitFeedbackTest, StartsHiddenAndTransparentWithItsTimes)
{
    R& flash = Make(0.25f, 0.375f, 0.5f);
    EXPECT_EQ(flash.GetCurrentState(0), BaseObject::kNoState);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(flash.GetWindow().IsVisible());
    EXPECT_FLOAT_EQ(flash.GetFadeInTime(), 0.25f);
    EXPECT_FLOAT_EQ(flash.GetHoldTime(), 0.375f);
    EXPECT_FLOAT_EQ(flash.GetFadeOutTime(), 0.5f);
}

TEST_F(RadivaHitFeedbackTest, FlashTimelineFadesInHoldsAndFadesOut)
{
    Make(0.25f, 0.375f, 0.5f);
    EXPECT_EQ(Hit(), 1u);
    // Ten frames: two of fade-in (0.5, 1), four of hold and four of fade-out (0.75 down to 0). The
    // hold of 0.375 s is three steps long, but the update that finds it used up takes a frame of
    // its own.
    const std::vector<float> golden = {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    const std::vector<float> alphas = RunOut();
    ASSERT_EQ(alphas.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_NEAR(alphas[i], golden[i], 1e-5f) << "frame " << i + 1;
    EXPECT_EQ(State(), BaseObject::kNoState);
    EXPECT_FALSE(mpFlash->GetWindow().IsVisible());
}

TEST_F(RadivaHitFeedbackTest, HitsDuringFadeInOrHoldDoNotLengthenTheFlash)
{
    Make(0.25f, 0.375f, 0.5f);
    Hit();
    Frame();
    ASSERT_EQ(State(), R::STATE_IN);
    EXPECT_EQ(Hit(), 1u);
    // The hit is answered, yet no state is requested, so the fade-in goes on undisturbed.
    EXPECT_EQ(mpFlash->GetNextState(0), BaseObject::kNoState);
    Frame();
    Frame();
    ASSERT_EQ(State(), R::STATE_ACTIVE);
    Hit();
    EXPECT_EQ(mpFlash->GetNextState(0), BaseObject::kNoState);
    // Seven frames remain of the ten of an undisturbed flash.
    EXPECT_EQ(RunOut().size(), 7u);
}

TEST_F(RadivaHitFeedbackTest, HitDuringFadeOutRestartsFromTransparent)
{
    Make(0.25f, 0.375f, 0.5f);
    Hit();
    // Six frames of fade-in and hold, then two of fade-out: 1 - 2 * 0.125 / 0.5 = 0.5.
    for (uint32_t i = 0; i < 8; ++i)
        Frame();
    ASSERT_EQ(State(), R::STATE_OUT);
    EXPECT_NEAR(Alpha(), 0.5f, 1e-5f);
    EXPECT_EQ(Hit(), 1u);
    Switch();
    EXPECT_EQ(State(), R::STATE_IN);
    // The fade-in starts again from 0 and does not continue from the 0.5 the window just showed.
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_TRUE(mpFlash->GetWindow().IsVisible());
    Update();
    EXPECT_NEAR(Alpha(), 0.5f, 1e-5f);
    // The update above was the first of the ten frames of a full flash, so nine remain.
    EXPECT_EQ(RunOut().size(), 9u);
}

TEST_F(RadivaHitFeedbackTest, HitWithoutRecordIsAnsweredAndStartsNothing)
{
    R& flash = Make(0.25f, 0.375f, 0.5f);
    // The message still counts as handled; without a record it just requests no state.
    EXPECT_EQ(flash.HandleMessage(R::kMsgHandleHit, nullptr), 1u);
    EXPECT_EQ(flash.GetNextState(0), BaseObject::kNoState);
    EXPECT_EQ(flash.GetCurrentState(0), BaseObject::kNoState);
}

TEST_F(RadivaHitFeedbackTest, NoHoldFadesOutOnTheFirstUpdateAfterTheFadeIn)
{
    Make(0.25f, 0.0f, 0.25f);
    Hit();
    Frame();
    Frame();
    ASSERT_EQ(mpFlash->GetNextState(0), R::STATE_ACTIVE);
    // The hold state is entered even with a hold of zero; its first update requests the fade-out,
    // so it costs one frame at full alpha.
    Frame();
    EXPECT_EQ(mpFlash->GetNextState(0), R::STATE_OUT);
    const std::vector<float> rest = RunOut();
    // A fade-out of 0.25 s is two frames, at 0.5 and 0.
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_NEAR(rest[0], 0.5f, 1e-5f);
    EXPECT_NEAR(rest[1], 0.0f, 1e-5f);
}

} // namespace RadivaHitFeedbackTest_cpp
