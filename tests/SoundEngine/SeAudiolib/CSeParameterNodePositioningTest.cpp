// Positioning and virtual-voice queries of nodes loaded from a bank: which
// node a sound takes its positioning from, the maximum radius (the last
// distance of the attenuation's dry curve) and the below-threshold
// behaviour, inherited until a node overrides its parent.
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"

namespace CSeParameterNodePositioningTest_cpp {

namespace {

constexpr uint32_t kBank = 0x6B00;
constexpr SeUniqueID kMixer = 0x6B01;
constexpr SeUniqueID kInherits = 0x6B02;
constexpr SeUniqueID kOwn2D = 0x6B03;
constexpr SeUniqueID kUnknownCurve = 0x6B04;
constexpr SeUniqueID kNoDryCurve = 0x6B05;
constexpr SeUniqueID kOwnVirtual = 0x6B06;
constexpr SeUniqueID kAttenuation = 0x6B10;
constexpr SeUniqueID kWetOnly = 0x6B11;
// No object in the bank carries this ID, so the sound that names it has 3D positioning whose
// attenuation cannot be found.
constexpr SeUniqueID kMissingAttenuation = 0x6B12;
constexpr float kRadius = 40.0f;

// Each test gets a freshly loaded bank holding one 3D mixer and five child sounds. One child
// overrides nothing; the others replace the positioning or the virtual-voice settings, so an
// expected value can be traced to either the mixer or the child.
class CSeParameterNodePositioningTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        SeBankLoadTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // the bank from being loaded into a half-started engine.
        if (HasFatalFailure())
            return;
        romwriter::SoundAttenuation attenuation;
        attenuation.id = kAttenuation;
        // The dry use points at curve 0, whose last point lies at 40, and that distance is the
        // radius the tests expect.
        attenuation.uses[romwriter::SoundAttenuation::kDry] = 0;
        attenuation.curves = {{romwriter::SoundAttenuation::kScalingNone, {{0.0f, 0.0f}, {kRadius, -30.0f}}}};
        romwriter::SoundAttenuation wetOnly;
        wetOnly.id = kWetOnly;
        // Only the wet use gets a curve here. Its last distance of 10 must never show up as a
        // radius, because the radius is read from the dry curve alone.
        wetOnly.uses[romwriter::SoundAttenuation::kWet] = 0;
        wetOnly.curves = {{romwriter::SoundAttenuation::kScalingNone, {{0.0f, 0.0f}, {10.0f, -30.0f}}}};

        SeNodeBlock mixer;
        mixer.positioning = SeNodeBlock::k3D;
        mixer.type3D = SeNodeBlock::kGameDefined;
        mixer.attenuationID = kAttenuation;
        // The mixer's threshold and queue values both differ from those of kOwnVirtual, so a
        // mix-up between inheriting and overriding shows in either result.
        mixer.belowThreshold = SeBelowThresholdBehavior_SetAsVirtualVoice;
        mixer.queueBehavior = SeVirtualQueueBehavior_Resume;
        mixer.virtualOverride = true;
        SeNodeBlock own2D;
        own2D.positioning = SeNodeBlock::k2D;
        // The sounds built from this block differ only in the attenuation they name, which
        // isolates the missing attenuation from the one without a dry curve.
        const auto own3D = [](uint32_t attenuationID) {
            SeNodeBlock block;
            block.positioning = SeNodeBlock::k3D;
            block.type3D = SeNodeBlock::kGameDefined;
            block.attenuationID = attenuationID;
            return block;
        };
        // The positioning fields stay at their defaults: this sound overrides the virtual-voice
        // settings only and still takes its 3D positioning, and the radius of 40, from the mixer.
        SeNodeBlock ownVirtual;
        ownVirtual.belowThreshold = SeBelowThresholdBehavior_KillVoice;
        ownVirtual.queueBehavior = SeVirtualQueueBehavior_FromElapsedTime;
        ownVirtual.virtualOverride = true;

