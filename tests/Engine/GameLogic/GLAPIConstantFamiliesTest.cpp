/*
 * Pins the constant answers that the audio and city API tables give, so that a caller's checks for
 * "nothing there" keep working. The fixture initialises both families on top of the fake engine
 * and the tests call through the tables from GetAPI. Handles and indices mostly answer -1, counts
 * and flags a fixed number, and out arguments are either overwritten with an empty value or left
 * as the caller set them. Out arguments start from values that differ from the expected result
 * wherever a write must be proved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "GLFakeEngine.h"

namespace GLAPIConstantFamiliesTest_cpp {

namespace {

class GLAPIConstantFamiliesTest : public GLFakeEngine {
protected:
    void SetUp() override
    {
        // The fake engine is set up before either family's Init, and the tables are fetched only
        // after Init has run.
        GLFakeEngine::SetUp();
        mAudio.Init();
        mCity.Init();
        mpAudio = mAudio.GetAPI();
        mpCity = mCity.GetAPI();
    }

    GLAPIAudio mAudio;
    GLAPICity mCity;
    APIAudio* mpAudio = nullptr;
    APICity* mpCity = nullptr;
};

TEST_F(GLAPIConstantFamiliesTest, OlderAudioHandleAndIndexSlotsAnswerMinusOne)
{
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(mpAudio->PlayCue(1, nullptr, 0x1234, PlayCue3dModes_e{}), kInvalidAudioHandle);
    EXPECT_EQ(mpAudio->PlayCueEx(1, nullptr, 0x1234, nullptr), kInvalidAudioHandle);
    EXPECT_EQ(mpAudio->GetHandleAtObject(1, nullptr, 7), kInvalidAudioHandle);
    EXPECT_EQ(mpAudio->GetCategoryAtHandle(3), -1);
    EXPECT_EQ(mpAudio->PrepareCue(1, nullptr, 7), kInvalidAudioHandle);
    EXPECT_EQ(mpAudio->GetListener(), static_cast<GameObjHandle>(-1));
    EXPECT_EQ(mpAudio->PlayCueOnceAtPosition(7, origin), kInvalidAudioHandle);
    EXPECT_EQ(mpAudio->AudioOcclusionMaterialFindIndexFromCRC(9), -1);
    EXPECT_EQ(mpAudio->PlayInterleavedStreams(9), static_cast<ADInterleavedStreamsHandle>(-1));
    EXPECT_EQ(mpAudio->InterleavedStreamsFindTrackIndexFromCRC(0, 9), -1);
}

// The neutral value does not follow from the kind of slot alone: the global pitches answer 1, yet
// the pitch at a handle answers 0, and the category volume answers 1 while the other volumes
// answer 0.
TEST_F(GLAPIConstantFamiliesTest, OlderAudioFloatSlotsAnswerTheirNeutralValues)
{
    struct Case {
        float value;
        float expected;
    };
    // All the calls run while this array is being built, before the first comparison. A failure
    // prints only the two numbers, so the row has to be found by its value.
    const Case cases[] = {
        {mpAudio->GetMusicVolume(), 0.0f},
        {mpAudio->GetAmbianceVolume(), 0.0f},
        {mpAudio->GetVariableAtHandle(1, 2), 0.0f},
        {mpAudio->GetHandleVolume(1), 0.0f},
        {mpAudio->GetVolumeAtHandle(1), 0.0f},
        {mpAudio->GetPitchAtHandle(1), 0.0f},
        {mpAudio->GetSFXVolume(), 0.0f},
        {mpAudio->GetHandleTime(1), 0.0f},
        {mpAudio->GetListenerVolume(), 0.0f},
        {mpAudio->GetSilentDistance(1), 0.0f},
        {mpAudio->GetMusicPitch(), 1.0f},
        {mpAudio->GetAmbiancePitch(), 1.0f},
        {mpAudio->GetSFXPitch(), 1.0f},
        {mpAudio->GetAPICategoryVolume(4), 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected);
}

TEST_F(GLAPIConstantFamiliesTest, OlderAudioStateSlotsAnswerTheirConstants)
{
    EXPECT_EQ(mpAudio->GetHandleState(kInvalidAudioHandle), 0u);
    EXPECT_FALSE(mpAudio->GetSFXReverbSettings(nullptr));
    EXPECT_EQ(mpAudio->AudioOcclusionMaterialGetFlags(0), 0u);
    EXPECT_FALSE(mpAudio->IsCueResource3D(1));
    // The stream count is 1 even though the same cue resource is reported empty just below; the
    // two answers are independent constants.
    EXPECT_EQ(mpAudio->MultistreamsGetStreamCount(1), 1u);
    EXPECT_TRUE(mpAudio->IsCueResourceEmpty(1));
    EXPECT_EQ(mpAudio->GetAudioMode(), static_cast<AudioModes_e>(5));
    EXPECT_EQ(mpAudio->Unused46(), 0u);
}

TEST_F(GLAPIConstantFamiliesTest, OlderAudioTimeInfosWriteZeroIntoEveryPointer)
{
    float duration = 3.0f;
    float time = 4.0f;
    // A NaN compares unequal to everything, so the check against 0 can pass only if the call
    // really wrote the value.
    float cumulative = std::nanf("");
    EXPECT_EQ(mpAudio->GetHandleTimeInfos(1, 0, &duration, &time, &cumulative), 0u);
    EXPECT_EQ(duration, 0.0f);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(cumulative, 0.0f);
    // Null pointers must be skipped one by one: here only the middle one is given, and the call
    // still answers 0.
    EXPECT_EQ(mpAudio->GetHandleTimeInfos(1, 0, nullptr, &time, nullptr), 0u);
}

TEST_F(GLAPIConstantFamiliesTest, CityReportsNoCity)
{
    // The state that goes with having no city is 3, not 0, so a caller cannot test it as a
    // boolean.
    EXPECT_EQ(mpCity->GetState(0), 3u);
    EXPECT_FALSE(mpCity->HasCity(0));
    EXPECT_EQ(mpCity->BuildingGetCount(5), 0u);
    EXPECT_EQ(mpCity->GetLODDistance(5), 0.0f);
    EXPECT_EQ(mpCity->BuildingGetPos(5, 2), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mpCity->GetNode(5, 0), -1);
    EXPECT_EQ(mpCity->GetReferenceObject(5), -1);
    EXPECT_EQ(mpCity->BuildingGetBlockResource(5, 1, 2), -1);
}

TEST_F(GLAPIConstantFamiliesTest, CityOutArgumentsSayNoneOrStayUnchanged)
{
    // The handle starts at 77 so that the -1 afterwards must come from the call, which reports
    // failure both in its result and in this argument.
    EnvironmentHandle env = 77;
    EXPECT_EQ(mpCity->FindBuildingEnvAndIndexFromCRC(0, 0xABCD, env), -1);
    EXPECT_EQ(env, static_cast<EnvironmentHandle>(-1));

    uint32_t count = 12;
    EXPECT_EQ(mpCity->GetDynamicPropsToCreateArray(0, count), nullptr);
    EXPECT_EQ(count, 0u);
    // Set back to 12 because the previous call left 0, which would hide a delete call that never
    // wrote the count.
    count = 12;
    EXPECT_EQ(mpCity->GetDynamicPropsToDeleteArray(0, count), nullptr);
    EXPECT_EQ(count, 0u);

    // The box is the exception among the out arguments: it keeps its centre (1, 2, 3) and half
    // extents (4, 5, 6), so callers have to fill it with a usable default first.
    BUBox box(BUVector3(1.0f, 2.0f, 3.0f), BUVector3(4.0f, 5.0f, 6.0f));
    mpCity->GetBoundingBox(0, box);
    EXPECT_EQ(box.mCenter, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box.mHalfExtents, BUVector3(4.0f, 5.0f, 6.0f));
}

} // namespace

} // namespace GLAPIConstantFamiliesTest_cpp
