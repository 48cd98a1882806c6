// The post-effect manager against real camera objects: requests by
// priority, blends written to the camera frame by frame, clears with and
// without override, lenses that go away, and requests whose priority lies
// outside the table.
#include "Gamelogic/Common/Camera/PostFXManager.h"

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOCamera.h"

namespace PostFXManagerTest_cpp {

namespace {

// Sends requests to the manager's static functions, steps the manager object by hand and compares
// what the camera then shows. A request is filed under lens, effect and priority, and the highest
// priority decides what is seen. With time 0 the result is there when the call returns; with a
// longer time it moves only while Frame runs the manager. A step of a quarter second is exact in
// binary and cuts a one-second blend into four frames, so the expected values can be worked out by
// hand.
constexpr float kDt = 0.25f;

// The values are start, end, three colour components and alpha. The colour is fixed, as the tests
// look at distances, alpha and mode.
PostFx_Fog Fog(float start, float end, float alpha, uint8_t mode = 1)
{
    PostFx_Fog fog;
    fog.values[0] = start;
    fog.values[1] = end;
    fog.values[2] = 0.5f;
    fog.values[3] = 0.25f;
    fog.values[4] = 0.75f;
    fog.values[5] = alpha;
    fog.mode = mode;
    fog.gamma = 1.0f;
    return fog;
}

PostFx_HDR Bloom(float level)
{
    PostFx_HDR hdr;
    hdr.level = level;
    return hdr;
}

// The manager's arguments: a blend curve of two keys, 0 at 0 and 1 at 1.
struct LinearCurveArgs {
    BaseArgs header;
    GLCurveArgs curve;
    CurveKey keys[2];
};

// Only the lens object exists after SetUp; it takes a slot in the manager with its first request.
// Each test creates the manager itself, as some need a blend curve and others need it to be
// missing.
class PostFXManagerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // The lens table is static. Several tests expect their lens in slot 0, which holds only if
        // the table starts empty.
        PostFXManager::ResetStatics();
        TestLogicClasses::Add("PostFXManager", &GLInstanciatePostFXManager);
        mLens = NewLens();
    }

    void TearDown() override
    {
        PostFXManager::ResetStatics();
        UtilityObjFixture::TearDown();
    }

    GOGameObj* NewLens()
    {
        GOGameObj* object = new GOCamera(0);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        return object;
    }

    // The manager, with a linear blend curve when asked.
    GOGameObj* Manager(bool linearCurve = false)
    {
        GOGameObj* object = Object("PostFXManager");
        if (linearCurve) {
            // The distance from the curve to its keys. The stored offset counts from
            // kuiKeyOffsetBase bytes into the curve, so that amount is taken off below.
            const uint32_t keysAt = offsetof(LinearCurveArgs, keys) - offsetof(LinearCurveArgs, curve);
            mArgs = {{sizeof(LinearCurveArgs), 0x1, 1},
                     {0, 0, keysAt - GLCurveArgs::kuiKeyOffsetBase, 2},
                     {{0.0f, 0.0f}, {1.0f, 1.0f}}};
            // Has to come before Constructor and Init. Without a linear curve no argument block is
            // created, and the manager runs without curve keys.
            gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        }
        Instance(object)->Constructor();
        Instance(object)->Init();
        // Runs one frame of zero length so that the manager has been through an update before the
        // first request.
        Frame(object, 0.0f);
        return object;
    }

    GameObjHandle Lens() const { return mLens->GetHandle(); }

    // What the camera shows: whether the fog is on, and its record.
    bool ShownFog(PostFx_Fog& fog) const { return gpAPICamera->PostFxGetFog(Lens(), nullptr, fog); }
    // Returns -1 when the camera shows no bloom. The tests use no negative level, so this cannot
    // be confused with a real one.
    float ShownBloom() const
    {
        PostFx_HDR hdr;
        return gpAPICamera->PostFxGetBloom(Lens(), nullptr, hdr) ? hdr.level : -1.0f;
    }

    GOGameObj* mLens = nullptr;
    LinearCurveArgs mArgs{};
};

TEST_F(PostFXManagerTest, TimeZeroAppliesTheWinnerInTheSameCall)
{
    Manager();
    // No frame follows, so everything checked below was done inside this call.
    PostFXManager::SetupFog(Lens(), Fog(2.0f, 40.0f, 0.8f), 3, 0.0f);
    PostFx_Fog shown;
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[1], 40.0f);
    EXPECT_FLOAT_EQ(shown.values[5], 0.8f);
    EXPECT_EQ(shown.mode, 1);
    EXPECT_EQ(PostFXManager::GetLenseIndex(Lens()), 0);
}

