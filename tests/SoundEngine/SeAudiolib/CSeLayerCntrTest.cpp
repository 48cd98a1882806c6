// The layer container and its layers: the bank payload, associations that
// resolve only to the container's own children and go when a child leaves,
// a play that stops at the first child that fails, the cross-fade curve's
// levels and where they are recorded, the layer's own game-parameter
// curves, and subscriptions that all go with the layer.
#include "SoundEngine/SeAudiolib/CSeLayerCntr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankMixFixture.h"
#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeLayer.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeLayerCntrTest_cpp {

namespace {

constexpr SeUniqueID kContainer = 0x900;
constexpr SeUniqueID kOtherContainer = 0x950;
// Tests rely on these ids ascending: the container sorts its children by id, so kChild1 takes
// index 0 and plays first however the payload lists it. 0x911 is 2321 in decimal, the form one
// trace expectation uses.
constexpr SeUniqueID kChild1 = 0x911;
constexpr SeUniqueID kChild2 = 0x912;
constexpr SeUniqueID kChild3 = 0x913;
constexpr SeUniqueID kLayer = 50;
constexpr SeUniqueID kLayer2 = 51;
constexpr SeUniqueID kCrossfade = 60;
constexpr SeUniqueID kVolumeParam = 61;
constexpr SeUniqueID kPitchParam = 62;
constexpr SeUniqueID kFilterParam = 63;
constexpr SeUniqueID kVolumeParam2 = 64;
constexpr uint32_t kLinear = SeCurveInterpolation_Linear;
// A transition of zero length, so a value set with it can be read back on the next line without
// mixing a frame.
constexpr TransParams kNow{0, SeCurveInterpolation_Linear};
// A parameter past the 32 with a bit of their own.
constexpr uint32_t kPathModeParam = 37;

// One curve point: from is the game parameter's value, to the result there. Write() adds linear
// interpolation to every point.
struct Point {
    float from;
    float to;
};

// One layer in payload form. As declared it has the id kLayer, the cross-fade parameter kCrossfade
// and neither curves nor associations, so a test sets just what it is about.
struct LayerRecord {
    struct Curve {
        // rtpc is the game parameter that is read, param the property its curve drives. Two curves
        // may share an rtpc as long as param tells them apart.
        uint32_t rtpc;
        uint32_t param;
        std::vector<Point> points;
    };
    struct Assoc {
        SeUniqueID child;
        // Left empty, the association is read without a fade curve and m_fadeCurve stays null.
        std::vector<Point> points;
    };
    SeUniqueID id = kLayer;
    std::vector<Curve> curves;
    SeUniqueID crossfade = kCrossfade;
    std::vector<Assoc> assocs;

    // The payload carries no field tags, so order and widths must match what CSeLayer reads. The
    // counts differ in width: curves and their points are counted in 16 bits, associations and
    // their points in 32.
    void Write(SeTestBytes& b) const
    {
        b.U32(id).U16(static_cast<uint16_t>(curves.size()));
        for (const Curve& c : curves) {
            // The third word is derived from param, so curves of one layer with different params
            // also differ here. Curves with the same param in two layers, as in the test of
            // several layers, carry the same word.
            b.U32(c.rtpc).U32(c.param).U32(c.param + 1).U8(SeCurveScaling_None);
            b.U16(static_cast<uint16_t>(c.points.size()));
            for (const Point& p : c.points)
                b.F32(p.from).F32(p.to).U32(kLinear);
        }
        b.U32(crossfade).U32(static_cast<uint32_t>(assocs.size()));
        for (const Assoc& a : assocs) {
            b.U32(a.child).U32(static_cast<uint32_t>(a.points.size()));
            for (const Point& p : a.points)
                b.F32(p.from).F32(p.to).U32(kLinear);
        }
    }
};

// The layers come last, so cutting bytes off the end damages layer data first. Children are
// written in the order given, which lets a test hand them over unsorted.
std::vector<uint8_t> ContainerBytes(SeUniqueID id, const std::vector<SeUniqueID>& children,
                                    const std::vector<LayerRecord>& layers)
{
    SeTestBytes b;
    b.U32(id).Raw(SeNodeBlock().Bytes());
    b.U32(static_cast<uint32_t>(children.size()));
    for (SeUniqueID child : children)
        b.U32(child);
    b.U32(static_cast<uint32_t>(layers.size()));
    for (const LayerRecord& layer : layers)
        layer.Write(b);
    return b.Take();
}

// Silent at 0, full from 100 on.
const std::vector<Point> kFadeIn = {{0.0f, -96.3f}, {100.0f, 0.0f}};

// A child that fails to play.
class FailingNode : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    // Returns without calling the base, so a failed play leaves no line in the call trace.
    SERESULT Play(const SePBIParams&) override { return SE_Fail; }
};

