/*
 * Checks how a logic instance's ShouldUpdate decides, frame by frame, whether its game object runs
 * and how much time it is handed. The fixture swaps in an engine with a settable load factor,
 * Throttled builds an object with a flat delay curve and its instance, CameraAt fixes the viewing
 * distance, and Run plays frames and collects the time and step of each update. Results are read
 * from those lists and from the owner's updateFrequency data and state bits; the last test covers
 * UseExistingClippingDistance instead. Load factor and camera have to be set before the frames
 * they should affect.
 */
#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Graphics/Cameras/TestRenderCameras.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "GLLogicObjFixture.h"

namespace GLUpdateThrottlingTest_cpp {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRightAngle = 1.5707964f; // a field of view whose tan(fov / 2) is 1
// Bits of the owner's updateFrequencyState, written here as plain numbers, so they have to match
// the ones the game code uses.
constexpr uint32_t kStarted = 0x1;
constexpr uint32_t kThrottled = 0x2;
constexpr uint32_t kInitialDelays = 0x4;

class LoadEngine : public GEEngineMgrBC {
public:
    void SetLoadFactor(float factor) { mfLoadFactor = factor; }
};

class GLUpdateThrottlingTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        // smpEngine is static and points into this fixture, so TearDown has to clear it or it
        // would dangle once the test object is gone.
        GLLogicMgrBC::smpEngine = &mEngine;
    }

    void TearDown() override
    {
        mpCameras.reset();
        GLLogicMgrBC::smpEngine = nullptr;
        GLLogicObjFixture::TearDown();
    }

    // An active object at the origin whose instance is returned.
    GLLogicInstance* Throttled(GameObjectTypes_e type, float delay, float visibleLimit = 0.0f, float hiddenLimit = 0.0f)
    {
        // The unique_ptr keeps each object at a fixed address while the vector grows; instances
        // made earlier still refer to their owners.
        mObjects.push_back(std::make_unique<GOGameObj>(0, type));
        GOGameObj& object = *mObjects.back();
        object.flags = GOGameObj::kFlagsFullyActive;
        UpdateFrequencyParams params;
        // Curve 0 applies to a seen object, curve 1 to an unseen one. All three delays are equal,
        // so the curve yields one delay at whatever distance. A limit of 0 cuts nothing off: the
        // initial-delay cases run at distance 10 with it.
        const float limits[2] = {visibleLimit, hiddenLimit};
        for (int i = 0; i < 2; ++i) {
            params.curves[i].nearDelay = delay;
            params.curves[i].middleDistance = 50.0f;
            params.curves[i].middleDelay = delay;
            params.curves[i].farDelay = delay;
            params.curves[i].cutOffDistance = limits[i];
        }
        object.SetUpdateFrequencyParams(params);
        return NewInstance(&object);
    }

    void CameraAt(float distance)
    {
        // The cameras are made on the first call, so a test that never calls this runs without
        // any.
        if (mpCameras == nullptr)
            mpCameras = std::make_unique<TestRenderCameras>();
        mpCameras->Place(0, BUVector3(0.0f, 0.0f, distance), kRightAngle);
    }

    std::unique_ptr<TestRenderCameras> mpCameras;

    // Runs frames of dt; returns the times of the updates and their steps.
    static void Run(GLLogicInstance* instance, int frames, float dt, std::vector<float>& times,
                    std::vector<float>& steps)
    {
        for (int frame = 0; frame < frames; ++frame) {
            float step = 0.0f;
            if (instance->ShouldUpdate(dt, 1.0f, 1.0f, step)) {
                // The time logged is that of the frame's start. A delay of 1 s is full after 60
                // frames of 1/60 s, but is logged as 59/60 s.
                times.push_back(static_cast<float>(frame) * dt);
                steps.push_back(step);
            }
        }
    }

    LoadEngine mEngine;
    std::vector<std::unique_ptr<GOGameObj>> mObjects;
};

