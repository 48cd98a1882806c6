// The music switch container: its payload (group, default, continue
// playback, a table in which a later pair of the same switch wins, counts
// checked against the item), how a value finds its music, which children
// it accepts, seeks refused, and preparation of the children of the
// prepared values only, rolled back on failure.
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

namespace CSeMusicSwitchCntrTest_cpp {

namespace {

constexpr SeUniqueID kSwitch = 0xE00;
constexpr SeUniqueID kGroup = 77;
// The three child ids are consecutive because Prepared() turns a node id into a digit by its
// distance from kChild1.
constexpr SeUniqueID kChild1 = 0xE11;
constexpr SeUniqueID kChild2 = 0xE12;
constexpr SeUniqueID kChild3 = 0xE13;
constexpr SeUniqueID kMissing = 0xEFF;

// The defaults describe a valid item with an empty table, so a test sets only the fields it is
// about.
struct Payload {
    uint32_t groupType = SeGroupType_Switch;
    uint32_t group = kGroup;
    uint32_t defaultSwitch = 0;
    uint8_t continuePlayback = 1;
    std::vector<SeMusicSwitchAssoc> pairs;
    // Pairs announced; the real count when UINT32_MAX.
    uint32_t count = UINT32_MAX;

    std::vector<uint8_t> Bytes() const
    {
        romwriter::SoundMusicSwitch record;
        record.id = kSwitch;
        record.node = SeMusicNodePart{}.Record();
        record.groupType = groupType;
        record.groupID = group;
        record.defaultValue = defaultSwitch;
        record.continuePlayback = continuePlayback != 0;
        for (const SeMusicSwitchAssoc& pair : pairs)
            record.pairs.push_back({pair.switchID, pair.nodeID});
        // The count is written apart from the pairs, which lets a test announce more pairs than
        // the item holds.
        record.count = count;
        return record.Bytes();
    }
};

class CSeMusicSwitchCntrTest : public SeEngineTest {
protected:
    // Reads the payload into a new container and checks the result against the expected one. The
    // container is returned after a refused read too, so that the caller can look at what the
    // failure left in it.
    CSeMusicSwitchCntr* Make(const Payload& payload, SERESULT expected = SE_Success)
    {
        CSeMusicSwitchCntr* container = CSeMusicSwitchCntr::Create(kSwitch);
        EXPECT_NE(container, nullptr);
        mObjects.insert(mObjects.begin(), container);
        const std::vector<uint8_t> bytes = payload.Bytes();
        EXPECT_EQ(container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), expected);
        return container;
    }