// Holds what the container tests share: a registered game object, and the outcome of the latest
// payload read. Containers made by Make() go into the base fixture's mObjects, so the tests don't
// release them themselves.
class CSeLayerCntrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // A fatal assertion in the base SetUp() returns from that function only. Without this
        // check the next line would go on to use an engine that may not have come up.
        if (HasFatalFailure())
            return;
        mA = g_pRegistryMgr->RegisterObject(5);
    }

    // The container read from the payload; released after its children.
    CSeLayerCntr* Make(SeUniqueID id, const std::vector<SeUniqueID>& children, const std::vector<LayerRecord>& layers)
    {
        CSeLayerCntr* container = CSeLayerCntr::Create(id);
        EXPECT_NE(container, nullptr);
        // Entered before the payload is read, so a container whose read fails is still held for
        // release. The place at the front matters: nodes a test adds by hand go to the back, and
        // this order decides who is released first.
        mObjects.insert(mObjects.begin(), container);
        const std::vector<uint8_t> bytes = ContainerBytes(id, children, layers);
        // Kept instead of asserted, because one test expects the read to fail. Each call
        // overwrites it, so check it before calling Make() again.
        mResult = container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return container;
    }

    // The mute entries the child's parameters carry for the object.
    static std::string Mutes(CSeParameterNodeBase* child, CSeRegisteredObj* obj, float* volume = nullptr)
    {
        // Starts from zero, so the volume handed back is just what the node and its layers added.
        SeSoundParams params{};
        SeMutedMap map;
        SePBIModValues ranges{};
        // Only the volume is selected, yet cross-fade levels still arrive in the map: they are not
        // bound to a parameter's select bit.
        child->GetAudioParameters(params, SE_PARAM_SELECT_VOLUME, map, obj, false, ranges, true);
        std::string text;
        // An entry reads like "global=0.000000 ", with six decimals from std::to_string and a
        // trailing space. An empty string means that no entry was recorded. The expectations
        // compare this text exactly.
        for (uint32_t i = 0; i < map.Length(); ++i)
            text += (map[i].key.m_bIsGlobal ? "global=" : "object=") + std::to_string(map[i].value) + " ";
        map.Term();
        if (volume)
            *volume = params.Volume;
        return text;
    }

    // Game object 5, the "obj=5" of the trace. Values set for it override the global ones.
    CSeRegisteredObj* mA = nullptr;
    // Starts as a failure, so a test that checks it without having called Make() does not pass.
    SERESULT mResult = SE_Fail;
};