        // The attenuations stand before the sounds that name them, and the mixer comes last, after
        // the children it lists.
        const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
            {romwriter::kHircAttenuation, attenuation.Bytes()},
            {romwriter::kHircAttenuation, wetOnly.Bytes()},
            {kHircSound, SeBankBuilder::Sound(kInherits, 1)},
            {kHircSound, SeBankBuilder::CodecSound(kOwn2D, romwriter::kCodecPluginPCM, 2, own2D)},
            {kHircSound,
             SeBankBuilder::CodecSound(kUnknownCurve, romwriter::kCodecPluginPCM, 3, own3D(kMissingAttenuation))},
            {kHircSound, SeBankBuilder::CodecSound(kNoDryCurve, romwriter::kCodecPluginPCM, 4, own3D(kWetOnly))},
            {kHircSound, SeBankBuilder::CodecSound(kOwnVirtual, romwriter::kCodecPluginPCM, 5, ownVirtual)},
            {romwriter::kHircActorMixer,
             SeBankBuilder::ActorMixer(kMixer, mixer, {kInherits, kOwn2D, kUnknownCurve, kNoDryCurve, kOwnVirtual})},
        };
        // A failed load is fatal here, and GoogleTest then skips the test body, so no test looks
        // up nodes that were not created.
        ASSERT_EQ(Load(SeBankBuilder(kBank).Hirc(objects).Build()), SE_Success);
    }

    // The node of that id; the index keeps it while the bank is loaded.
    static CSeParameterNode* Node(SeUniqueID id)
    {
        // The lookup adds a reference, which is given back below. Callers receive a borrowed
        // pointer and must not release it.
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
        if (!node)
            return nullptr;
        node->Release();
        // The cast is unchecked, so pass only IDs whose node really is a CSeParameterNode.
        return static_cast<CSeParameterNode*>(node);
    }
};

TEST_F(CSeParameterNodePositioningTest, PositioningAndRadiusComeFromTheNearestNodeThatOverrides)
{
    struct Case {
        SeUniqueID node;
        bool hasRadius;
        float radius;
    };
    const Case cases[] = {
        {kMixer, true, kRadius},
        {kInherits, true, kRadius},
        // 2D overrides the parent's 3D: no radius.
        {kOwn2D, false, 0.0f},
        {kUnknownCurve, false, 0.0f},
        {kNoDryCurve, false, 0.0f},
        {kOwnVirtual, true, kRadius},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node);
        CSeParameterNode* node = Node(c.node);
        ASSERT_NE(node, nullptr);
        // Starting from -1 shows that GetMaxRadius writes its output even when it returns false:
        // the cases without a radius expect 0, not the old value.
        float radius = -1.0f;
        EXPECT_EQ(node->GetMaxRadius(radius), c.hasRadius);
        EXPECT_EQ(radius, c.radius);
    }
}

TEST_F(CSeParameterNodePositioningTest, PathStateBelongsToTheNearestNodeWith3DParameters)
{
    // The 2D sound keeps no 3D parameters of its own: the mixer's state.
    CSeParameterNode* mixer = Node(kMixer);
    ASSERT_NE(mixer, nullptr);
    // Without this check the comparisons below could pass with null on both sides.
    ASSERT_NE(mixer->GetPathState(), nullptr);
    EXPECT_EQ(Node(kInherits)->GetPathState(), mixer->GetPathState());
    EXPECT_EQ(Node(kOwn2D)->GetPathState(), mixer->GetPathState());
    // This sound has 3D parameters of its own, so it has its own path state even though its
    // attenuation yields no radius.
    EXPECT_NE(Node(kNoDryCurve)->GetPathState(), mixer->GetPathState());
}

TEST_F(CSeParameterNodePositioningTest, VirtualBehaviourIsInheritedUntilANodeOverrides)
{
    struct Case {
        SeUniqueID node;
        SeBelowThresholdBehavior below;
        SeVirtualQueueBehavior queue;
    };
    const Case cases[] = {
        {kMixer, SeBelowThresholdBehavior_SetAsVirtualVoice, SeVirtualQueueBehavior_Resume},
        {kInherits, SeBelowThresholdBehavior_SetAsVirtualVoice, SeVirtualQueueBehavior_Resume},
        {kOwnVirtual, SeBelowThresholdBehavior_KillVoice, SeVirtualQueueBehavior_FromElapsedTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node);
        CSeParameterNode* node = Node(c.node);
        ASSERT_NE(node, nullptr);
        // No case expects FromBeginning, so a call that leaves the queue behaviour unwritten fails
        // the comparison.
        SeVirtualQueueBehavior queue = SeVirtualQueueBehavior_FromBeginning;
        EXPECT_EQ(node->GetVirtualBehavior(queue), c.below);
        EXPECT_EQ(queue, c.queue);
    }
}

} // namespace

} // namespace CSeParameterNodePositioningTest_cpp