    static SeUniqueID NodeOf(const CSeMusicSwitchCntr* container, SeUniqueID value, SERESULT expected)
    {
        // Preset to a value no test expects: a lookup that fails must still write 0, and an output
        // left untouched would show up as 0xDEAD.
        SeUniqueID node = 0xDEAD;
        EXPECT_EQ(container->GetSwitchNode(value, node), expected);
        return node;
    }
};

TEST_F(CSeMusicSwitchCntrTest, PayloadAndSwitchLookup)
{
    Payload payload;
    // The group type takes 32 bits in the item; 0x101 must come out as SeGroupType_State.
    payload.groupType = 0x101;
    payload.defaultSwitch = 9;
    payload.continuePlayback = 0;
    // Switch 1 appears twice, so four pairs give three entries: 1 to kChild3, 2 to kChild2 and 9
    // to kChild2. Value 5 has no pair and goes through default 9 to kChild2.
    payload.pairs = {{1, kChild1}, {2, kChild2}, {1, kChild3}, {9, kChild2}};
    CSeMusicSwitchCntr* container = Make(payload);
    EXPECT_EQ(container->NodeCategory(), SeNodeCategory_MusicSwitchCntr);
    EXPECT_EQ(container->m_eGroupType, SeGroupType_State);
    EXPECT_EQ(container->m_ulGroupID, kGroup);
    EXPECT_FALSE(container->m_bIsContinuePlayback);
    // One entry per switch, in first-occurrence order, the later node kept.
    ASSERT_EQ(container->Assocs().Length(), 3u);
    EXPECT_EQ(container->Assocs()[0].nodeID, kChild3);
    EXPECT_EQ(NodeOf(container, 1, SE_Success), kChild3);
    EXPECT_EQ(NodeOf(container, 2, SE_Success), kChild2);
    // An unknown value takes the default's music.
    EXPECT_EQ(NodeOf(container, 5, SE_Success), kChild2);

    // Without the default's entry: silence.
    payload.defaultSwitch = 8;
    // Neither value 5 nor default 8 has a pair now, so the lookup fails and gives node 0.
    container = Make(payload);
    EXPECT_EQ(NodeOf(container, 5, SE_InvalidSwitchType), 0u);
}

TEST_F(CSeMusicSwitchCntrTest, NewContainerContinuesPlaybackAndRereadReplacesTheTable)
{
    CSeMusicSwitchCntr* container = CSeMusicSwitchCntr::Create(kSwitch);
    ASSERT_NE(container, nullptr);
    mObjects.insert(mObjects.begin(), container);
    // Checked before any payload is read, since the payload below would set the flag itself.
    EXPECT_TRUE(container->m_bIsContinuePlayback);
    Payload payload;
    payload.pairs = {{1, kChild1}, {2, kChild2}};
    std::vector<uint8_t> bytes = payload.Bytes();
    ASSERT_EQ(container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Success);
    payload.pairs = {{3, kChild3}};
    bytes = payload.Bytes();
    // The second read must drop the first table rather than add to it. Had the old pairs stayed,
    // value 1 would still find kChild1; default 0 has no pair either, so the lookup fails.
    ASSERT_EQ(container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Success);
    ASSERT_EQ(container->Assocs().Length(), 1u);
    EXPECT_EQ(NodeOf(container, 1, SE_InvalidSwitchType), 0u);
}

// A count of pairs beyond the item, or an item cut inside the group part,
// fails the item without reading past it.
TEST_F(CSeMusicSwitchCntrTest, CountsBeyondTheItemAreRefused)
{
    Payload payload;
    payload.pairs = {{1, kChild1}};
    // Two pairs announced, one present: the read fails and the table stays empty, without the pair
    // that was there.
    payload.count = 2;
    CSeMusicSwitchCntr* container = Make(payload, SE_Fail);
    EXPECT_EQ(container->Assocs().Length(), 0u);
    // At 8 bytes a pair this count needs 0x100000008 bytes, which wraps to 8 in 32 bits, exactly
    // the one pair present. A size check that multiplies in 32 bits would let it through.
    payload.count = 0x20000001;
    Make(payload, SE_Fail);

    // The true count again, so that only the cut below can make the read fail.
    payload.count = UINT32_MAX;
    std::vector<uint8_t> bytes = payload.Bytes();
    // Takes off the pair (8 bytes), the count (4), the continue playback flag (1) and half of the
    // default value (2), so the item ends in the middle of a field.
    bytes.resize(bytes.size() - 8 - 4 - 1 - 2);
    container = CSeMusicSwitchCntr::Create(kSwitch + 1);
    mObjects.insert(mObjects.begin(), container);
    EXPECT_EQ(container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Fail);
}

TEST_F(CSeMusicSwitchCntrTest, AcceptsMusicSegmentsAndMusicContainersOnly)
{
    CSeMusicSwitchCntr* container = Make(Payload{});
    struct Case {
        CSeParameterNodeBase* child;
        SERESULT expected;
    };
    CSeMusicTrack* track = CSeMusicTrack::Create(kChild1);
    mObjects.push_back(track);
    CSeMusicRanSeqCntr* playlist = CSeMusicRanSeqCntr::Create(kChild2);
    mObjects.push_back(playlist);
    CSeMusicSwitchCntr* nested = CSeMusicSwitchCntr::Create(kChild3);
    mObjects.push_back(nested);
    SeSegmentPayload segmentPayload;
    // Here kMissing is merely a free id; the segment does exist.
    segmentPayload.id = kMissing;
    CSeMusicSegment* segment = SeMakeSegment(segmentPayload);
    mObjects.push_back(segment);
    const Case cases[] = {
        {track, SE_NotCompatible}, {MakeNode(0xE20), SE_NotCompatible}, {playlist, SE_Success}, {nested, SE_Success},
        {segment, SE_Success},
    };
    for (const Case& c : cases)
        EXPECT_EQ(container->CanAddChild(c.child), c.expected) << std::hex << c.child->ID();
    // A nested music switch is accepted above, so this refusal is not about the type but about the
    // container being its own child, and it has its own result code.
    EXPECT_EQ(container->CanAddChild(container), SE_CannotAddItseflAsAChild);
}

TEST_F(CSeMusicSwitchCntrTest, SeekIsRefused)
{
    CSeMusicSwitchCntr* container = Make(Payload{});
    ActionParams seek{};
    seek.eType = ActionParamType_Seek;
    EXPECT_EQ(container->ExecuteAction(seek), SE_Fail);
}

class CSeMusicSwitchCntrPreparationTest : public CSeMusicSwitchCntrTest {
protected:
    void Configure(SeInitSettings& settings) override { settings.bEnableGameSyncPreparation = true; }

