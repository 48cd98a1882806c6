// The saving icon: its 1 s and 3 s minimum times, at most 16 frames cycling
// on the frame time without carrying the overshoot, an icon without frames,
// and running through package pauses.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDSaving.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

namespace HUDSavingTest_cpp {

namespace {

// Runs the saving icon on frame times chosen by the test and checks when its window is visible and
// which frame it has reached. SetUp puts the fixture's own engine and resource tables behind the
// global pointers, and TearDown puts the previous ones back. Icon builds an argument record and an
// icon from it, SetActive posts the switch and delivers it, and Run advances one step. The
// replaced table entries capture nothing, so the delta time reaches the running fixture through
// Current().
class HUDSavingTest : public UtilityObjFixture {
protected:
    // One pointer shared by the fixture and the lambdas in the API tables. It is set in SetUp
    // before a lambda can run and cleared at the very end of TearDown.
    static HUDSavingTest*& Current()
    {
        static HUDSavingTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        // Only the clamped delta carries the step; other types give 0, so an icon that timed
        // itself by one of those would never advance.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        mpPreviousResource = gpAPIResource;
        // A copy of the table in force, so the entries not replaced below go on working.
        mResource = *gpAPIResource;
        // Texture handles are the CRC plus 0x1000, so texture 1 becomes 0x1001 and a test can work
        // out which handle belongs in which frame. Other resource types are not found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_TEXTURE ? crc + kTextureHandleBase : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
        mWindow.InitFromHandle(mHudWorld->Named(HUDSaving::kWindowName));
        HUDManager::ResetStatics();
        HUDManager::smuiCurrentState = 1;
    }

    void TearDown() override
    {
        HUDManager::ResetStatics();
        // The global pointers must leave mEngine and mResource here, since both are members that
        // go away with the fixture.
        gpAPIResource = mpPreviousResource;
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // An icon whose arguments name textures 1..count and the frame time.
    GOGameObj* Icon(uint32_t textures, float frameTime)
    {
        romwriter::ArgsRecordWriter writer(0);
        const uint32_t arrayAt = writer.Pos();
        writer.U16(0).U16(static_cast<uint16_t>(textures)).F32(frameTime);
        // The leading 16-bit field holds the distance from itself to the texture list. It was
        // written as 0 above and is filled in now that the position is known: 2 + 2 + 4 bytes of
        // header give 8.
        writer.PatchU16(arrayAt, static_cast<uint16_t>(writer.Pos() - arrayAt));
        for (uint32_t i = 1; i <= textures; ++i)
            writer.U32(i);
        const romwriter::Bytes bytes = writer.Build();
        // Rounded up to whole words, so 10 bytes would take 3. The word vector gives the record
        // its alignment, and as a member it keeps the arguments alive after this method returns.
        mArgs.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(mArgs.data(), bytes.data(), bytes.size());
        GOGameObj* object = Object("HUDSaving");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(object)->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        Instance(object)->Constructor();
        GLLogicMgrBC::PopLogicInstance();
        Instance(object)->Init();
        mpIcon = object;
        // A frame of zero length, so the icon settles without using up any of its time.
        Run(0.0f);
        return object;
    }

    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }
    // The frame runs before the delivery, so messages it posts have arrived by the time Run
    // returns.
    void Run(float dt)
    {
        mfUnscaled = dt;
        Frame(mpIcon, dt);
        Deliver();
    }
    // Delivers without running a frame, so switching takes no time on the icon's clock.
    void SetActive(bool active)
    {
        HUDSaving::SetActive(active);
        Deliver();
    }
    const HUDSaving& Saving() { return *As<HUDSaving>(mpIcon); }

