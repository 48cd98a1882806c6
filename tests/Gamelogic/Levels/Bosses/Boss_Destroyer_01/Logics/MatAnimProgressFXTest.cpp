// The progress effect traced through the material-animation calls it makes
// on its own object: the paused pose at each step's fraction of the
// duration, the message and action forms at the end, reset, activation,
// a missing material or animation, and no steps needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "../../../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/MatAnimProgressFX.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace MatAnimProgressFXTest_cpp {

namespace {

using FX = MatAnimProgressFX;

// The fake lookups below know just this one material and this one animation; anything else is
// reported as missing. With a duration of 2 and 4 steps needed, one step is worth 2 * 1 / 4 = 0.5.
constexpr uint32_t kMaterialName = 0x3A7E;
constexpr uint32_t kMaterialIndex = 2;
constexpr uint32_t kAnimName = 0x5E11;
constexpr MaterialAnimHandle kAnim = 9;
constexpr float kDuration = 2.0f;
constexpr uint32_t kRecordSize = 0x18;
constexpr float kDt = 0.1f;

} // namespace

// Swaps the global 3D object table for a copy whose stop, play, pause and set-time entries each
// write a line into mTrace. Tests compare the whole text, so an extra, missing or reordered call
// fails them. The lookups and the duration query leave no line.
class MatAnimProgressFXTest : public GameplayHUDWorld {
protected:
    // The lambdas put into the table capture nothing, so they reach the running fixture through
    // this static. It returns a reference so that SetUp and TearDown can assign to it.
    static MatAnimProgressFXTest*& Self()
    {
        static MatAnimProgressFXTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        Self() = this;
        // Read after the base SetUp, so TearDown puts back whatever table that left in place.
        mpSaved3dObj = gpAPI3dObj;
        // Starting from the current table keeps the entries that are not replaced below.
        if (gpAPI3dObj != nullptr)
            m3dObj = *gpAPI3dObj;
        else
            m3dObj.FillNotInit();
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            return crc == kMaterialName ? kMaterialIndex : GLAPI3dObj::kNoIndex;
        };
        // Both the index from the material lookup and the animation's CRC must match, so passing
        // on a wrong index also ends in no handle.
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t material, uint32_t crc) {
            return material == kMaterialIndex && crc == kAnimName ? kAnim : kNoMaterialAnimHandle;
        };
        m3dObj.MaterialAnimStop = [](GameObjHandle, GetObjParams*, uint32_t material) {
            Self()->Note() << "stop m" << material << "\n";
        };
        m3dObj.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t material, MaterialAnimHandle anim,
                                     uint32_t flags, GameObjHandle owner, GetObjParams*) {
            Self()->Note() << "play m" << material << " a" << anim << " flags " << flags
                           << (owner == kSelf ? " owner self" : " owner other") << "\n";
        };
        m3dObj.MaterialAnimPause = [](GameObjHandle, GetObjParams*, uint32_t material, bool pause) {
            Self()->Note() << "pause m" << material << " " << pause << "\n";
        };
        // The float goes through default stream formatting, so 2.0f reads "2" and 1.5f reads "1.5"
        // in the expected texts.
        m3dObj.MaterialAnimSetTime = [](GameObjHandle, GetObjParams*, uint32_t material, float time) {
            Self()->Note() << "time m" << material << " " << time << "\n";
        };
        m3dObj.MaterialAnimGetDuration = [](GameObjHandle, GetObjParams*, uint32_t material) {
            return material == kMaterialIndex ? kDuration : 0.0f;
        };
        gpAPI3dObj = &m3dObj;
    }

    void TearDown() override
    {
        // The table is a member of this fixture, so the global must stop pointing at it before the
        // fixture is destroyed.
        gpAPI3dObj = mpSaved3dObj;
        Self() = nullptr;
        GameplayHUDWorld::TearDown();
    }

    std::ostringstream& Note() { return mTrace; }
    // Empties the trace as it returns it, so each check sees just the calls made since the
    // previous Take().
    std::string Take()
    {
        const std::string trace = mTrace.str();
        mTrace.str("");
        return trace;
    }

    // Creates the effect from a data record and runs one step of kDt, after which the start calls
    // are expected in the trace. A further call points mFx at the new object.
    GOGameObj* Make(uint32_t needed, uint32_t material = kMaterialName, uint32_t anim = kAnimName)
    {
        const std::map<uint32_t, uint32_t> fields = {
            {FX::kArgStepsNeeded, needed}, {FX::kArgMaterial, material}, {FX::kArgMaterialAnim, anim}};
        mFx = Element("MatAnimProgressFX", Words(fields, kRecordSize));
        Run(mFx, kDt);
        return mFx;
    }
    const FX& It() { return *As<FX>(mFx); }
    void StepMessage() { Tell(mFx, FX::kMsgStep); }
    void StepAction() { Act(mFx, FX::kMsgStep, {}); }
    uint32_t State() { return Instance(mFx)->GetLogic()->GetCurrentState(0); }

    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    std::ostringstream mTrace;
    GOGameObj* mFx = nullptr;
};

