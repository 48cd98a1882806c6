// Transition rules of the music containers: the 84-byte records and their
// conversions, the lookups by ids and through the hierarchy, the default
// rule of an empty table, the panic rule, the two legs of a transition
// segment, and the preparation of transition segments.
#include "SoundEngine/SeMusicEngine/CSeMusicTransAware.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"

namespace CSeMusicTransAwareTest_cpp {

namespace {

constexpr SeUniqueID kOwner = 0xD00;
constexpr SeUniqueID kPlaylist = 0xD10;
constexpr SeUniqueID kSwitch = 0xD20;
constexpr SeUniqueID kSegA = 0xD31;
constexpr SeUniqueID kSegB = 0xD32;
constexpr SeUniqueID kSegC = 0xD33;
constexpr SeUniqueID kAny = SE_MUSIC_ANY_NODE;

using Fade = romwriter::SoundMusicRule::Fade;
using RuleRecord = romwriter::SoundMusicRule;

// The node record comes first and the rules follow; SetMusicTransNodeParams reads both, so Load
// hands it the whole buffer.
std::vector<uint8_t> Payload(const std::vector<RuleRecord>& rules)
{
    SeTestBytes b;
    RuleRecord::WriteWithNode(b, SeMusicNodePart().Record(), rules);
    return b.Take();
}

class CSeMusicTransAwareTest : public SeEngineTest {
protected:
    SeTestMusicCntr* Make(SeUniqueID id, uint8_t category)
    {
        SeTestMusicCntr* node = SeTestMusicCntr::Create(id, category);
        EXPECT_NE(node, nullptr);
        mObjects.push_back(node);
        return node;
    }

    // cut shortens the length the reader is told, not the buffer, so the bytes go missing from the
    // end of the body.
    SERESULT Load(SeTestMusicCntr* node, const std::vector<RuleRecord>& rules, uint32_t cut = 0)
    {
        const std::vector<uint8_t> bytes = Payload(rules);
        CSeBodyReader reader(bytes.data(), static_cast<uint32_t>(bytes.size() - cut));
        return node->SetMusicTransNodeParams(reader, false);
    }

    // Children are released before their parents.
    void Link(SeTestMusicCntr* parent, SeUniqueID child)
    {
        ASSERT_EQ(parent->AddChild(child), SE_Success);
        mLinks.push_back({parent, child});
    }

    // Links are undone newest first, and all of them before the base class cleans up the nodes.
    void TearDown() override
    {
        for (auto link = mLinks.rbegin(); link != mLinks.rend(); ++link)
            link->first->RemoveChild(link->first->FindChild(link->second));
        // Swapping with an empty temporary gives the vector's storage back at once; clear() would
        // keep its capacity past the base teardown.
        std::vector<std::pair<SeTestMusicCntr*, SeUniqueID>>().swap(mLinks);
        SeEngineTest::TearDown();
    }

