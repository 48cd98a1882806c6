// Blenders in the walk: which children a weight blend picks and what the
// others get, layering, a blender with nothing to show, and the weight's
// fades.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "ANTreeFixture.h"
#include "KFStreamWriter.h"
#include "support/writer/AnimWriter.h"

namespace ANBlenderTest_cpp {

namespace {

using namespace romwriter;

// Builds one-blender trees whose cues hold slots with constant, known poses, runs a frame and
// reads back bone 0 along with what each slot recorded about its update. Build comes after SetUp,
// because it attaches the animation loaded there, and before Frame, which walks the tree. The fade
// tests skip the tree and drive blenders directly, checking weight, duration and mode bits after
// each request.
constexpr uint32_t kAnim = 0xA7;
constexpr float kTolerance = 1e-4f;

// A slot holding bone 0 at x = value, recording how it was last updated.
class FixedPoseSlot : public ANAnimStatic {
public:
    // The slot is put into its cue directly, with no start call, so it has to count as playing
    // from construction.
    explicit FixedPoseSlot(float value) : mfValue(value) { mucState = kStatePlaying; }

    int Update(ANAnimationHandler&, ANUpdateNode& node) override
    {
        ++muiUpdates;
        mfLastWeight = node.mfWeight;
        mbLastTimeOnly = (node.muiUpdateFlags & ANUpdateNode::kUpdateTimeOnly) != 0;
        ANAnimBuffer& buffer = *node.mpBuffer;
        ANJobsBlend::ResetUpdate(buffer);
        buffer.mpTransforms[0] = Transform(mfValue);
        // Bone 0 is marked in three places that must agree: its changed bit, the first and last
        // changed range, and the written flag in the state.
        buffer.SetChanged(0);
        buffer.muiFirstChanged = 0;
        buffer.muiLastChanged = 0;
        buffer.muiState |= ANAnimBuffer::kStateWritten;
        return 1;
    }
    float GetDuration() const override { return 100.0f; }

    float mfValue;
    unsigned int muiUpdates = 0;
    // -1 lies outside the weights used here, so a slot that was never updated cannot pass for one
    // updated with weight 0.
    float mfLastWeight = -1.0f;
    bool mbLastTimeOnly = false;
};

// The slots write their pose themselves, so the animation needs no keys, only an end record.
std::vector<uint8_t> Still()
{
    KFStreamWriter w;
    w.EndRecord(1.0f);
    return w.Bytes();
}

// One blender (weight blend) over n cues.
AnimTree Fan(unsigned int n, float weight, uint32_t mode)
{
    AnimTree tree;
    tree.blenderNames = {{RZAnimTree::kNone, RZAnimTree::kNone}};
    // Name, cue and link are appended in the same pass, so one index addresses the same child in
    // all three tables.
    for (uint32_t i = 0; i < n; ++i) {
        tree.cueNames.push_back({0x10 + i, i});
        tree.cues.push_back({0, i, RZAnimTree::kNone, 0});
        tree.links.push_back({i, 1});
    }
    tree.blenders = {{0, n, 0, mode, weight}};
    return tree;
}

class ANBlenderTest : public ANTreeFixture {
protected:
    void SetUp() override
    {
        ANTreeFixture::SetUp();
        mpAnim = LoadAnim(kAnim, Still(), 1.0f);
    }

    // The tree over n cues, each holding bone 0 at x = 10 i.
    void Build(unsigned int n, float weight, uint32_t mode = RZAnimTree::kBlenderMode2)
    {
        // Each shape gets its own resource id: the child count is shifted by 16 and the weight
        // added in quarters. Four children at 0.5 give 0x7B0 + 64 + 2 = 0x7F2, three at 1.0 give
        // 0x7E4.
        RZAnimTree* tree = LoadTree(Fan(n, weight, mode), 0x7B0 + n * 16 + static_cast<uint32_t>(weight * 4));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        // One test calls Build several times, so pointers to the previous tree's slots are
        // dropped. The list never deletes slots; it only lets the tests read them.
        mSlots.clear();
        for (unsigned int i = 0; i < n; ++i) {
            auto* slot = new FixedPoseSlot(10.0f * static_cast<float>(i));
            slot->SetResource(mpAnim);
            mHandler.AnimCueGet(i)->mpSlot = slot;
            mSlots.push_back(slot);
        }
        mHandler.muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
    }

    float PoseX() const { return mFrames[0].mLocal.GetRow(3).x; }