TEST_F(CSeLayerCntrTest, PayloadMakesLayersThatResolveTheirChildren)
{
    CSeParameterNodeBase* child1 = MakeNode(kChild1);
    MakeNode(kChild2);
    LayerRecord layer;
    // The points lie on the line y = x from 0 to 10, so a parameter value of 6 must come out as a
    // volume of 6.
    layer.curves = {{kVolumeParam, RTPC_Volume, {{0.0f, 0.0f}, {10.0f, 10.0f}}}};
    layer.assocs = {{kChild1, kFadeIn}, {kChild2, {}}, {kChild3, kFadeIn}};
    // kChild3 has no node yet and is not listed as a child, but its association does not fail the
    // read. It stays in the layer by id with a null child pointer.
    CSeLayerCntr* container = Make(kContainer, {kChild2, kChild1}, {layer});
    ASSERT_EQ(mResult, SE_Success);
    EXPECT_EQ(container->NodeCategory(), 5u);
    ASSERT_EQ(container->m_layers.Length(), 1u);
    CSeLayer* read = container->m_layers[0];
    EXPECT_EQ(read->ID(), kLayer);
    EXPECT_EQ(read->Owner(), container);
    EXPECT_EQ(read->CrossfadingRTPC(), kCrossfade);
    // The mask has one bit for each driven property below 32. With a single volume curve only the
    // volume bit is set.
    EXPECT_EQ(read->m_RTPCBitArrayMax32, 1u << RTPC_Volume);
    ASSERT_EQ(read->NumAssocs(), 3u);
    EXPECT_EQ(read->FindAssoc(kChild1)->m_pChild, child1);
    EXPECT_NE(read->FindAssoc(kChild1)->m_fadeCurve, nullptr);
    EXPECT_EQ(read->FindAssoc(kChild2)->m_fadeCurve, nullptr);
    // Not made yet: resolved once it joins the container.
    EXPECT_EQ(read->FindAssoc(kChild3)->m_pChild, nullptr);
    // AddChild() takes an id, so the node has to exist before the call. Joining the container is
    // what fills in the pointer of the waiting association.
    CSeParameterNodeBase* child3 = MakeNode(kChild3);
    ASSERT_EQ(container->AddChild(kChild3), SE_Success);
    EXPECT_EQ(read->FindAssoc(kChild3)->m_pChild, child3);
    // The payload listed kChild2 first; index 0 holds kChild1 because the map is sorted by id.
    EXPECT_EQ(container->m_mapChildId[0]->ID(), kChild1);

    // The layer's volume curve adds to the child's volume.
    g_pRTPCMgr->SetRTPCInternal(kVolumeParam, 6.0f, nullptr, kNow);
    float volume = 0.0f;
    Mutes(child1, mA, &volume);
    EXPECT_FLOAT_EQ(volume, 6.0f);
}