TEST_F(PostFXManagerTest, FogFadesInLinearlyWithTheDistancesInPlace)
{
    GOGameObj* manager = Manager(true);
    PostFXManager::SetupFog(Lens(), Fog(2.0f, 40.0f, 0.8f), 0, 1.0f);
    PostFx_Fog shown;
    EXPECT_FALSE(ShownFog(shown)) << "nothing before the first blending frame";
    // Two of the four frames bring the blend to half: alpha goes from 0 towards 0.8 and stands at
    // 0.4. Until the blend ends the mode is 0 and the gamma is the manager's own factor, not the
    // request's.
    Frame(manager, kDt);
    Frame(manager, kDt);
    ASSERT_TRUE(ShownFog(shown));
    // From nothing, only colour and alpha move; the distances are the target's.
    EXPECT_FLOAT_EQ(shown.values[0], 2.0f);
    EXPECT_FLOAT_EQ(shown.values[1], 40.0f);
    EXPECT_FLOAT_EQ(shown.values[5], 0.4f);
    EXPECT_EQ(shown.mode, 0);
    EXPECT_FLOAT_EQ(shown.gamma, PostFXManager::kFogFactor);
    EXPECT_EQ(CurrentState(manager), 1u);
    Frame(manager, kDt);
    Frame(manager, kDt);
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[5], 0.8f);
    EXPECT_EQ(shown.mode, 1) << "the end of the blend shows the request as it stands";
    // The fourth frame finished the blend; the manager needs one more to find nothing left to do
    // and return to state 0.
    Frame(manager, kDt);
    EXPECT_EQ(CurrentState(manager), 0u) << "back to idle once nothing blends";
}

TEST_F(PostFXManagerTest, DistancesFollowTheBlendCurveBetweenTwoFogs)
{
    GOGameObj* manager = Manager(true);
    PostFXManager::SetupFog(Lens(), Fog(10.0f, 20.0f, 1.0f), 0, 0.0f);
    // The higher priority wins over the fog already shown and blends from it. After one frame the
    // linear curve gives 0.25: start 10 + 20 x 0.25 = 15, end 20 + 40 x 0.25 = 30.
    PostFXManager::SetupFog(Lens(), Fog(30.0f, 60.0f, 1.0f), 1, 1.0f);
    Frame(manager, kDt);
    PostFx_Fog shown;
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[0], 15.0f);
    EXPECT_FLOAT_EQ(shown.values[1], 30.0f);
}

TEST_F(PostFXManagerTest, WithoutCurveKeysTheDistancesWaitForTheEnd)
{
    GOGameObj* manager = Manager();
    PostFXManager::SetupFog(Lens(), Fog(10.0f, 20.0f, 1.0f), 0, 0.0f);
    PostFXManager::SetupFog(Lens(), Fog(30.0f, 60.0f, 1.0f), 1, 1.0f);
    Frame(manager, kDt);
    // A quarter of the way through, the end distance is still the 20 of the old fog; it becomes 60
    // when the fourth frame completes the blend.
    PostFx_Fog shown;
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[1], 20.0f);
    for (int i = 0; i < 3; ++i)
        Frame(manager, kDt);
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[1], 60.0f);
}

TEST_F(PostFXManagerTest, SecondSetupAtTheSamePriorityOverwritesAndRestartsTheBlend)
{
    GOGameObj* manager = Manager();
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 4, 1.0f);
    Frame(manager, kDt);
    Frame(manager, kDt);
    EXPECT_FLOAT_EQ(ShownBloom(), 0.5f);
    // Sent halfway through the first blend, when the camera shows 0.5. The count of one below
    // shows that the entry was replaced and not added beside the old one.
    PostFXManager::SetupHDR(Lens(), Bloom(2.5f), 4, 1.0f);
    EXPECT_EQ(PostFXManager::smLenses[0].mBloom.mPriorities.GetCount(), 1u);
    Frame(manager, kDt);
    // Restarted from what the camera showed: 0.5 + (2.5 - 0.5) x 0.25.
    EXPECT_FLOAT_EQ(ShownBloom(), 1.0f);
}

TEST_F(PostFXManagerTest, LowerPriorityWaitsUntilTheHigherOneIsCleared)
{
    Manager();
    PostFXManager::SetupHDR(Lens(), Bloom(2.0f), 8, 0.0f);
    // This request is kept although it does not show; it is what the clear further down falls back
    // to.
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 2, 0.0f);
    EXPECT_FLOAT_EQ(ShownBloom(), 2.0f);
    PostFXManager::ClearHDR(Lens(), 8, false, 0.0f);
    EXPECT_FLOAT_EQ(ShownBloom(), 1.0f) << "a clear without override blends to the next lower entry";
}