    static constexpr ResourceHandle kTextureHandleBase = 0x1000;
    // An eighth of a second is exact in binary, so the summed times in the tests carry no rounding
    // error.
    static constexpr float kDt = 0.125f;

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    float mfUnscaled = 0.0f;
    HUD mWindow;
    std::vector<uint32_t> mArgs;
    GOGameObj* mpIcon = nullptr;
};

TEST_F(HUDSavingTest, InitRegistersEntryTwelveHidden)
{
    GOGameObj* icon = Icon(3, 0.1f);
    EXPECT_EQ(HUDManager::smHudData[HUDSaving::kHUDEntry].object, icon->GetHandle());
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_EQ(Saving().GetCurrentState(HUDSaving::kSavingSlot), HUDSaving::STATE_DISABLED);
    // Neither package pauses nor the time scale hold the icon.
    EXPECT_EQ(icon->pausableMask, 0u);
}

TEST_F(HUDSavingTest, IconStaysItsMinimumTime)
{
    // Switched off early: up 1 s in all; still on after its first second: 3 s.
    const struct {
        float offAt;
        float hiddenAfter;
    } cases[] = {{0.25f, 1.0f}, {1.5f, 3.0f}, {3.5f, 3.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offAt);
        Icon(2, 0.5f);
        SetActive(true);
        ASSERT_TRUE(mWindow.IsVisible());
        float time = 0.0f;
        bool switchedOff = false;
        // The limit of 10 s ends the loop if the icon never hides; the upper bound below then
        // fails.
        while (mWindow.IsVisible() && time < 10.0f) {
            Run(kDt);
            time += kDt;
            if (!switchedOff && time >= c.offAt) {
                SetActive(false);
                switchedOff = true;
            }
        }
        // A frame to see the minimum reached and one to hide.
        EXPECT_GE(time, c.hiddenAfter);
        EXPECT_LE(time, c.hiddenAfter + 2 * kDt);
    }
}

TEST_F(HUDSavingTest, FramesCycleOnTheFrameTimeWithoutCarryingOver)
{
    // The timer reaches 0.375 on the third step, passes 0.3 and starts again from 0, so changes
    // fall on steps 3, 6 and 9. Carrying over the extra 0.075 would bring the second change
    // forward to step 5. Three textures wrap to 0 on step 9, while twenty are cut to 16 and go on
    // to 3.
    const struct {
        uint32_t textures;
        uint32_t used;
        std::vector<uint32_t> indices;
    } cases[] = {
        // 0.3 s frames on 0.125 s steps: each frame shows three steps.
        {3, 3, {0, 0, 1, 1, 1, 2, 2, 2, 0}},
        {20, 16, {0, 0, 1, 1, 1, 2, 2, 2, 3}},
        // No frames: nothing to cycle and nothing to divide by.
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textures);
        Icon(c.textures, 0.3f);
        // Fatal, because the loop below reads that many frames.
        ASSERT_EQ(Saving().GetFrameCount(), c.used);
        for (uint32_t i = 0; i < c.used; ++i)
            EXPECT_EQ(Saving().GetFrame(i), kTextureHandleBase + i + 1);
        SetActive(true);
        std::vector<uint32_t> indices;
        for (size_t i = 0; i < c.indices.size(); ++i) {
            Run(kDt);
            indices.push_back(Saving().GetFrameIndex());
        }
        EXPECT_EQ(indices, c.indices);
        EXPECT_TRUE(mWindow.IsVisible());
    }
}

TEST_F(HUDSavingTest, SwitchingOnAgainWhileUpKeepsTheShownTime)
{
    Icon(2, 0.5f);
    SetActive(true);
    for (int i = 0; i < 4; ++i)
        Run(kDt);
    // Off, on and off again after 0.5 s, with no frame between them. Had switching on restarted
    // the shown time, the icon would stay until about 1.5 s, beyond the 1.25 s allowed below.
    SetActive(false);
    SetActive(true);
    SetActive(false);
    float time = 4 * kDt;
    while (mWindow.IsVisible() && time < 10.0f) {
        Run(kDt);
        time += kDt;
    }
    EXPECT_LE(time, 1.0f + 2 * kDt);
}

} // namespace

} // namespace HUDSavingTest_cpp