// Every layer a child belongs to adds its curves' values for the selected
// parameters only, each game parameter read for the object asked about (its
// global value when the object has none); a child in no layer gets nothing.
TEST_F(CSeLayerCntrTest, EveryLayerOfAChildAddsItsCurvesForTheSelectedParameters)
{
    CSeParameterNodeBase* child1 = MakeNode(kChild1);
    CSeParameterNodeBase* child2 = MakeNode(kChild2);
    CSeParameterNodeBase* child3 = MakeNode(kChild3);
    const std::vector<Point> identity = {{0.0f, 0.0f}, {100.0f, 100.0f}};
    LayerRecord first;
    // With no cross-fade parameter and no fade curves below, these layers record no mute entries,
    // which the loop checks through the map's length.
    first.crossfade = 0;
    // The pitch curve rises 1000 over 10, so the value 3 set below gives 300.
    first.curves = {{kVolumeParam, RTPC_Volume, identity}, {kPitchParam, RTPC_Pitch, {{0.0f, 0.0f}, {10.0f, 1000.0f}}}};
    first.assocs = {{kChild1, {}}, {kChild2, {}}};
    LayerRecord second;
    second.id = kLayer2;
    second.crossfade = 0;
    second.curves = {{kVolumeParam2, RTPC_Volume, identity}, {kFilterParam, RTPC_LPF, identity}};
    second.assocs = {{kChild1, {}}};
    // All three nodes are children of the container, but kChild3 has no association. Being a child
    // alone does not bring in a layer's curves.
    Make(kContainer, {kChild1, kChild2, kChild3}, {first, second});
    ASSERT_EQ(mResult, SE_Success);
    CSeRegisteredObj* other = g_pRegistryMgr->RegisterObject(6);
    g_pRTPCMgr->SetRTPCInternal(kVolumeParam, 6.0f, nullptr, kNow);
    // Set for mA alone. For mA the volume is 6 from the first layer plus 2 from the second, 8 in
    // all; the other object finds neither an own nor a global value here and gets 0 from the
    // second layer, so 6.
    g_pRTPCMgr->SetRTPCInternal(kVolumeParam2, 2.0f, mA, kNow);
    g_pRTPCMgr->SetRTPCInternal(kPitchParam, 3.0f, nullptr, kNow);
    g_pRTPCMgr->SetRTPCInternal(kFilterParam, 20.0f, nullptr, kNow);

    const uint32_t all = SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF;
    // Each row gives the child, the object asked about, the selected parameters and the expected
    // sums. A parameter that is not selected must stay at the zero it started with, even though a
    // curve drives it.
    const struct {
        const char* name;
        CSeParameterNodeBase* child;
        CSeRegisteredObj* obj;
        uint32_t select;
        float volume;
        float pitch;
        float lpf;
    } cases[] = {
        {"both layers, the object's own volume", child1, mA, all, 8.0f, 300.0f, 20.0f},
        {"both layers, an object without a value", child1, other, all, 6.0f, 300.0f, 20.0f},
        {"volume only", child1, mA, SE_PARAM_SELECT_VOLUME, 8.0f, 0.0f, 0.0f},
        {"pitch and filter only", child1, mA, SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF, 0.0f, 300.0f, 20.0f},
        {"the first layer only", child2, mA, all, 6.0f, 300.0f, 0.0f},
        {"no layer", child3, mA, all, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeSoundParams params{};
        SeMutedMap map;
        SePBIModValues ranges{};
        ASSERT_EQ(c.child->GetAudioParameters(params, c.select, map, c.obj, false, ranges, true), SE_Success);
        EXPECT_EQ(map.Length(), 0u);
        map.Term();
        EXPECT_FLOAT_EQ(params.Volume, c.volume);
        EXPECT_FLOAT_EQ(params.Pitch, c.pitch);
        EXPECT_FLOAT_EQ(params.LPF, c.lpf);
    }
}

// A cut body fails wherever it is cut.
TEST_F(CSeLayerCntrTest, TruncatedPayloadIsRefused)
{
    MakeNode(kChild1);
    LayerRecord layer;
    layer.curves = {{kVolumeParam, RTPC_Volume, {{0.0f, 0.0f}, {10.0f, 10.0f}}}};
    layer.assocs = {{kChild1, kFadeIn}};
    const std::vector<uint8_t> whole = ContainerBytes(kContainer + 1, {}, {layer});
    // Layers enter this index while a payload is being read. The count must return to this value
    // after each failed read, or a half-read layer has been left behind.
    const uint32_t before = g_pIndex->m_idxLayers.Count();
    // The layer record is 85 bytes: 6 of header, 39 for the curve, 8 for the cross-fade id and
    // association count, 32 for the association. The 59 cuts leave between 26 and 84 of them, so
    // each falls inside the layer, from its first curve point to its last field.
    for (size_t cut = whole.size() - 1; cut > whole.size() - 60; --cut) {
        CSeLayerCntr* container = CSeLayerCntr::Create(kContainer + 1);
        ASSERT_NE(container, nullptr);
        EXPECT_NE(container->SetInitialValues(whole.data(), static_cast<uint32_t>(cut)), SE_Success) << cut;
        // These containers bypass Make() and are not in mObjects, so the loop releases them
        // itself. That has to come before the count is taken and before the next turn creates the
        // same id again.
        container->Release();
        EXPECT_EQ(g_pIndex->m_idxLayers.Count(), before);
    }
}

// A child of another parent cannot be associated; a child leaving the
// container leaves every layer.
TEST_F(CSeLayerCntrTest, AssociationsFollowTheContainersChildren)
{
    CSeParameterNodeBase* child1 = MakeNode(kChild1);
    MakeNode(kChild3);
    LayerRecord first;
    first.assocs = {{kChild1, kFadeIn}};
    LayerRecord second = first;
    second.id = kLayer2;
    CSeLayerCntr* container = Make(kContainer, {kChild1}, {first, second});
    ASSERT_EQ(mResult, SE_Success);
    // Gives kChild3 a parent, which is what makes the association below fail. An id with no node
    // behind it would be accepted and left unresolved.
    Make(kOtherContainer, {kChild3}, {});
    ASSERT_EQ(mResult, SE_Success);
    CSeLayer* layer = container->m_layers[0];
    EXPECT_EQ(layer->SetChildAssoc(kChild3, nullptr, 0), SE_Fail);
    EXPECT_EQ(layer->FindAssoc(kChild3), nullptr);
    // A count of 1 without points is refused, but only after the curve from the payload has been
    // dropped: the association itself stays and its m_fadeCurve is null.
    EXPECT_EQ(layer->SetChildAssoc(kChild1, nullptr, 1), SE_InvalidParameter);
    EXPECT_EQ(layer->FindAssoc(kChild1)->m_fadeCurve, nullptr);

    // The node keeps its own list of the layers it belongs to, so an association exists on both
    // sides. Removal has to clear both, or the child would go on asking a layer that no longer
    // knows it.
    auto* node = static_cast<CSeParameterNode*>(child1);
    ASSERT_NE(node->m_pAssociatedLayers, nullptr);
    EXPECT_EQ(node->m_pAssociatedLayers->Length(), 2u);
    container->RemoveChild(child1);
    EXPECT_EQ(container->m_layers[0]->FindAssoc(kChild1), nullptr);
    EXPECT_EQ(container->m_layers[1]->FindAssoc(kChild1), nullptr);
    // The list stays allocated and is merely emptied, so the pointer can still be followed here.
    EXPECT_EQ(node->m_pAssociatedLayers->Length(), 0u);
    EXPECT_EQ(layer->UnsetChildAssoc(kChild1), SE_InvalidInstanceID);
}

// A bank layer with an association to another container's child fails.
TEST_F(CSeLayerCntrTest, PayloadAssociationWithAnotherParentsChildFails)
{
    MakeNode(kChild3);
    // The other container must claim the child first; the failure depends on the node already
    // having a different parent when the layer is read.
    Make(kOtherContainer, {kChild3}, {});
    ASSERT_EQ(mResult, SE_Success);
    LayerRecord layer;
    layer.assocs = {{kChild3, kFadeIn}};
    CSeLayerCntr* container = Make(kContainer, {}, {layer});
    EXPECT_EQ(mResult, SE_Fail);
    // The layer that failed is not kept, so the container holds no partly resolved layer.
    EXPECT_EQ(container->m_layers.Length(), 0u);
}

// Children play in id order; the first failure ends the play.
TEST_F(CSeLayerCntrTest, PlayStopsAtTheFirstChildThatFails)
{
    MakeNode(kChild1);
    // Built by hand because it is a special node type. AddToIndex() lets the container find it by
    // id while reading its children, and mObjects takes care of its release.
    auto* failing = SeNew<FailingNode>(g_DefaultPoolId, kChild2, SeRecordingNode::kCategorySound);
    failing->AddToIndex();
    mObjects.push_back(failing);
    MakeNode(kChild3);
    // Listed in reverse, so the play order seen below comes from the sorted map and not from the
    // payload.
    CSeLayerCntr* container = Make(kContainer, {kChild3, kChild2, kChild1}, {});
    ASSERT_EQ(mResult, SE_Success);
    SeCallTrace::Clear();
    SePBIParams params{};
    params.pGameObj = mA;
    EXPECT_EQ(container->Play(params), SE_Fail);
    std::vector<std::string> plays;
    for (const std::string& line : Trace()) {
        // Ten characters from "node=" on are exactly "node=0x911": five for the label and five for
        // the id.
        if (line.find(" play ") != std::string::npos)
            plays.push_back(line.substr(line.find("node="), 10));
    }
    // kChild2 is absent because its Play() records nothing, kChild3 because the container never
    // got to it.
    EXPECT_EQ(plays, (std::vector<std::string>{"node=0x911"}));
}

// Levels of the cross-fade curve: silence below the first point, full past
// the last; results outside the curve table's range are held at its ends.
TEST_F(CSeLayerCntrTest, CrossfadeCurveLevels)
{
    const SeRTPCGraphPoint points[] = {{0.0f, -96.3f, SeCurveInterpolation_Linear},
                                       {100.0f, 0.0f, SeCurveInterpolation_Linear}};
    const SeRTPCGraphPoint wild[] = {{0.0f, -500.0f, SeCurveInterpolation_Linear},
                                     {100.0f, 500.0f, SeCurveInterpolation_Linear}};
    // Points exactly on the limits of the conversion table. The wild curve must give the same
    // results as this one.
    const SeRTPCGraphPoint ends[] = {{0.0f, CSeInterpolation::kMinDecibel, SeCurveInterpolation_Linear},
                                     {100.0f, CSeInterpolation::kMaxDecibel, SeCurveInterpolation_Linear}};
    CSeConversionTable<float> curve;
    CSeConversionTable<float> wildCurve;
    CSeConversionTable<float> endsCurve;
    ASSERT_EQ(curve.Set(points, 2, SeCurveScaling_dB_96_3_NoCheck), SE_Success);
    ASSERT_EQ(wildCurve.Set(wild, 2, SeCurveScaling_dB_96_3_NoCheck), SE_Success);
    ASSERT_EQ(endsCurve.Set(ends, 2, SeCurveScaling_dB_96_3_NoCheck), SE_Success);
    const struct {
        float value;
        float ratio;
    } cases[] = {{-20.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 1.0f}, {400.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // -96.3 dB as a plain ratio is about 0.000015, well above this tolerance. The lowest level
        // therefore has to come out as real silence, not as a very small gain.
        EXPECT_NEAR(CSeLayer::MuteRatio(curve, c.value), c.ratio, 1e-6f);
    }
    // Compared at the end points, where the curves yield -500 and 500 against the table's limits.
    // Both must end in the same entry, so the results are equal bit for bit.
    for (float value : {0.0f, 100.0f})
        EXPECT_EQ(CSeLayer::MuteRatio(wildCurve, value), CSeLayer::MuteRatio(endsCurve, value)) << value;
}

// A full level from the global value records nothing; from the object's own
// value it records 1; any other level is recorded under the layer.
TEST_F(CSeLayerCntrTest, CrossfadeLevelsAreRecordedUnderTheLayer)
{
    CSeParameterNodeBase* child1 = MakeNode(kChild1);
    LayerRecord layer;
    layer.assocs = {{kChild1, kFadeIn}};
    CSeLayerCntr* container = Make(kContainer, {kChild1}, {layer});
    ASSERT_EQ(mResult, SE_Success);
    // No value and no default set: the default 0 is silence.
    EXPECT_EQ(Mutes(child1, mA), "global=0.000000 ");
    // The steps build on each other: this global value stays set while the object's own value is
    // laid over it further down.
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 100.0f, nullptr, kNow);
    EXPECT_EQ(Mutes(child1, mA), "");
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 100.0f, mA, kNow);
    EXPECT_EQ(Mutes(child1, mA), "object=1.000000 ");
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 0.0f, mA, kNow);
    EXPECT_EQ(Mutes(child1, mA), "object=0.000000 ");
    // Without an object the global value counts, which is still 100. That is a full level, so
    // nothing is recorded although mA is silent.
    EXPECT_EQ(Mutes(child1, nullptr), "");
    (void)container;
}