TEST_F(GLUpdateThrottlingTest, AThrottledObjectWaitsItsDelayTimesTheLoadFactor)
{
    // The bounds are the curve's 0.2 s times the load factor, give or take 10 %: 0.2 * 1.5 = 0.3
    // gives 0.27 to 0.33. The upper one gets a step more because an update can only fall on a
    // frame.
    struct Case {
        float loadFactor;
        float shortest;
        float longest;
    };
    // The delays carry a jitter of up to 10 %.
    const Case cases[] = {{1.5f, 0.27f, 0.33f + kStep}, {1.0f, 0.18f, 0.22f + kStep}};
    for (const Case& c : cases) {
        mEngine.SetLoadFactor(c.loadFactor);
        GLLogicInstance* instance = Throttled(GAMEOBJ_BASE, 0.2f);
        ASSERT_EQ(instance->GetOwner()->updateFrequencyState & kThrottled, kThrottled);
        std::vector<float> times;
        std::vector<float> steps;
        // 600 frames are 10 s. Even at the longest interval, about 0.35 s, that makes far more
        // than the ten updates asked for below.
        Run(instance, 600, kStep, times, steps);
        ASSERT_GT(times.size(), 10u) << c.loadFactor;
        // The first evaluation runs at once.
        EXPECT_EQ(times[0], 0.0f);
        for (size_t i = 1; i < times.size(); ++i) {
            const float interval = times[i] - times[i - 1];
            EXPECT_GE(interval, c.shortest - 1e-4f) << c.loadFactor << " update " << i;
            EXPECT_LE(interval, c.longest + 1e-4f) << c.loadFactor << " update " << i;
            // The step is the time gathered since the last update.
            EXPECT_NEAR(steps[i], interval, 1e-4f) << c.loadFactor << " update " << i;
        }
    }
}

TEST_F(GLUpdateThrottlingTest, NoThrottledObjectWaitsLongerThanItsTimeLimit)
{
    GLLogicInstance* instance = Throttled(GAMEOBJ_BASE, 10.0f);
    // The limit caps the wait of 10 s, which is longer than the whole run of 200 frames (3.3 s).
    instance->GetOwner()->updateFrequency.mfTimeLimit = 0.5f;
    std::vector<float> times;
    std::vector<float> steps;
    Run(instance, 200, kStep, times, steps);
    // Updates at 0, 0.5, 1.0 and so on up to 3.0 s make seven. The count holds even if each wait
    // takes one frame more: 6 * 31 = 186 is still below 200.
    ASSERT_EQ(times.size(), 7u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 0.5f, kStep + 1e-4f) << i;
}

TEST_F(GLUpdateThrottlingTest, BeyondItsLimitAnObjectNeitherRunsNorGathersTime)
{
    struct Case {
        const char* name;
        GameObjectTypes_e type;
        bool runs;
    };
    // Without a render record a 3D object counts as not seen: the hidden limit applies.
    const Case cases[] = {
        {"seen object beyond the visible limit", GAMEOBJ_BASE, false},
        {"unseen 3D object within the hidden limit", GAMEOBJ_3DOBJ, true},
    };
    // 50 lies between the visible limit of 20 and the hidden limit of 100, so the same distance
    // stops the seen object and lets the unseen one run.
    CameraAt(50.0f);
    for (const Case& c : cases) {
        GLLogicInstance* instance = Throttled(c.type, 0.2f, 20.0f, 100.0f);
        GOGameObj& object = *instance->GetOwner();
        std::vector<float> times;
        std::vector<float> steps;
        Run(instance, 30, kStep, times, steps);
        EXPECT_EQ(!times.empty(), c.runs) << c.name;
        if (c.runs)
            continue;
        // The 30 declined frames, 0.5 s in all, must leave no trace. Otherwise the first step
        // after coming back would be 0.5 s instead of one frame.
        EXPECT_EQ(object.updateFrequency.mfAccumulatedTime, 0.0f) << c.name;
        EXPECT_EQ(object.updateFrequencyState & kStarted, 0u) << c.name;
        // Back within the limit: it runs at once for this frame's time only.
        CameraAt(10.0f);
        float step = 0.0f;
        EXPECT_TRUE(instance->ShouldUpdate(kStep, 1.0f, 1.0f, step)) << c.name;
        EXPECT_FLOAT_EQ(step, kStep) << c.name;
        // The next case expects the camera at 50 again.
        CameraAt(50.0f);
    }
}