    std::vector<std::pair<SeTestMusicCntr*, SeUniqueID>> mLinks;
};

TEST_F(CSeMusicTransAwareTest, RecordsAndTheirConversions)
{
    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    RuleRecord with;
    with.src = kSegA;
    with.dest = kSegB;
    // A fade is time, curve and offset. The time stays in milliseconds, while the offset becomes
    // samples at 32728 per second.
    with.srcFade = {500, 2, -1};
    with.syncType = 0xE3;
    with.srcFilter = 0x99;
    with.postExit = 3;
    with.destFade = {250, 7, 1000};
    with.destFilter = 0x88;
    with.jumpTo = 0x42;
    with.entryType = 0xFA;
    with.preEntry = 1;
    with.matchCue = 1;
    with.transEnabled = 1;
    with.transSegment = kSegC;
    with.transIn = {100, 1, 2};
    with.transOut = {200, 3, -1000};
    with.transPostExit = 1;
    RuleRecord without;
    without.transSegment = kSegC;
    without.transIn = {100, 1, 2};
    ASSERT_EQ(Load(node, {with, without}), SE_Success);
    ASSERT_EQ(node->NumRules(), 2u);
    const SeMusicTransitionRule& rule = node->Rule(0);
    EXPECT_EQ(rule.srcID, kSegA);
    EXPECT_EQ(rule.destID, kSegB);
    EXPECT_EQ(rule.srcRule.fadeParams.transitionTime, 500);
    EXPECT_EQ(rule.srcRule.fadeParams.eFadeCurve, 2);
    // -1 ms is -32.728 samples and gives -32, not -33; the 2 ms offset of the fade-in below is
    // 65.456 and gives 65.
    EXPECT_EQ(rule.srcRule.fadeParams.iFadeOffset, -32);
    EXPECT_EQ(rule.srcRule.eSyncType, SyncTypeNextBeat);
    EXPECT_EQ(rule.srcRule.uCueFilterHash, 0x99u);
    EXPECT_TRUE(rule.srcRule.bPlayPostExit);
    EXPECT_EQ(rule.destRule.fadeParams.iFadeOffset, 32728);
    EXPECT_EQ(rule.destRule.fadeParams.eFadeCurve, 7);
    EXPECT_EQ(rule.destRule.uJumpToID, 0x42u);
    EXPECT_EQ(rule.destRule.eEntryType, EntryAtRandomCue);
    EXPECT_TRUE(rule.destRule.bPlayPreEntry);
    EXPECT_TRUE(rule.destRule.bDestMatchSourceCueName);
    ASSERT_NE(rule.pTransObj, nullptr);
    EXPECT_EQ(rule.pTransObj->segmentID, kSegC);
    EXPECT_EQ(rule.pTransObj->fadeInParams.iFadeOffset, 65);
    EXPECT_EQ(rule.pTransObj->fadeOutParams.iFadeOffset, -32728);
    // Only the post-exit flag was set for the segment, so mixing up the two flags would show here.
    EXPECT_FALSE(rule.pTransObj->bPlayPreEntry);
    EXPECT_TRUE(rule.pTransObj->bPlayPostExit);
    // Transition fields without the flag: no transition segment.
    EXPECT_EQ(node->Rule(1).pTransObj, nullptr);
}

// A table without rules, and a table that cannot be allocated, load; both
// lookups then answer the built-in default rule.
TEST_F(CSeMusicTransAwareTest, EmptyTablesAnswerTheDefaultRule)
{
    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    ASSERT_EQ(Load(node, {}), SE_Success);
    EXPECT_EQ(node->NumRules(), 0u);
    // Called directly, a count of 0 is refused, although the load of an empty table just above
    // succeeds.
    EXPECT_EQ(node->SetRules(0, nullptr), SE_Fail);
    const SeMusicTransitionRule& byID = node->GetTransitionRule(kSegA, kSegB);
    EXPECT_EQ(byID.srcID, kAny);
    EXPECT_EQ(byID.srcRule.eSyncType, SyncTypeExitMarker);
    EXPECT_TRUE(byID.srcRule.bPlayPostExit);
    EXPECT_EQ(byID.destRule.eEntryType, EntryAtEntryCue);
    EXPECT_EQ(byID.srcRule.fadeParams.transitionTime, 0);
    EXPECT_EQ(byID.pTransObj, nullptr);
    // Starts as true to show that a lookup which matches nothing leaves the flag alone; starting
    // from false would hide a write of false.
    bool sequenceSpecific = true;
    const SeMusicTransitionRule& byTree = node->GetTransitionRule(node, kSegA, node, kSegB, node, sequenceSpecific);
    // The addresses are equal because both lookups return a reference to one shared default rule,
    // not a copy each.
    EXPECT_EQ(&byTree, &byID);
    EXPECT_TRUE(sequenceSpecific);

    // A table that cannot be allocated stays empty.
    const SeSndMusicTransitionRule one{};
    // This is 2^30 rules. The pointer covers just one record, so the call has to fail at the
    // allocation, before it reads records through it.
    constexpr uint32_t kMoreThanMemory = 0x40000000;
    EXPECT_EQ(node->SetRules(kMoreThanMemory, &one), SE_Fail);
    EXPECT_EQ(node->NumRules(), 0u);
    EXPECT_EQ(node->GetTransitionRule(kSegA, kSegB).srcRule.eSyncType, SyncTypeExitMarker);
}

TEST_F(CSeMusicTransAwareTest, TruncatedRecordsFailTheLoad)
{
    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    // The 84-byte records end the body. Cuts of 1 and 40 fall inside the second record, 83 leaves
    // one byte of it, 84 removes it exactly although two rules are expected, and 85 reaches into
    // the first.
    for (uint32_t cut : {1u, 40u, 83u, 84u, 85u})
        EXPECT_EQ(Load(node, {RuleRecord{}, RuleRecord{}}, cut), SE_Fail) << cut;
    EXPECT_EQ(Load(node, {RuleRecord{}, RuleRecord{}}), SE_Success);
}

TEST_F(CSeMusicTransAwareTest, LookupByIdsLaterRulesWin)
{
    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    // Its ids occur in none of the cases below, so rule 0 can be answered only as the last resort.
    RuleRecord fallback;
    fallback.src = 0x1;
    fallback.dest = 0x2;
    RuleRecord anyToB;
    anyToB.dest = kSegB;
    RuleRecord aToAny;
    aToAny.src = kSegA;
    RuleRecord nothingToB;
    nothingToB.src = 0;
    nothingToB.dest = kSegB;
    ASSERT_EQ(Load(node, {fallback, anyToB, aToAny, nothingToB}), SE_Success);
    struct Case {
        SeUniqueID src, dest;
        uint32_t rule;
    };
    // The highest matching index wins. A to B fits rules 1 and 2 and gets 2; rule 3 wants source
    // 0. C to B fits only rule 1. C to C matches nothing and gets rule 0. In the last pair the
    // open destination of rule 2 accepts id 0 as well.
    const Case cases[] = {{kSegA, kSegB, 2}, {kSegC, kSegB, 1}, {0, kSegB, 3}, {kSegC, kSegC, 0}, {kSegA, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(&node->GetTransitionRule(c.src, c.dest), &node->Rule(c.rule)) << c.src << "->" << c.dest;
}

// owner > playlist > A and owner > switch > B: rules naming ancestors match
// below the owner; a destination matched through the playlist is sequence
// specific.
TEST_F(CSeMusicTransAwareTest, LookupThroughTheHierarchy)
{
    SeTestMusicCntr* owner = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    SeTestMusicCntr* playlist = Make(kPlaylist, SeNodeCategory_MusicRanSeqCntr);
    SeTestMusicCntr* sw = Make(kSwitch, SeNodeCategory_MusicSwitchCntr);
    // The segments A, B and C are never created here: the lookup works from their ids and from the
    // parent nodes given with them.
    Link(owner, kPlaylist);
    Link(owner, kSwitch);
    RuleRecord fallback;
    fallback.src = 0x1;
    fallback.dest = 0x2;
    RuleRecord ownerAsSource;
    // This rule wins no case although its destination is open, because the walk upwards ends
    // before the owner itself.
    ownerAsSource.src = kOwner;
    RuleRecord toPlaylist;
    toPlaylist.src = kSwitch;
    toPlaylist.dest = kPlaylist;
    RuleRecord toSwitch;
    toSwitch.src = kPlaylist;
    toSwitch.dest = kSwitch;
    RuleRecord direct;
    direct.src = kSegC;
    direct.dest = kSegA;
    ASSERT_EQ(Load(owner, {fallback, ownerAsSource, toPlaylist, toSwitch, direct}), SE_Success);
    struct Case {
        SeUniqueID src;
        CSeParameterNodeBase* srcParent;
        SeUniqueID dest;
        CSeParameterNodeBase* destParent;
        uint32_t rule;
        bool sequenceSpecific;
    };
    // Case one climbs from B to the switch and from A to the playlist and finds rule 2. Case two
    // is the reverse and clears the flag, since its destination lies below the switch. In case
    // three rule 2 would fit through the parents, but rule 4 names C and A directly and wins; a
    // destination matched by its own id clears the flag too.
    const Case cases[] = {
        {kSegB, sw, kSegA, playlist, 2, true},
        {kSegA, playlist, kSegB, sw, 3, false},
        {kSegC, sw, kSegA, playlist, 4, false},
        // The owner never matches through the walk: rule 0, flag unchanged.
        {kSegA, owner, kSegB, owner, 0, true},
    };
    for (const Case& c : cases) {
        bool sequenceSpecific = true;
        const SeMusicTransitionRule& rule =
            owner->GetTransitionRule(owner, c.src, c.srcParent, c.dest, c.destParent, sequenceSpecific);
        EXPECT_EQ(&rule, &owner->Rule(c.rule)) << c.src << "->" << c.dest;
        EXPECT_EQ(sequenceSpecific, c.sequenceSpecific) << c.src << "->" << c.dest;
    }
}

TEST_F(CSeMusicTransAwareTest, PanicRuleAndTransitionLegs)
{
    const SeMusicTransitionRule& panic = CSeMusicTransAware::GetPanicTransitionRule();
    EXPECT_EQ(panic.srcID, kAny);
    EXPECT_EQ(panic.destID, kAny);
    EXPECT_EQ(panic.srcRule.eSyncType, SyncTypeExitMarker);
    EXPECT_TRUE(panic.srcRule.bPlayPostExit);
    EXPECT_EQ(panic.destRule.eEntryType, EntryAtEntryCue);
    EXPECT_FALSE(panic.destRule.bPlayPreEntry);
    EXPECT_EQ(panic.pTransObj, nullptr);

    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    RuleRecord rule;
    rule.syncType = SyncTypeNextBeat;
    rule.srcFilter = 0x99;
    // The four fade times, 300, 400, 100 and 200, all differ, so each leg shows which fade it
    // took.
    rule.srcFade = {300, 4, 0};
    rule.destFade = {400, 4, 0};
    rule.entryType = EntryAtRandomCue;
    rule.matchCue = 1;
    rule.transEnabled = 1;
    rule.transSegment = kSegC;
    rule.transIn = {100, 1, 0};
    rule.transOut = {200, 3, 0};
    rule.transPreEntry = 1;
    rule.transPostExit = 1;
    ASSERT_EQ(Load(node, {rule}), SE_Success);
    SeMusicTransSrcRule src{};
    SeMusicTransDestRule dest{};
    // The first leg runs from the source into the transition segment. Its source side is the
    // rule's own; its destination side takes the segment's fade-in and pre-entry flag. The segment
    // is entered at its entry cue, not at the rule's random cue, and cue matching is off.
    CSeMusicTransAware::GetSourceToTransitionLeg(node->Rule(0), src, dest);
    EXPECT_EQ(src.eSyncType, SyncTypeNextBeat);
    EXPECT_EQ(src.uCueFilterHash, 0x99u);
    EXPECT_EQ(dest.fadeParams.transitionTime, 100);
    EXPECT_EQ(dest.eEntryType, EntryAtEntryCue);
    EXPECT_TRUE(dest.bPlayPreEntry);
    EXPECT_FALSE(dest.bDestMatchSourceCueName);
    // The second leg leaves the segment at its exit marker with the 200 ms fade-out, then follows
    // the rule's own destination part. src and dest still hold the first leg, so the call must
    // overwrite them: the filter hash 0x99 has to become 0.
    CSeMusicTransAware::GetTransitionToDestLeg(node->Rule(0), src, dest);
    EXPECT_EQ(src.fadeParams.transitionTime, 200);
    EXPECT_EQ(src.eSyncType, SyncTypeExitMarker);
    EXPECT_TRUE(src.bPlayPostExit);
    EXPECT_EQ(src.uCueFilterHash, 0u);
    EXPECT_EQ(dest.fadeParams.transitionTime, 400);
    EXPECT_EQ(dest.eEntryType, EntryAtRandomCue);
    EXPECT_TRUE(dest.bDestMatchSourceCueName);
}

// A transition segment that cannot be prepared undoes those prepared before it.
TEST_F(CSeMusicTransAwareTest, PreparationOfTransitionSegments)
{
    SeTestMusicCntr* node = Make(kOwner, SeNodeCategory_MusicSwitchCntr);
    SeTestMusicCntr* segA = Make(kSegA, SeNodeCategory_MusicSegment);
    RuleRecord first;
    first.transEnabled = 1;
    first.transSegment = kSegA;
    RuleRecord missing = first;
    // No node has this id. The good rule stands ahead of it, so there is a prepared segment to
    // undo.
    missing.transSegment = 0xDEAD;
    ASSERT_EQ(Load(node, {first, missing}), SE_Success);
    const uint32_t refsBefore = segA->RefCount();
    EXPECT_NE(node->PrepareMusicalDependencies(), SE_Success);
    EXPECT_EQ(segA->RefCount(), refsBefore);
    // Loading again replaces the table; if the missing segment stayed in it, this preparation
    // would fail too.
    ASSERT_EQ(Load(node, {first}), SE_Success);
    EXPECT_EQ(node->PrepareMusicalDependencies(), SE_Success);
    EXPECT_GT(segA->RefCount(), refsBefore);
    node->UnPrepareMusicalDependencies();
    EXPECT_EQ(segA->RefCount(), refsBefore);
}

} // namespace

} // namespace CSeMusicTransAwareTest_cpp