TEST_F(MatAnimProgressFXTest, EachStepPosesItsFractionOfTheDurationAndTheEndDiffersByForm)
{
    Make(4);
    EXPECT_EQ(State(), FX::STATE_ACTIVE);
    // The start order matters: the old animation is stopped, the new one played, then paused and
    // set to time 0. From there on, only set-time calls move the pose.
    EXPECT_EQ(Take(), "stop m2\nplay m2 a9 flags 0 owner self\npause m2 1\ntime m2 0\n");
    EXPECT_FLOAT_EQ(It().GetDuration(), kDuration);

    StepMessage();
    StepMessage();
    StepMessage();
    // After n of 4 steps the time is 2 * n / 4, which gives 0.5, 1 and 1.5 here and the full 2 on
    // the fourth step.
    EXPECT_EQ(Take(), "time m2 0.5\ntime m2 1\ntime m2 1.5\n");
    StepMessage();
    EXPECT_EQ(Take(), "time m2 2\n");
    EXPECT_EQ(It().GetSteps(), 4u);

    // At the end a message changes nothing, an action poses the end again.
    StepMessage();
    EXPECT_EQ(Take(), "");
    StepAction();
    EXPECT_EQ(Take(), "time m2 2\n");
    EXPECT_EQ(It().GetSteps(), 4u);
}

TEST_F(MatAnimProgressFXTest, ResetByMessageOrActionStartsTheCountAgain)
{
    Make(4);
    // Both forms run on the same object, so each pass has to leave the count at 0 for the next
    // one.
    for (bool byAction : {false, true}) {
        SCOPED_TRACE(byAction);
        StepAction();
        StepAction();
        Take();
        if (byAction)
            Act(mFx, FX::kMsgReset, {});
        else
            Tell(mFx, FX::kMsgReset);
        EXPECT_EQ(It().GetSteps(), 0u);
        // No Run() comes between the reset and this check: the restart is expected without waiting
        // for another update.
        EXPECT_EQ(Take(), "stop m2\nplay m2 a9 flags 0 owner self\npause m2 1\ntime m2 0\n");
        StepMessage();
        // Two steps were made before the reset, so a count that survived it would give 1.5 here
        // instead of 0.5.
        EXPECT_EQ(Take(), "time m2 0.5\n");
        Tell(mFx, FX::kMsgReset);
        Take();
    }
}

TEST_F(MatAnimProgressFXTest, DeactivateStopsTheAnimationAndActivateStartsOver)
{
    Make(2);
    StepMessage();
    Take();
    Tell(mFx, FX::kMsgDeActivate);
    // The state and the stop call are checked only after this update has run.
    Run(mFx, kDt);
    EXPECT_EQ(State(), BaseObject::kNoState);
    EXPECT_EQ(Take(), "stop m2\n");
    // Steps still count without the state, but nothing is posed.
    StepMessage();
    // One step before the deactivation and one after it make 2, which is also the number needed.
    EXPECT_EQ(It().GetSteps(), 2u);
    EXPECT_EQ(Take(), "");

    Tell(mFx, FX::kMsgActivate);
    // The count is already cleared before the next update, while the state is checked after it.
    EXPECT_EQ(It().GetSteps(), 0u);
    Run(mFx, kDt);
    EXPECT_EQ(State(), FX::STATE_ACTIVE);
    EXPECT_EQ(Take(), "stop m2\nplay m2 a9 flags 0 owner self\npause m2 1\ntime m2 0\n");
}

TEST_F(MatAnimProgressFXTest, AMissingMaterialOrAnimationLeavesNoStateButStepsCount)
{
    struct Case {
        const char* name;
        uint32_t material;
        uint32_t anim;
    };
    // 0x77 differs from both known names, so the fake lookups fail on it. The last two cases put
    // kNoName in the record instead.
    const Case cases[] = {{"unknown material", 0x77, kAnimName},
                          {"unknown animation", kMaterialName, 0x77},
                          {"no material named", FX::kNoName, kAnimName},
                          {"no animation named", kMaterialName, FX::kNoName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(3, c.material, c.anim);
        // An explicit activation must not bring up the state either when the material or animation
        // is missing.
        Tell(mFx, FX::kMsgActivate);
        Run(mFx, kDt);
        EXPECT_EQ(State(), BaseObject::kNoState);
        StepMessage();
        StepAction();
        // The message and the action add one each. With 3 needed, neither of them reaches the end,
        // where the two forms differ.
        EXPECT_EQ(It().GetSteps(), 2u);
        // Nothing was taken since Make(), so the empty trace also covers creation and activation:
        // not even a stop call was made.
        EXPECT_EQ(Take(), "");
    }
}

// Steps needed 0 in the data: the action form poses the full duration
// instead of dividing by zero; the message form does nothing.
TEST_F(MatAnimProgressFXTest, NoStepsNeededPosesTheFullDurationOnAnAction)
{
    Make(0);
    // Drops the start calls so that the checks below see the steps alone.
    Take();
    StepMessage();
    EXPECT_EQ(Take(), "");
    StepAction();
    EXPECT_EQ(Take(), "time m2 2\n");
    // The count is already at its end of 0, so neither form raises it.
    EXPECT_EQ(It().GetSteps(), 0u);
}

} // namespace MatAnimProgressFXTest_cpp