TEST_F(PostFXManagerTest, OverridingClearShowsNothingEvenOverLowerEntries)
{
    Manager();
    PostFXManager::SetupFog(Lens(), Fog(2.0f, 40.0f, 0.8f), 2, 0.0f);
    PostFXManager::SetupFog(Lens(), Fog(5.0f, 50.0f, 0.6f), 8, 0.0f);
    // An overriding clear takes the place of the entry at priority 8 and keeps winning from there,
    // with nothing to show. The fog at priority 2 stays filed but hidden until the plain clear
    // removes the override.
    PostFXManager::ClearFog(Lens(), 8, true, 0.0f);
    PostFx_Fog shown;
    EXPECT_FALSE(ShownFog(shown));
    PostFXManager::ClearFog(Lens(), 8, false, 0.0f);
    ASSERT_TRUE(ShownFog(shown)) << "removing the override brings the lower entry back";
    EXPECT_FLOAT_EQ(shown.values[1], 40.0f);
}

TEST_F(PostFXManagerTest, ClearingALowerEntryChangesNothingOnScreen)
{
    GOGameObj* manager = Manager();
    PostFXManager::SetupHDR(Lens(), Bloom(2.0f), 8, 0.0f);
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 2, 0.0f);
    // A time of one second is given on purpose: if this clear started a blend, the update flag
    // checked next would be set.
    PostFXManager::ClearHDR(Lens(), 2, false, 1.0f);
    EXPECT_EQ(PostFXManager::smbUpdate[0][PostFXManager::kKindBloom], 0);
    Frame(manager, kDt);
    EXPECT_FLOAT_EQ(ShownBloom(), 2.0f);
}

// Priorities beyond the table's range are refused: they never win and
// would fill the table.
TEST_F(PostFXManagerTest, PrioritiesAboveTwelveAreIgnored)
{
    GOGameObj* manager = Manager();
    // 13 is the first value past the range. Set and clear are both tried, since an overriding
    // clear would also take an entry.
    for (uint32_t priority : {13u, 14u, 200u}) {
        PostFXManager::SetupHDR(Lens(), Bloom(99.0f), priority, 0.0f);
        PostFXManager::ClearHDR(Lens(), priority, true, 0.0f);
    }
    EXPECT_EQ(PostFXManager::smLenses[0].mBloom.mPriorities.GetCount(), 0u) << "no room taken";
    EXPECT_FLOAT_EQ(ShownBloom(), -1.0f);
    // Every priority of the range has its own room.
    for (uint32_t priority = 0; priority < PostFXManager::kPriorityCount; ++priority)
        PostFXManager::SetupHDR(Lens(), Bloom(float(priority)), priority, 0.0f);
    // The level equals the priority and the highest one wins, so 12 shows that the last priority
    // of the range was accepted.
    EXPECT_FLOAT_EQ(ShownBloom(), 12.0f);
    for (uint32_t priority : {13u, 14u, 200u}) {
        // The same refusals through messages, now with the table full. The answer is 1 either way,
        // so a sender cannot tell from it that the request was dropped.
        PostFXManager::PostFXManagerSetupData<PostFx_HDR> setup{Lens(), Bloom(99.0f), priority, 0.0f, 0};
        EXPECT_EQ(Send(manager, PostFXManager::kMsgSetupHDR, &setup), 1u) << "answered as handled";
        PostFXManager::PostFXManagerClearData clear{Lens(), priority, 1, 0.0f, 0};
        EXPECT_EQ(Send(manager, PostFXManager::kMsgClearHDR, &clear), 1u);
    }
    EXPECT_EQ(PostFXManager::smLenses[0].mBloom.mPriorities.GetCount(), PostFXManager::kPriorityCount);
    EXPECT_FLOAT_EQ(ShownBloom(), 12.0f);
}

TEST_F(PostFXManagerTest, WeakHaloBecomesAClear)
{
    Manager();
    PostFXManager::SetupHalo(Lens(), PostFx_Halo{{0.5f, 1.0f}, 2}, 7, 0.0f);
    PostFx_Halo halo;
    ASSERT_TRUE(gpAPICamera->PostFxGetHalo(Lens(), nullptr, halo));
    EXPECT_FLOAT_EQ(halo.values[0], 0.5f);
    // A first value of 0 makes this a clear at the same priority, so the entry goes as well and
    // the count returns to 0.
    PostFXManager::SetupHalo(Lens(), PostFx_Halo{{0.0f, 1.0f}, 2}, 7, 0.0f);
    EXPECT_FALSE(gpAPICamera->PostFxGetHalo(Lens(), nullptr, halo));
    EXPECT_EQ(PostFXManager::smLenses[0].mHalo.mPriorities.GetCount(), 0u);
}