TEST_F(GLUpdateThrottlingTest, InitialDelaysHoldUntilTheFirstUpdate)
{
    struct Case {
        const char* name;
        uint32_t flags;
        float firstUpdate;
    };
    // The object came far nearer than the reference distance of the delays:
    // they are recomputed at once, unless game code gave them.
    const Case cases[] = {
        {"initial delays given", kStarted | kInitialDelays, 1.0f},
        {"delays from the curves", kStarted, 0.1f},
    };
    mEngine.SetLoadFactor(1.0f);
    CameraAt(10.0f);
    for (const Case& c : cases) {
        GLLogicInstance* instance = Throttled(GAMEOBJ_BASE, 0.1f);
        GEUpdateFrequencyData& frequency = instance->GetOwner()->updateFrequency;
        // Stored delays of 1 s, taken at distance 100 while the camera is at 10. The two cases
        // differ only in whether kInitialDelays protects them from being recomputed.
        frequency.mfDelayA = 1.0f;
        frequency.mfDelayB = 1.0f;
        frequency.mfLastDistance = 100.0f;
        // kStarted is set by hand because a fresh object would run on its first evaluation and
        // never show the delay.
        instance->GetOwner()->updateFrequencyState |= c.flags;
        std::vector<float> times;
        std::vector<float> steps;
        Run(instance, 120, kStep, times, steps);
        ASSERT_GE(times.size(), 2u) << c.name;
        // One step is taken off because Run logs the frame's start. The tolerance covers 10 %
        // jitter on 1 s plus one frame: 0.1 + 0.017 is just under 0.12.
        EXPECT_NEAR(times[0], c.firstUpdate - kStep, 0.12f) << c.name;
        // Afterwards the curves' delays apply.
        EXPECT_NEAR(times[1] - times[0], 0.1f, 0.03f) << c.name;
        EXPECT_EQ(instance->GetOwner()->updateFrequencyState & kInitialDelays, 0u) << c.name;
    }
}

TEST_F(GLUpdateThrottlingTest, SleepAndPauseDeclineTheUpdateButConsumeTheTime)
{
    struct Case {
        const char* name;
        float sleepTime;
        uint32_t sleepFrames;
        uint32_t objectFlags;
        std::vector<bool> expected;
    };
    // With frames of 0.02 s, a sleep of 0.05 s leaves 0.03, then 0.01, and runs out during the
    // third frame, which already updates. A count of three frames declines all three and updates
    // on the fourth. A negative time never runs out.
    const Case cases[] = {
        {"awake", 0.0f, 0, 0, {true, true, true, true, true}},
        {"asleep until woken", -1.0f, 0, 0, {false, false, false, false, false}},
        {"three frames", 0.0f, 3, 0, {false, false, false, true, true}},
        {"0.05 s", 0.05f, 0, 0, {false, false, true, true, true}},
        {"paused", 0.0f, 0, GOGameObj::kFlagPaused, {false, false, false, false, false}},
        {"package paused", 0.0f, 0, GOGameObj::kFlagPackagePaused, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // A delay of 0 leaves sleep and pause as the only reasons to decline.
        GLLogicInstance* instance = Throttled(GAMEOBJ_BASE, 0.0f);
        GOGameObj& object = *instance->GetOwner();
        object.flags |= c.objectFlags;
        instance->mfSleepTime = c.sleepTime;
        instance->muiSleepFrames = c.sleepFrames;
        std::vector<bool> updates;
        for (size_t frame = 0; frame < c.expected.size(); ++frame) {
            float step = 0.0f;
            updates.push_back(instance->ShouldUpdate(0.02f, 1.0f, 1.0f, step));
            // Declined frames are dropped, not saved up, so waking brings no oversized step.
            EXPECT_EQ(object.updateFrequency.mfAccumulatedTime, 0.0f) << c.name;
        }
        EXPECT_EQ(updates, c.expected) << c.name;
    }
}

TEST_F(GLUpdateThrottlingTest, OnlyActiveRenderedObjectsHaveAnExistingClippingDistance)
{
    struct Case {
        const char* name;
        GameObjectTypes_e type;
        uint32_t flags;
        bool visible;
        float distance;
    };
    const Case cases[] = {
        {"base object: outputs untouched", GAMEOBJ_BASE, GOGameObj::kFlagsFullyActive, true, 7.0f},
        {"inactive 3D object", GAMEOBJ_3DOBJ, GOGameObj::kFlagActive, false, FLT_MAX},
        {"3D object not rendered yet", GAMEOBJ_3DOBJ, GOGameObj::kFlagsFullyActive, false, FLT_MAX},
        {"emitter not rendered yet", GAMEOBJ_EMITTER, GOGameObj::kFlagsFullyActive, false, FLT_MAX},
    };
    for (const Case& c : cases) {
        GOGameObj object(0, c.type);
        object.flags = c.flags;
        GLLogicInstance* instance = NewInstance(&object);
        // The presets differ from what a refusal writes (false and FLT_MAX), so an untouched
        // output can be told from a written one. The return value is false either way.
        bool visible = true;
        float distance = 7.0f;
        EXPECT_FALSE(instance->UseExistingClippingDistance(visible, distance)) << c.name;
        EXPECT_EQ(visible, c.visible) << c.name;
        EXPECT_EQ(distance, c.distance) << c.name;
        // The object lives on this loop's stack, so the instance must let go of it before the pass
        // ends.
        instance->mpOwner = nullptr;
    }
}

} // namespace

} // namespace GLUpdateThrottlingTest_cpp