    RZHAnim* mpAnim = nullptr;
    std::vector<FixedPoseSlot*> mSlots;
};

TEST_F(ANBlenderTest, AWeightBlendPicksThePairTheWeightFallsBetween)
{
    struct Case {
        const char* name;
        unsigned int children;
        float weight;
        bool selectedOnly;
        // Per child: updates expected (0 none, 1 time only, 2 blended) and its weight.
        std::vector<int> roles;
        std::vector<float> weights;
        float x;
    };
    // The numbers follow from spreading the weight over the gaps between children. Four at 0.5
    // give 0.5 * 3 = 1.5, so children 1 and 2 share at t 0.5 and x is (10 + 20) / 2 = 15. Two at
    // 0.25 give 0.25 * 10 = 2.5.
    const Case cases[] = {
        {"four at 0.5: children 1 and 2 at t 0.5", 4, 0.5f, false, {1, 2, 2, 1}, {0, 0.5f, 0.5f, 0}, 15.0f},
        {"two: t is the weight", 2, 0.25f, false, {2, 2}, {0.75f, 0.25f}, 2.5f},
        {"three at exactly 1 with the selected-only flag: the last alone", 3, 1.0f, true, {0, 0, 2}, {0, 0, 1.0f},
         20.0f},
        {"three at exactly 0: the first carries it all", 3, 0.0f, false, {2, 2, 1}, {1.0f, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        Build(c.children, c.weight);
        // Set after Build, which initializes the blender from the resource, and before the walk.
        // With the flag, children outside the pair expect no update at all instead of a time-only
        // one.
        if (c.selectedOnly)
            mHandler.GetRootBlender()->muiMode |= ANBlender::kFadeUpdateSelected;
        Frame(0.1f);
        for (unsigned int i = 0; i < c.children; ++i) {
            const FixedPoseSlot& slot = *mSlots[i];
            EXPECT_EQ(slot.muiUpdates != 0, c.roles[i] != 0) << c.name << ", child " << i;
            // A slot without an update still holds its initial values, so there is nothing more to
            // compare.
            if (c.roles[i] == 0)
                continue;
            EXPECT_EQ(slot.mbLastTimeOnly, c.roles[i] == 1) << c.name << ", child " << i;
            EXPECT_NEAR(slot.mfLastWeight, c.weights[i], kTolerance) << c.name << ", child " << i;
        }
        EXPECT_NEAR(PoseX(), c.x, kTolerance) << c.name;
        EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u) << c.name;
    }
}

TEST_F(ANBlenderTest, LayeringPutsEachActiveChildOverTheOnesBeforeIt)
{
    // Mode 0 layers the children. At full weight the top child's 20 hides the 0 of the first.
    Build(3, 1.0f, 0);
    // The middle child stops: the last still lies over the first.
    mHandler.AnimCueGet(1)->Stop(mHandler, true);
    mSlots[1] = nullptr;
    Frame(0.1f);
    EXPECT_NEAR(PoseX(), 20.0f, kTolerance);
    // The covered child is still updated, once, even though nothing of it shows.
    EXPECT_EQ(mSlots[0]->muiUpdates, 1u);
}

TEST_F(ANBlenderTest, ABlenderWithNothingActiveShowsNothing)
{
    Build(2, 0.5f, 0);
    for (unsigned int i = 0; i < 2; ++i)
        mHandler.AnimCueGet(i)->Stop(mHandler, true);
    // 7 is neither child's x (0 or 10) nor their blend (5), so finding it again proves that
    // nothing was written.
    mFrames[0].mLocal.m[3][0] = 7.0f;
    Frame(0.1f);
    EXPECT_EQ(PoseX(), 7.0f) << "the pose is left as it was";
}

TEST(ANBlenderFade, WeightsFollowTheirFade)
{
    ANAnimationHandler handler;
    struct Case {
        const char* name;
        uint32_t flags;
        float start;
        float target;
        float time;
        float step;
        float weight;
    };
    // Progress t is step over time: 0.5 / 2 = 0.25. The smooth curve then gives (3 - 0.5) * 0.0625
    // = 0.15625, and the downward fade 1 - 0.25 = 0.75.
    const Case cases[] = {
        {"linear, a quarter of the way", ANBlender::kFadeLinear, 0.0f, 1.0f, 2.0f, 0.5f, 0.25f},
        {"smooth, (3 - 2t) t squared", 0, 0.0f, 1.0f, 2.0f, 0.5f, 0.15625f},
        {"past the end: the target", ANBlender::kFadeLinear, 0.0f, 1.0f, 2.0f, 3.0f, 1.0f},
        {"downwards", ANBlender::kFadeLinear, 1.0f, 0.0f, 1.0f, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        ANBlender blender;
        blender.SetFadeParameters(c.start, c.target, 0.0f, c.time, c.flags);
        EXPECT_EQ(blender.muiMode & ANBlender::kModeMask, ANBlender::kMode2) << c.name;
        EXPECT_NEAR(blender.StepFade(handler, c.step), c.weight, kTolerance) << c.name;
    }
}

TEST(ANBlenderFade, RequestsTakeTheirStartAndDurationFromTheBlender)
{
    ANAnimationHandler handler;
    BlenderFadeParams rate;
    rate.muiFlags = ANBlender::kFadeRate;
    rate.mfTarget = 0.8f;
    rate.mfTime = 1.0f;
    ANBlender blender;
    // Equal start and target with no time put the blender at 0.2, so a rate of 1 toward 0.8 must
    // take (0.8 - 0.2) * 1 = 0.6.
    blender.SetFadeParameters(0.2f, 0.2f, 0.0f, 0.0f, 0);
    blender.SetFade(handler, &rate);
    EXPECT_NEAR(blender.mfFadeTime, 0.6f, kTolerance) << "a rate: seconds per unit of weight";

    ANBlender layered;
    // A start other than 1 is preset so that the request visibly replaces it.
    layered.mfStartWeight = 0.3f;
    BlenderFadeParams down;
    down.mfTarget = 0.0f;
    down.mfTime = 1.0f;
    layered.SetFade(handler, &down);
    EXPECT_EQ(layered.mfStartWeight, 1.0f) << "a request on an override blender starts from 1";

    // The three requests build on each other: the target 0.5 comes last because it takes the
    // blender out of the override mode checked first.
    ANBlender full;
    BlenderFadeParams instant;
    instant.mfTarget = 1.0f;
    full.SetFade(handler, &instant);
    EXPECT_EQ(full.muiMode & ANBlender::kModeMask, ANBlender::kMode1) << "an instant 1 keeps the override";
    instant.mfTarget = 2.0f;
    full.SetFade(handler, &instant);
    EXPECT_EQ(full.GetWeight(), 1.0f) << "targets are clamped";
    instant.mfTarget = 0.5f;
    full.SetFade(handler, &instant);
    EXPECT_EQ(full.muiMode & ANBlender::kModeMask, ANBlender::kMode2);
}

} // namespace

} // namespace ANBlenderTest_cpp