TEST_F(PostFXManagerTest, KilledLensFreesItsSlotOnTheNextBlendingFrame)
{
    GOGameObj* manager = Manager();
    // The one-second blend is still running when the lens is killed, so the next frame has a
    // reason to go through the lenses.
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 1, 1.0f);
    ASSERT_EQ(PostFXManager::GetLenseIndex(Lens()), 0);
    // Kept in a local to make clear that the checks below ask about the handle of a lens that is
    // gone.
    const GameObjHandle gone = Lens();
    mLens->flags |= GOGameObj::kFlagKilled;
    Frame(manager, kDt);
    EXPECT_EQ(PostFXManager::GetLenseIndex(gone), -1);
    EXPECT_EQ(PostFXManager::smLenses[0].mBloom.mPriorities.GetCount(), 0u);
    EXPECT_EQ(PostFXManager::RegisterLense(gone), -1) << "a killed lens is never registered";
}

TEST_F(PostFXManagerTest, AFourthLensIsRefused)
{
    Manager();
    GOGameObj* lenses[] = {mLens, NewLens(), NewLens(), NewLens()};
    // Slots are handed out in the order of registration, 0 to 2, and there are three of them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PostFXManager::RegisterLense(lenses[i]->GetHandle()), i);
    PostFXManager::SetupHDR(lenses[3]->GetHandle(), Bloom(1.0f), 0, 0.0f);
    PostFx_HDR hdr;
    EXPECT_FALSE(gpAPICamera->PostFxGetBloom(lenses[3]->GetHandle(), nullptr, hdr));
    EXPECT_EQ(PostFXManager::GetLenseIndex(lenses[3]->GetHandle()), -1);
}

TEST_F(PostFXManagerTest, NotifiedObjectHearsEveryBlendingFrameAndTheEnd)
{
    GOGameObj* manager = Manager();
    PostFXManager::smhNotifiedObj = Built("Notified")->GetHandle();
    // Half a second is two frames. The second one both blends and finishes, so the object hears
    // two blending messages and one end message.
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 0, 0.5f);
    Frame(manager, kDt);
    Frame(manager, kDt);
    EXPECT_EQ(Received("Notified", PostFXManager::kMsgBlending), 2u);
    EXPECT_EQ(Received("Notified", PostFXManager::kMsgBlendsDone), 1u);
}

TEST_F(PostFXManagerTest, PauseStopsBlendingAndResumesIt)
{
    GOGameObj* manager = Manager();
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 0, 1.0f);
    Frame(manager, kDt);
    // The message takes the address of a byte: 1 pauses, 0 resumes.
    uint8_t pause = 1;
    EXPECT_EQ(Send(manager, PostFXManager::kMsgPause, &pause), 1u);
    Frame(manager, kDt);
    EXPECT_FLOAT_EQ(ShownBloom(), 0.25f);
    pause = 0;
    Send(manager, PostFXManager::kMsgPause, &pause);
    // The paused frame did not count towards the blend: two running frames give 0.5, where three
    // would give 0.75.
    Frame(manager, kDt);
    EXPECT_FLOAT_EQ(ShownBloom(), 0.5f);
}

TEST_F(PostFXManagerTest, ClearAllClearsEveryPriorityOfEveryEffect)
{
    Manager();
    // Three effects at three different priorities, the lowest one included, so clearing a single
    // effect or a single priority would leave something on screen.
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 3, 0.0f);
    PostFXManager::SetupFog(Lens(), Fog(2.0f, 40.0f, 0.8f), 11, 0.0f);
    PostFXManager::SetupHalo(Lens(), PostFx_Halo{{0.5f, 1.0f}, 2}, 0, 0.0f);
    PostFXManager::ClearAllPostFx(Lens(), 0.0f);
    PostFx_Fog fog;
    PostFx_Halo halo;
    EXPECT_FALSE(ShownFog(fog));
    EXPECT_FALSE(gpAPICamera->PostFxGetHalo(Lens(), nullptr, halo));
    EXPECT_FLOAT_EQ(ShownBloom(), -1.0f);
}

TEST_F(PostFXManagerTest, OtherEffectIdsAreAcceptedOnlyWithAPayload)
{
    GOGameObj* manager = Manager();
    uint32_t payload = 0;
    // The answer depends on the payload: the first id, sent with one, returns 1, and the second,
    // sent with null, returns 0.
    EXPECT_EQ(Send(manager, 0x83A99EA8, &payload), 1u);
    EXPECT_EQ(Send(manager, 0x74EBC58D, nullptr), 0u);
}

TEST_F(PostFXManagerTest, ResetFreesEveryLens)
{
    Manager();
    // Gives the lens a slot first; an unregistered lens would return -1 even without the reset.
    PostFXManager::SetupHDR(Lens(), Bloom(1.0f), 3, 0.0f);
    PostFXManager::Reset();
    EXPECT_EQ(PostFXManager::GetLenseIndex(Lens()), -1);
}

} // namespace

} // namespace PostFXManagerTest_cpp
