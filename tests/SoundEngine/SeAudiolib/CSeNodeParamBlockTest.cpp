/*
 * Checks how a node reads its base parameter block from bank bytes. Most tests describe a block
 * with SeNodeBlock, turn it into bytes and pass them through Read to SetNodeBaseParams, then
 * compare the result code, the bytes left over and what the node holds. Dump flattens the node's
 * fields into text lines, so one table row can state a whole expected node. TakingNode stands in
 * for the output bus and parent, and the shared call trace shows who was asked and in what order.
 * The feedback flag on the bank manager is global and has to match the block being read.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace CSeNodeParamBlockTest_cpp {

namespace {

// The expected dumps and traces spell these IDs out as text, such as "3d id=40" or "group=501", so
// a changed constant needs its strings changed too.
constexpr SeUniqueID kNode = 40;
constexpr SeUniqueID kBus = 41;
constexpr SeUniqueID kParent = 42;
constexpr SeUniqueID kStateObjA = 300;
constexpr SeUniqueID kStateObjB = 301;
constexpr SeUniqueID kGroupA = 500;
constexpr SeUniqueID kGroupB = 501;
// Written after a block as a sentinel: a read that stops exactly at the block's end leaves this
// one byte.
constexpr uint8_t kEnd = 0xEE;

// Copies the bit pattern rather than converting the value, because a property travels as a raw
// 32-bit word whether it holds a float or an integer.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A node that takes children by answering a scripted result, and logs it.
class TakingNode : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    SERESULT AddChild(SeUniqueID childID) override
    {
        // Recorded before the answer is given, so a refused request shows in the trace as well.
        SeCallTrace::Record("node=%u add-child=%u", ID(), childID);
        return m_eAnswer;
    }
    SERESULT m_eAnswer = SE_Success;
};

// Each argument goes to snprintf as a double, so the format may hold %g but no integer
// conversions; integers go through std::to_string. Spare arguments are ignored, and text beyond
// 127 characters is cut off.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// What the block left on the node, one line per part.
std::vector<std::string> Dump(const CSeParameterNode& node)
{
    std::vector<std::string> lines;
    std::string fx = "fx override=" + std::to_string(node.m_bIsFXOverrideParent);
    // The effect fields appear only when the node has an effect chunk, so a bare "fx override=0"
    // also states that none was made.
    if (const FXChunk* chunk = node.GetFXChunk())
        fx += " id=" + std::to_string(chunk->aFX[0].id) + " shareset=" + std::to_string(chunk->aFX[0].bShareSet) +
              " rendered=" + std::to_string(chunk->aFX[0].bRendered) +
              " bypass=" + std::to_string(chunk->bitsMainFXBypass);
    lines.push_back(fx);
    lines.push_back("priority override=" + std::to_string(node.m_bPriorityOverrideParent) +
                    " distance=" + std::to_string(node.m_bPriorityApplyDistFactor));
    std::string props = "props";
    for (uint32_t i = 0; i < node.m_props.Count(); ++i) {
        const SePropID id = node.m_props.IdAt(i);
        const SePropValue v = node.m_props.ValueAt(i);
        // A property value is a union, and the ID decides which side is read. An integer property
        // used in a new case must be added here, or its bits are printed as a float.
        const bool integer = id == SePropID_Loop || id == SePropID_DelayTime || id == SePropID_TransitionTime;
        props += " " + std::to_string(id) + "=" + (integer ? std::to_string(v.iValue) : Format("%g", v.fValue));
    }
    lines.push_back(props);
    std::string ranges = "ranges";
    for (uint32_t i = 0; i < node.m_ranges.Count(); ++i) {
        const auto& r = node.m_ranges.ValueAt(i);
        ranges += " " + std::to_string(node.m_ranges.IdAt(i)) + Format("=%g..%g", r.m_min.fValue, r.m_max.fValue);
    }
    lines.push_back(ranges);
    std::string pos = "positioning override=" + std::to_string(node.m_bPositioningInfoOverrideParent) +
                      " panner=" + std::to_string(node.m_bPositioningEnablePanner);
    // The pointer is null when the block made no 3D parameters; the line then ends after the
    // panner flag, as the empty and 2D cases expect.
    if (const CSeGen3DParamsEx* p3D = node.m_p3DParameters) {
        const Gen3DParams& p = p3D->m_Params;
        pos += " 3d id=" + std::to_string(p.m_ID) + " type=" + std::to_string(p.m_eType) +
               " attenuation=" + std::to_string(p.m_uAttenuationID) +
               " spatialized=" + std::to_string(p.m_bIsSpatialized) + " dynamic=" + std::to_string(p.m_bIsDynamic) +
               " mode=" + std::to_string(p.m_ePathMode) + " looping=" + std::to_string(p.m_bIsLooping) +
               " transition=" + std::to_string(p.m_TransitionTime) +
               " follow=" + std::to_string(p.m_bFollowOrientation) + " vertices=" + std::to_string(p.m_ulNumVertices);
        for (uint32_t i = 0; i < p.m_ulNumVertices; ++i) {
            const SePathVertex& v = p.m_pArrayVertex[i];
            pos += Format(" (%g %g %g", v.Vertex.X, v.Vertex.Y, v.Vertex.Z) + " " + std::to_string(v.Duration) + ")";
        }
        for (uint32_t i = 0; i < p.m_ulNumPlaylistItem; ++i) {
            const SePathListItem& item = p.m_pArrayPlaylist[i];
            // Subtracting the array's start turns the pointer into a vertex index that can be
            // compared: "list=1+2" is a list starting at vertex 1 and holding two vertices.
            pos += " list=" + std::to_string(item.pVertices - p.m_pArrayVertex) + "+" +
                   std::to_string(item.iNumVertices) + Format(" range=%g,%g", item.fRangeX, item.fRangeY);
        }
    }
    lines.push_back(pos);
    lines.push_back(
        "limits queue=" + std::to_string(node.m_eVirtualQueueBehavior) +
        " newest=" + std::to_string(node.m_bKillNewest) + " virtual=" + std::to_string(node.m_bUseVirtualBehavior) +
        " max=" + std::to_string(node.m_u16MaxNumInstance) + " global=" + std::to_string(node.m_bIsGlobalLimit) +
        " below=" + std::to_string(node.m_eBelowThresholdBehavior) +
        " max-override=" + std::to_string(node.m_bIsMaxNumInstOverrideParent) +
        " virtual-override=" + std::to_string(node.m_bIsVVoicesOptOverrideParent));
    // Follows the node's own chain, which runs opposite to the block's order: the full block names
    // group 500 and then 501, and the dump expects 501 first.
    for (const SeStateGroupChunk* chunk = node.m_states; chunk; chunk = chunk->m_pNextInNode) {
        std::string group =
            "group=" + std::to_string(chunk->m_ulStateGroup) + " sync=" + std::to_string(chunk->m_eStateSyncType);
        for (const auto& entry : chunk->m_mapStates)
            group += " " + std::to_string(entry.key) + "->" + std::to_string(entry.link.ulStateID);
        lines.push_back(group);
    }
    lines.push_back("rtpc mask=" + std::to_string(node.m_RTPCBitArrayMax32));
    return lines;
}

class CSeNodeParamBlockTest : public SeEngineTest {
protected:
    // The state objects and groups named by the full block are set up before any read. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        SeEngineTest::SetUp();
        mStateA = CSeState::Create(kStateObjA);
        mStateB = CSeState::Create(kStateObjB);
        mObjects.push_back(mStateA);
        mObjects.push_back(mStateB);
        ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroupA), SE_Success);
        ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroupB), SE_Success);
    }

    TakingNode* MakeTaker(SeUniqueID id, uint8_t category)
    {
        auto* node = SeNew<TakingNode>(g_DefaultPoolId, id, category);
        // Indexed under its ID, since the block names its bus and parent by ID alone.
        node->AddToIndex();
        mObjects.push_back(node);
        return node;
    }

    // Reads the block into a new node and gives what was left unread.
    static SERESULT Read(SeRecordingNode* node, const std::vector<uint8_t>& bytes, uint32_t& left, bool partial = false)
    {
        CSeBodyReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const SERESULT result = node->SetNodeBaseParams(reader, partial);
        // Set on failure too, so the caller can see where a rejected read stopped. The reader
        // works on the caller's bytes, which outlive this call even when passed as a temporary.
        left = reader.Remaining();
        return result;
    }

    // Every part filled: effects, bus, parent, properties and ranges, a
    // user-defined path with two lists, limits, two state groups, curves on a
    // masked parameter and one past the mask, and the feedback field.
    static SeNodeBlock Full()
    {
        SeNodeBlock b;
        b.fxOverride = true;
        b.bypassBits = 0x10;
        // Slot 0, effect 77, a share set, not rendered.
        b.effects = {{0, 77, true, false}};
        b.busID = kBus;
        b.parentID = kParent;
        b.priorityOverride = true;
        b.props = {{SePropID_Volume, Bits(-3.0f)}, {SePropID_Loop, 5}, {SePropID_Pitch, Bits(120.0f)}};
        b.ranges = {{SePropID_Volume, -2.0f, 2.0f}};
        b.positioning = SeNodeBlock::k3D;
        b.type3D = Se3DUserDef;
        b.attenuationID = 9;
        b.spatialized = true;
        b.pathMode = SeContinuousRandom;
        b.pathLooping = true;
        b.pathTransitionMs = 250;
        // The last vertex of each list lasts the path's transition time.
        b.vertices = {{1, 2, 3, 100}, {4, 5, 6, 200}, {7, 8, 9, 300}};
        // Each entry gives first vertex, vertex count and two ranges. List 0 covers vertices 0 and
        // 1, list 1 covers 1 and 2, so vertices 1 and 2 each end a list. Their durations of 200
        // and 300 therefore become 250, while vertex 0 keeps 100.
        b.playlist = {{0, 2, 1.5f, 2.5f}, {1, 2, 0.5f, 0.25f}};
        b.queueBehavior = SeVirtualQueueBehavior_Resume;
        b.killNewest = true;
        b.useVirtual = true;
        b.maxInstances = 4;
        b.globalLimit = false;
        b.belowThreshold = SeBelowThresholdBehavior_SetAsVirtualVoice;
        b.maxOverride = true;
        b.virtualOverride = true;
        // Group B has no states, yet the node is expected to keep it, as a group line without
        // entries.
        b.stateGroups = {{kGroupA, 3, {{1, kStateObjA}, {2, kStateObjB}}}, {kGroupB, 0, {}}};
        // Parameter 0 sets bit 0 of the mask. Parameter 0x1228 lies far beyond its 32 bits, so the
        // expected mask is 1 although both curves are read.
        b.curves = {{60, 0, 1, 2, {{0, -10}, {100, 0}}}, {61, 0x1228, 2, 0, {{0, 0}, {1, 1}}}};
        b.feedback = true;
        b.feedbackBus = 1234;
        return b;
    }

    CSeState* mStateA = nullptr;
    CSeState* mStateB = nullptr;
};

TEST_F(CSeNodeParamBlockTest, EachLayoutReadsToItsLastByteAndLeavesItsFieldsOnTheNode)
{
    const std::string kNoFx = "fx override=0";
    const std::string kPrio = "priority override=0 distance=0";
    const std::string kLimitsDefault =
        "limits queue=0 newest=0 virtual=0 max=0 global=0 below=0 max-override=0 virtual-override=0";
    struct Case {
        const char* name;
        SeNodeBlock block;
        // Must agree with the block's own feedback setting: if the reader expected a field the
        // block lacks, or the reverse, the count of unread bytes would be off.
        bool feedbackInBank;
        std::vector<std::string> dump;
    };
    SeNodeBlock twoD;
    twoD.positioning = SeNodeBlock::k2D;
    twoD.panner = true;
    // The delay is stored as the two's complement word of -7 and must come back signed, as
    // "13=-7".
    twoD.props = {{SePropID_DelayTime, static_cast<uint32_t>(-7)}, {SePropID_LPF, Bits(25.0f)}};
    SeNodeBlock gameDefined;
    gameDefined.positioning = SeNodeBlock::k3D;
    gameDefined.type3D = Se3DGameDef;
    gameDefined.attenuationID = 12;
    gameDefined.dynamic = false;
    gameDefined.priorityDistFactor = true;
    // Vertices without lists: no path is kept.
    SeNodeBlock noLists;
    noLists.positioning = SeNodeBlock::k3D;
    noLists.type3D = Se3DUserDef;
    // The vertex is still in the bytes and has to be read past; otherwise more than the sentinel
    // would be left, even though the node ends up with vertices=0.
    noLists.vertices = {{1, 1, 1, 10}};
    SeNodeBlock rendered;
    rendered.bypassBits = 0x1;
    // A rendered effect keeps its flag but not its ID: the block says 88 and the dump expects
    // id=0.
    rendered.effects = {{0, 88, false, true}};
    // Properties are expected in block order, not sorted by ID: the full block gives "0=-3 6=5
    // 2=120".
    const std::vector<Case> cases = {
        {"empty",
         SeNodeBlock{},
         false,
         {kNoFx, kPrio, "props", "ranges", "positioning override=0 panner=0", kLimitsDefault, "rtpc mask=0"}},
        {"2D",
         twoD,
         false,
         {kNoFx, kPrio, "props 13=-7 3=25", "ranges", "positioning override=1 panner=1", kLimitsDefault,
          "rtpc mask=0"}},
        {"game-defined 3D",
         gameDefined,
         false,
         {kNoFx, "priority override=0 distance=1", "props", "ranges",
          "positioning override=1 panner=0 3d id=40 type=3 attenuation=12 spatialized=0 dynamic=0 mode=0 looping=0 "
          "transition=0 follow=1 vertices=0",
          kLimitsDefault, "rtpc mask=0"}},
        {"user-defined, no lists",
         noLists,
         false,
         {kNoFx, kPrio, "props", "ranges",
          "positioning override=1 panner=0 3d id=40 type=2 attenuation=0 spatialized=0 dynamic=1 mode=0 looping=0 "
          "transition=0 follow=0 vertices=0",
          kLimitsDefault, "rtpc mask=0"}},
        {"rendered effect",
         rendered,
         false,
         {"fx override=0 id=0 shareset=0 rendered=1 bypass=1", kPrio, "props", "ranges",
          "positioning override=0 panner=0", kLimitsDefault, "rtpc mask=0"}},
        {"everything",
         Full(),
         true,
         {"fx override=1 id=77 shareset=1 rendered=0 bypass=16", "priority override=1 distance=0",
          "props 0=-3 6=5 2=120", "ranges 0=-2..2",
          "positioning override=1 panner=0 3d id=40 type=2 attenuation=9 spatialized=1 dynamic=1 mode=3 looping=1 "
          "transition=250 follow=0 vertices=3 (1 2 3 100) (4 5 6 250) (7 8 9 250) list=0+2 range=1.5,2.5 list=1+2 "
          "range=0.5,0.25",
          "limits queue=2 newest=1 virtual=1 max=4 global=0 below=2 max-override=1 virtual-override=1",
          "group=501 sync=0", "group=500 sync=3 1->300 2->301", "rtpc mask=1"}},
    };
    // The full block names both nodes. Without the bus its read would fail, and without the parent
    // that link would go untested.
    MakeTaker(kBus, CSeParameterNodeBase::kCategoryBus);
    MakeTaker(kParent, 1);
    for (const Case& c : cases) {
        g_pBankManager->m_bFeedbackInBank = c.feedbackInBank;
        std::vector<uint8_t> bytes = c.block.Bytes();
        bytes.push_back(kEnd);
        SeRecordingNode* node = MakeNode(kNode);
        SeCallTrace::Clear();
        uint32_t left = 0;
        EXPECT_EQ(Read(node, bytes, left), SE_Success) << c.name;
        EXPECT_EQ(left, 1u) << c.name << ": the block ends at its last byte";
        EXPECT_EQ(Dump(*node), c.dump) << c.name;
        // MakeNode has put the node in mObjects. Taking it out before the release keeps the
        // fixture from releasing it again, and the next case can reuse ID 40.
        mObjects.pop_back();
        node->Release();
    }
    // The flag outlives the loop, so it is put back. The loop uses EXPECT, so a failed case still
    // gets here.
    g_pBankManager->m_bFeedbackInBank = false;
}

TEST_F(CSeNodeParamBlockTest, OutputBusAndParentAreAskedToTakeTheNode)
{
    SeNodeBlock block;
    block.busID = kBus;
    block.parentID = kParent;
    TakingNode* bus = MakeTaker(kBus, CSeParameterNodeBase::kCategoryBus);
    TakingNode* parent = MakeTaker(kParent, 1);
    struct Case {
        const char* name;
        bool busThere;
        SERESULT busAnswer;
        bool parentThere;
        SERESULT parentAnswer;
        SERESULT result;
        std::vector<std::string> trace;
    };
    // The bus is asked before the parent. A missing or refusing bus ends the read before the
    // parent is asked, and a refusal's own code becomes the result. A missing parent is not an
    // error.
    const std::vector<Case> cases = {
        {"both take it",
         true,
         SE_Success,
         true,
         SE_Success,
         SE_Success,
         {"@0 node=41 add-child=40", "@0 node=42 add-child=40"}},
        {"missing bus fails", false, SE_Success, true, SE_Success, SE_Fail, {}},
        {"missing parent is left for later",
         true,
         SE_Success,
         false,
         SE_Success,
         SE_Success,
         {"@0 node=41 add-child=40"}},
        {"bus refuses", true, SE_NotCompatible, true, SE_Success, SE_NotCompatible, {"@0 node=41 add-child=40"}},
        {"parent refuses",
         true,
         SE_Success,
         true,
         SE_ChildAlreadyHasAParent,
         SE_ChildAlreadyHasAParent,
         {"@0 node=41 add-child=40", "@0 node=42 add-child=40"}},
    };
    for (const Case& c : cases) {
        SeNodeBlock b = block;
        // Adding 100 gives 141 for the bus, and 142 for the parent below, IDs no node in this test
        // carries.
        b.busID = c.busThere ? kBus : kBus + 100;
        b.parentID = c.parentThere ? kParent : kParent + 100;
        bus->m_eAnswer = c.busAnswer;
        parent->m_eAnswer = c.parentAnswer;
        SeRecordingNode* node = SeRecordingNode::Create(kNode);
        // Cleared after the node is created, so the trace holds just the requests made by the
        // read.
        SeCallTrace::Clear();
        uint32_t left = 0;
        EXPECT_EQ(Read(node, b.Bytes(), left), c.result) << c.name;
        EXPECT_EQ(Trace(), c.trace) << c.name;
        node->Release();
    }
}

TEST_F(CSeNodeParamBlockTest, EveryCutOfTheBlockFailsCleanly)
{
    MakeTaker(kBus, CSeParameterNodeBase::kCategoryBus);
    MakeTaker(kParent, 1);
    // Makes the feedback field part of what is read. With the flag off, a cut inside that last
    // field would go unnoticed and the read would succeed.
    g_pBankManager->m_bFeedbackInBank = true;
    const std::vector<uint8_t> bytes = Full().Bytes();
    // Runs from an empty body to one byte short of the whole. The full length is left out because
    // it succeeds.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> shortBody(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
        // A fresh node for each cut, so nothing a shorter cut left behind can affect the next.
        // Releasing it also exercises the teardown of a partly filled node.
        SeRecordingNode* node = SeRecordingNode::Create(kNode);
        uint32_t left = 0;
        EXPECT_EQ(Read(node, shortBody, left), SE_Fail) << "cut at " << cut;
        node->Release();
    }
    g_pBankManager->m_bFeedbackInBank = false;
}

TEST_F(CSeNodeParamBlockTest, CountsLargerThanTheBodyFailBeforeAnythingIsMade)
{
    // Each count is the last field written; the body ends right after it.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    SeTestBytes effects;
    // Claims 200 effects. One more header byte follows the count, and then the body ends where the
    // first effect would begin.
    effects.U8(0).U8(200).U8(0);
    SeTestBytes props;
    props.U8(0).U8(0).U32(0).U32(0).U8(0).U8(0).U8(255);
    SeTestBytes head;
    // Common start of the two path cases: no effects, bus, parent, properties or ranges, then a 3D
    // user-defined position. The path fields are added to each copy.
    head.U8(0).U8(0).U32(0).U32(0).U8(0).U8(0).U8(0).U8(0).U8(1).U8(1).U32(Se3DUserDef).U32(0).U8(0);
    SeTestBytes vertices = head;
    // Multiplied by 16 in 32 bits, 0x10000001 wraps round to 16, so a size check done by
    // multiplication could mistake this count for a single vertex.
    vertices.U32(0).U8(0).U32(0).U8(0).U32(0x10000001);
    SeTestBytes playlist = head;
    // No vertices, then a list count that wraps to 0 when multiplied by 8 in 32 bits.
    playlist.U32(0).U8(0).U32(0).U8(0).U32(0).U32(0x20000000);
    SeTestBytes adv;
    // Common start of the remaining cases: everything up to and including the limits, all zero and
    // without positioning. The state group count comes next.
    adv.U8(0).U8(0).U32(0).U32(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    adv.U8(0).U8(0).U8(0).U16(0).U8(0).U8(0).U8(0).U8(0);
    SeTestBytes groups = adv;
    groups.U32(UINT32_MAX);
    SeTestBytes states = adv;
    // One group, ID 500 with sync type 0, that claims 65535 states.
    states.U32(1).U32(500).U8(0).U16(UINT16_MAX);
    SeTestBytes curves = adv;
    curves.U32(0).U16(UINT16_MAX);
    SeTestBytes points = adv;
    // No state groups and one curve, on game parameter 60 and node parameter 0, that claims 65535
    // points.
    points.U32(0).U16(1).U32(60).U32(0).U32(1).U8(0).U16(UINT16_MAX);
    const std::vector<Case> cases = {
        {"effects", effects.Take()},     {"properties", props.Take()},    {"vertices", vertices.Take()},
        {"play lists", playlist.Take()}, {"state groups", groups.Take()}, {"states", states.Take()},
        {"curves", curves.Take()},       {"points", points.Take()},
    };
    for (const Case& c : cases) {
        SeRecordingNode* node = SeRecordingNode::Create(kNode);
        // Measured after the node exists, so its own memory is not counted against the read.
        const uint32_t usedBefore = Used();
        uint32_t left = 0;
        EXPECT_EQ(Read(node, c.bytes, left), SE_Fail) << c.name;
        // Holds in the "states" case too, where a group's header was read: the group is not
        // attached before its states are known to fit. Likewise, the "points" case must not leave
        // the curve's bit in the mask.
        EXPECT_EQ(node->m_states, nullptr) << c.name;
        EXPECT_EQ(node->m_RTPCBitArrayMax32, 0u) << c.name;
        // The 256 bytes leave room for small allocations made before the bad count is met, but not
        // for arrays of the claimed sizes.
        EXPECT_LE(Used(), usedBefore + 256) << c.name << ": nothing sized by the count";
        node->Release();
    }
}

TEST_F(CSeNodeParamBlockTest, AnEffectOutsideTheOneSlotFailsTheLoadAndChangesNothing)
{
    SeNodeBlock b;
    b.bypassBits = 0x1;
    // Slot 0 is valid; slots 3 and 2 do not exist. The read reports the error, yet effect 77 stays
    // in slot 0 and the bypass bits are still applied.
    b.effects = {{0, 77, false, false}, {3, 99, false, true}, {2, 55, false, false}};
    SeRecordingNode* node = MakeNode(kNode);
    uint32_t left = 0;
    EXPECT_EQ(Read(node, b.Bytes(), left), SE_InvalidParameter);
    ASSERT_NE(node->GetFXChunk(), nullptr);
    EXPECT_EQ(node->GetFXChunk()->aFX[0].id, 77u);
    EXPECT_FALSE(node->GetFXChunk()->aFX[0].bRendered) << "slot 3's rendered flag went nowhere";
    EXPECT_EQ(node->GetFXChunk()->bitsMainFXBypass, 1) << "the bypass bits are applied on the way out";
}

TEST_F(CSeNodeParamBlockTest, APartialLoadReadsTheEffectsOnly)
{
    SeNodeBlock b = Full();
    b.effects = {{0, 77, false, true}};
    // No bus or parent is made here. A full load would fail on the missing bus, so success also
    // shows that the partial load stops before it.
    SeRecordingNode* node = MakeNode(kNode);
    uint32_t left = 0;
    const std::vector<uint8_t> bytes = b.Bytes();
    EXPECT_EQ(Read(node, bytes, left, true), SE_Success);
    // Three header bytes (override, count and bypass bits), then seven for the one effect: slot,
    // four-byte ID, share set and rendered flags.
    constexpr uint32_t kEffectsSize = 3 + 7;
    EXPECT_EQ(left, bytes.size() - kEffectsSize);
    // The block sets the override, but a partial load reads past that byte without applying it.
    EXPECT_FALSE(node->m_bIsFXOverrideParent);
    ASSERT_NE(node->GetFXChunk(), nullptr);
    EXPECT_TRUE(node->GetFXChunk()->aFX[0].bRendered);
    EXPECT_EQ(node->GetFXChunk()->bitsMainFXBypass, 0) << "bypass bits are left as they were";
    EXPECT_EQ(node->m_props.Count(), 0u);
}

TEST_F(CSeNodeParamBlockTest, CurvesSubscribeEvenPastTheMaskAndLeaveWithTheNode)
{
    SeNodeBlock b;
    // Both curves run from (0, 0) to (100, 100), so the values 10 and 20 set below should reach
    // the node unchanged.
    b.curves = {{60, RTPC_Volume, 1, 0, {{0, 0}, {100, 100}}}, {61, 40, 2, 0, {{0, 0}, {100, 100}}}};
    SeRecordingNode* node = SeRecordingNode::Create(kNode);
    uint32_t left = 0;
    ASSERT_EQ(Read(node, b.Bytes(), left), SE_Success);
    // RTPC_Volume is 0, so the mask is 1. Parameter 40 has no place in a 32-bit mask, and the
    // notification below shows that it is subscribed all the same.
    EXPECT_EQ(node->m_RTPCBitArrayMax32, 1u << RTPC_Volume) << "parameter 40 sets no bit";
    ASSERT_TRUE(node->IncrementActivityCount(0));
    SeCallTrace::Clear();
    g_pRTPCMgr->SetRTPCInternal(60, 10.0f, nullptr, TransParams{0, SeCurveInterpolation_Linear});
    g_pRTPCMgr->SetRTPCInternal(61, 20.0f, nullptr, TransParams{0, SeCurveInterpolation_Linear});
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"@0 node=40 rtpc param=0 id=60 value=10 obj=4294967295 except=none",
                                        "@0 node=40 rtpc param=40 id=61 value=20 obj=4294967295 except=none"}));
    // Gives back the activity count raised above before the node is released.
    node->DecrementActivityCount(0);
    node->Release();
    SeCallTrace::Clear();
    // Uses the parameter that has no mask bit, because a cleanup guided by the mask would miss its
    // subscription. The value differs from the earlier 20, so an unchanged value cannot explain
    // the silence.
    g_pRTPCMgr->SetRTPCInternal(61, 30.0f, nullptr, TransParams{0, SeCurveInterpolation_Linear});
    EXPECT_TRUE(Trace().empty());
}

} // namespace

} // namespace CSeNodeParamBlockTest_cpp