// A cross-fade change reaches the instances of the playing associated
// children that have a curve.
TEST_F(CSeLayerCntrTest, CrossfadeChangesReachThePlayingChildren)
{
    CSeParameterNodeBase* child1 = MakeNode(kChild1);
    CSeParameterNodeBase* child2 = MakeNode(kChild2);
    MakeNode(kChild3);
    LayerRecord layer;
    // Only kChild1 meets both conditions: kChild2 plays but has no curve, kChild3 has a curve but
    // does not play.
    layer.assocs = {{kChild1, kFadeIn}, {kChild2, {}}, {kChild3, kFadeIn}};
    Make(kContainer, {kChild1, kChild2, kChild3}, {layer});
    ASSERT_EQ(mResult, SE_Success);
    // Raising the play count marks the child as playing without creating an instance. The test
    // lowers both counts again at its end.
    ASSERT_EQ(child1->IncrementPlayCountValue(), SE_Success);
    ASSERT_EQ(child2->IncrementPlayCountValue(), SE_Success);
    SeCallTrace::Clear();
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 30.0f, mA, kNow);
    // One line is expected, for kChild1 and limited to object 5, since the value was set for that
    // object. Here the trace prints the node id in decimal.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=2321 for-all-pbi obj=5"}));
    child1->DecrementPlayCountValue();
    child2->DecrementPlayCountValue();
}

