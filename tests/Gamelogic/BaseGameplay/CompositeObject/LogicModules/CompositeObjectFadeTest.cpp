/*
 * Runs a fade module frame by frame and compares its states, written as a string of letters, with
 * an expected trace. Started at activation or by an action, the module counts down a delay, then
 * either waits until the object is fully transparent and switches it off, or simply stops,
 * depending on the mode. Opacity() replaces the engine's answer, so a test decides when the fade
 * is complete.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFade.h"

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"

namespace CompositeObjectFadeTest_cpp {

namespace {

using Fade = CompositeObjectFade;
constexpr float kStep = 0.5f;

class CompositeObjectFadeTest : public CompositeObjectFixture {
protected:
    // Static so that the lambda in SetUp can read it without a capture. It outlives a test, hence
    // the reset to 1 there.
    static float& Opacity()
    {
        static float opacity = 1.0f;
        return opacity;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Opacity() = 1.0f;
        m3dObj.GetObjectOpacity = [](GameObjHandle, GetObjParams*) { return Opacity(); };
    }

    static std::vector<uint8_t> Block(uint32_t start, float delay, uint32_t mode)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kFadeBlock);
        w.U32(0).U32(0).U32(start).U32(Bits(delay)).U32(0).U32(mode);
        return w.Build();
    }

    GOGameObj* MakeFade(uint32_t start, float delay, uint32_t mode)
    {
        // The deque keeps earlier lists in place, so the reference given to Make stays valid when
        // a test builds several objects.
        mBlockLists.push_back({Block(start, delay, mode)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        return object;
    }

    static Fade* Module(GOGameObj* object) { return static_cast<Fade*>(Modules(object).mapModules[0]); }

    // One frame; the state letter after it (F fade, O fading out, - none).
    static char Step(GOGameObj* object)
    {
        Frame(object, kStep);
        const uint32_t state = Module(object)->GetCurrentState(0);
        return state == Fade::STATE_FADE ? 'F' : state == Fade::STATE_FADING_OUT ? 'O' : '-';
    }

    static std::string Steps(GOGameObj* object, int count)
    {
        std::string trace;
        for (int i = 0; i < count; ++i)
            trace += Step(object);
        return trace;
    }

    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectFadeTest, AfterTheDelayModeOneWaitsForTheFadeOutAndOtherModesStop)
{
    struct Case {
        uint32_t mode;
        const char* trace;
    };
    // Delay 2 at 0.5 a frame: four frames to reach it, the fifth asks for the change.
    const Case cases[] = {{1, "FFFFFOOOO"}, {0, "FFFFF----"}, {7, "FFFFF----"}};
    for (const Case& c : cases) {
        GOGameObj* object = MakeFade(1, 2.0f, c.mode);
        EXPECT_EQ(Steps(object, 9), c.trace) << c.mode;
        // The object never faded: it stays on.
        EXPECT_TRUE(Active(object)) << c.mode;
    }
}

TEST_F(CompositeObjectFadeTest, FadedOutObjectIsSwitchedOffOnce)
{
    // Even with a delay of 0 the first frame ends in the fade state; the change shows one frame
    // later.
    GOGameObj* object = MakeFade(1, 0.0f, Fade::kModeFadeOut);
    EXPECT_EQ(Steps(object, 3), "FOO");
    // Almost transparent is not enough: at 2e-6 the object stays on, and only 0 switches it off.
    Opacity() = 2e-6f;
    EXPECT_EQ(Step(object), 'O');
    EXPECT_TRUE(Active(object));
    Opacity() = 0.0f;
    Step(object);
    EXPECT_FALSE(Active(object));
    EXPECT_EQ(Step(object), '-');
}

TEST_F(CompositeObjectFadeTest, WithoutStartAtActivationTheActionStartsIt)
{
    GOGameObj* object = MakeFade(0, 0.5f, 0);
    EXPECT_EQ(Steps(object, 2), "--");
    ActionContext context{kNoGameObjHandle, 0};
    BaseArgs start{BaseArgs::kHeaderSize, Fade::kActionStart, 1};
    context.mpAction = &start;
    Send(object, BaseLogic::kMsgDoAction, &context);
    // The delay of 0.5 is reached in one frame and acted on in the second, then mode 0 stops.
    EXPECT_EQ(Steps(object, 4), "FF--");
}

} // namespace

} // namespace CompositeObjectFadeTest_cpp