    void SetUp() override
    {
        CSeMusicSwitchCntrTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before nodes are made.
        if (HasFatalFailure())
            return;
        // No node is made for kMissing, which is what makes preparing a pair that names it fail.
        for (SeUniqueID id : {kChild1, kChild2, kChild3})
            MakeNode(id);
    }

    // The nodes the trace shows prepared (+) and unprepared (-), in order.
    static std::string Prepared()
    {
        std::string text;
        for (const std::string& line : Trace()) {
            unsigned node = 0;
            // The first number is skipped and not counted, so a result of 1 means the node id was
            // read; lines of another form are passed over.
            if (std::sscanf(line.c_str(), "@%*u node=%u", &node) != 1)
                continue;
            // The leading space keeps this from matching " unprepare ". Node 0xE12 gives "+2".
            if (line.find(" prepare ") != std::string::npos)
                text += "+" + std::to_string(node - kChild1 + 1);
            else if (line.find(" unprepare ") != std::string::npos)
                text += "-" + std::to_string(node - kChild1 + 1);
        }
        // Emptied on every call, so each result covers only what happened since the call before.
        SeCallTrace::Clear();
        return text;
    }

    // Despite its name it does not call PrepareData; it returns a container that has read its
    // table, with an empty trace.
    CSeMusicSwitchCntr* MakePrepared(std::vector<SeMusicSwitchAssoc> pairs)
    {
        Payload payload;
        payload.pairs = std::move(pairs);
        CSeMusicSwitchCntr* container = Make(payload);
        SeCallTrace::Clear();
        return container;
    }
};

TEST_F(CSeMusicSwitchCntrPreparationTest, PreparedValuesDecideWhichChildrenLoad)
{
    CSeMusicSwitchCntr* container = MakePrepared({{1, kChild1}, {2, kChild2}, {3, kChild3}});
    // Not prepared: a value declared prepared changes nothing.
    EXPECT_EQ(container->ModifyActiveState(1, true), SE_Success);
    EXPECT_EQ(Prepared(), "");
    ASSERT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, 2, true), SE_Success);
    // Only value 2 is prepared in the group, so only its child loads.
    ASSERT_EQ(container->PrepareData(), SE_Success);
    EXPECT_EQ(Prepared(), "+2");
    // A repeated preparation only raises the count; no child is prepared twice.
    ASSERT_EQ(container->PrepareData(), SE_Success);
    EXPECT_EQ(Prepared(), "");
    // The container is prepared by now, so a value prepared later loads its child at once.
    ASSERT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, 3, true), SE_Success);
    EXPECT_EQ(Prepared(), "+3");
    // Two preparations need two releases: the first keeps the children, the second lets go of
    // both, including the one loaded in between.
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "");
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "-2-3");
    EXPECT_EQ(container->m_uPreparationCount, 0u);
}

// The second of three prepared children fails: the first is released, the
// third never prepared, and the failure returned.
TEST_F(CSeMusicSwitchCntrPreparationTest, AFailedChildUndoesTheOnesBefore)
{
    CSeMusicSwitchCntr* container = MakePrepared({{1, kChild1}, {2, kMissing}, {3, kChild3}});
    auto* item = g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_Switch);
    ASSERT_NE(item, nullptr);
    // The values go straight into the group's item, in the same order as the table, so child 1 is
    // prepared before the missing node is reached.
    for (SeUniqueID value : {1u, 2u, 3u})
        ASSERT_TRUE(item->m_PreparedContent.AddLast(value));
    EXPECT_NE(container->PrepareData(), SE_Success);
    EXPECT_EQ(Prepared(), "+1-1");
    EXPECT_EQ(container->m_uPreparationCount, 0u);
}

// No memory to subscribe to the group's preparation: the children prepared
// are released again, the count stays 0 and the failure is returned; with
// memory back the same preparation succeeds.
TEST_F(CSeMusicSwitchCntrPreparationTest, AFailedSubscriptionUndoesThePreparation)
{
    CSeMusicSwitchCntr* container = MakePrepared({{1, kChild1}, {2, kChild2}});
    ASSERT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, 2, true), SE_Success);
    // Memory runs out only after the table and the prepared value are in place, so the failure
    // falls inside PrepareData. The "+2" below shows that the child itself was still prepared.
    FillDevice();
    EXPECT_NE(container->PrepareData(), SE_Success);
    ReleaseFill();
    EXPECT_EQ(Prepared(), "+2-2");
    EXPECT_EQ(container->m_uPreparationCount, 0u);
    // Had the failed attempt left a count, this call would only raise it and the trace would stay
    // empty.
    ASSERT_EQ(container->PrepareData(), SE_Success);
    EXPECT_EQ(Prepared(), "+2");
    // A single release is enough, as only the successful preparation counted.
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "-2");
}

} // namespace

} // namespace CSeMusicSwitchCntrTest_cpp