// Every subscription of a layer goes with it, also those on parameters
// that have no bit, and the cross-fade registration.
TEST_F(CSeLayerCntrTest, ReleasingALayerLeavesNoSubscription)
{
    const uint32_t before = g_pRTPCMgr->NumSubscriptions();
    LayerRecord record;
    // Three curves on one game parameter: volume has a bit in the mask, 37 and 0x1FF lie beyond
    // its 32 bits. A release that went by the mask alone would leave two subscriptions behind.
    record.curves = {{kVolumeParam, RTPC_Volume, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
                     {kVolumeParam, kPathModeParam, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
                     {kVolumeParam, 0x1FF, {{0.0f, 0.0f}, {1.0f, 1.0f}}}};
    SeTestBytes b;
    record.Write(b);
    const std::vector<uint8_t> bytes = b.Take();
    CSeBodyReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint32_t id = 0;
    // The id is read ahead, since it is needed to create the layer. SetInitialValues() then
    // continues from the reader's position just after it.
    ASSERT_TRUE(reader.ReadU32(id));
    CSeLayer* layer = CSeLayer::Create(id);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->SetInitialValues(reader), SE_Success);
    EXPECT_EQ(layer->m_RTPCBitArrayMax32, 1u << RTPC_Volume);
    // Three curves and the registration for the cross-fade parameter.
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), before + 4);
    layer->Release();
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), before);
    // A change now reaches nobody.
    g_pRTPCMgr->SetRTPCInternal(kVolumeParam, 1.0f, nullptr, kNow);
    // If the registration were still there, this call would reach a layer that has been released.
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 1.0f, nullptr, kNow);
}

// Played through the rig: a bank layer container of two one-frame sounds
// cross-faded by its layer's game parameter: at 0 only the first is heard,
// at 100 only the second, half way both in part.
class CSeLayerCntrMixTest : public SeBankMixTest {};

TEST_F(CSeLayerCntrMixTest, TheCrossfadeParameterMovesFromTheFirstChildToTheSecond)
{
    constexpr uint32_t kBank = 840;
    constexpr uint8_t kHircLayer = 9;
    constexpr int16_t kLevel1 = 1000;
    constexpr int16_t kLevel2 = 3000;
    // The sounds last one frame, so three frames let a play come through and end before the next
    // value is tried.
    constexpr uint32_t kFramesPerPlay = 3;
    constexpr SeGameObjectID kObj = 5;
    // About 1 / sqrt(2), the gain a centred mono sound gets on each side. The levels 1000 and 3000
    // are therefore heard as 707 and 2121.
    constexpr float kCentreGain = 0.70710677f;
    LayerRecord layer;
    // The two curves mirror each other: the first child falls from full to silent while the second
    // rises, over the same range from 0 to 100.
    layer.assocs = {{kChild1, {{0.0f, 0.0f}, {100.0f, -96.3f}}}, {kChild2, kFadeIn}};
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
        {kHircSound, SeBankBuilder::Sound(kChild1, 1)},
        {kHircSound, SeBankBuilder::Sound(kChild2, 2)},
        {kHircLayer, ContainerBytes(kContainer, {kChild1, kChild2}, {layer})},
    };
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
        {1, SeMonoPCM16Media(std::vector<int16_t>(SE_LE_FRAMES, kLevel1), SE_CORE_SAMPLERATE)},
        {2, SeMonoPCM16Media(std::vector<int16_t>(SE_LE_FRAMES, kLevel2), SE_CORE_SAMPLERATE)},
    };
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->NodeCategory(), CSeLayerCntr::kCategoryLayerCntr);
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);

    std::vector<int16_t> heard;
    SePlayingID playingID = 0;
    for (float value : {0.0f, 50.0f, 100.0f}) {
        g_pRTPCMgr->SetRTPCInternal(kCrossfade, value, nullptr, kNow);
        SePBIParams params{};
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = ++playingID;
        ASSERT_EQ(container->Play(params), SE_Success);
        // The highest level of the frames counts, so it does not matter in which of them the sound
        // is heard.
        int16_t peak = 0;
        for (uint32_t f = 0; f < kFramesPerPlay; ++f)
            peak = std::max(peak, MixFrame());
        heard.push_back(peak);
    }
    const auto level = [](int16_t step) { return static_cast<int16_t>(std::lrint(step * kCentreGain)); };
    EXPECT_EQ(heard[0], level(kLevel1));
    EXPECT_EQ(heard[2], level(kLevel2));
    EXPECT_GT(heard[1], 0);
    // Half way, only bounds are checked: above silence and below 2828, the sum of both full
    // levels.
    EXPECT_LT(heard[1], level(kLevel1) + level(kLevel2));
    obj->Release();
    container->Release();
}

// The cross-fade parameter ramping 0 -> 100 over a second while both
// children sound: the mix moves from the first child's level to the
// second's, never louder than both together.
TEST_F(CSeLayerCntrMixTest, ARampOfTheCrossfadeParameterReachesThePlayingChildren)
{
    constexpr uint32_t kBank = 841;
    constexpr uint8_t kHircLayer = 9;
    constexpr int16_t kLevel1 = 1000;
    constexpr int16_t kLevel2 = 3000;
    constexpr SeTimeMs kRampMs = 1000;
    // Past the ramp: transitions count 4 ms an audio frame, 250 frames.
    constexpr uint32_t kRampFrames = 260;
    // Frames played at a steady 0 before the ramp starts. The last of them gives the level the
    // ramp is compared with.
    constexpr uint32_t kFramesBefore = 3;
    // Two seconds of each.
    constexpr uint32_t kSamples = 2 * SE_CORE_SAMPLERATE;
    constexpr SeGameObjectID kObj = 5;
    constexpr float kCentreGain = 0.70710677f;
    LayerRecord layer;
    layer.assocs = {{kChild1, {{0.0f, 0.0f}, {100.0f, -96.3f}}}, {kChild2, kFadeIn}};
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
        {kHircSound, SeBankBuilder::Sound(kChild1, 1)},
        {kHircSound, SeBankBuilder::Sound(kChild2, 2)},
        {kHircLayer, ContainerBytes(kContainer, {kChild1, kChild2}, {layer})},
    };
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
        {1, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevel1), SE_CORE_SAMPLERATE)},
        {2, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevel2), SE_CORE_SAMPLERATE)},
    };
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 0.0f, nullptr, kNow);
    SePBIParams params{};
    params.pInstigator = container;
    params.pGameObj = obj;
    params.userParams.PlayingID = 1;
    ASSERT_EQ(container->Play(params), SE_Success);
    int16_t before = 0;
    for (uint32_t f = 0; f < kFramesBefore; ++f)
        before = MixFrame();

    // The same parameter that was set at once above now moves over 1000 ms, so the instances
    // already playing have to follow it frame by frame.
    g_pRTPCMgr->SetRTPCInternal(kCrossfade, 100.0f, nullptr, TransParams{kRampMs, SeCurveInterpolation_Linear});
    std::vector<int16_t> ramp;
    for (uint32_t f = 0; f < kRampFrames; ++f)
        ramp.push_back(MixFrame());
    const auto level = [](int16_t step) { return static_cast<int16_t>(std::lrint(step * kCentreGain)); };
    EXPECT_EQ(before, level(kLevel1));
    EXPECT_EQ(ramp.back(), level(kLevel2));
    const int16_t loudest = *std::max_element(ramp.begin(), ramp.end());
    EXPECT_LE(loudest, level(kLevel1) + level(kLevel2));
    // Frame 130 of 260, about 520 ms in, so the parameter is near 52. Differing from both ends
    // shows a gradual move and not a jump at the start or the end.
    const int16_t middle = ramp[ramp.size() / 2];
    EXPECT_NE(middle, before);
    EXPECT_NE(middle, ramp.back());

    // The sounds are two seconds long and still run after the ramp, so they are stopped
    // explicitly.
    ActionParams stop{};
    stop.eType = ActionParamType_Stop;
    stop.pGameObj = obj;
    container->ExecuteAction(stop);
    // The instances end before their bank goes.
    for (uint32_t f = 0; f < kFramesBefore; ++f)
        MixFrame();
    EXPECT_EQ(MixFrame(), 0);
    // Pairs with GetObjAndAddref() and GetPtrAndAddRef() above; each took a reference that this
    // test has to give back.
    obj->Release();
    container->Release();
}

} // namespace

} // namespace CSeLayerCntrTest_cpp
