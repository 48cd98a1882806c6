// Multi-play bookkeeping with scripted branches: which list each branch of
// a multi-play node continues with, the node's table of alternate lists and
// the reference counts of lists and node as the branches end, a node that
// starts nothing, item copies and the termination of a list.
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeScriptedMultiPlay.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"

namespace CSeMultiPlayNodeTest_cpp {

namespace {

constexpr SeUniqueID kNode = 0xB00;
constexpr SeUniqueID kFirstBranch = 0xB10;
constexpr SeUniqueID kEnclosing = 0xB40;
constexpr SeUniqueID kNext = 0xB41;

// A branch: its play keeps the list it continues with, as its play
// instance would; or it fails.
class BranchNode : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    SERESULT Play(const SePBIParams& params) override
    {
        if (!m_bPlays)
            return SE_Fail;
        CSeContinuationList* list = params.pContinuousParams ? params.pContinuousParams->spContList : nullptr;
        if (list)
            list->AddRef();
        m_pList = list;
        return SE_Success;
    }
    bool m_bPlays = true;
    CSeContinuationList* m_pList = nullptr;
};

class CSeMultiPlayNodeTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        mNode = SeScriptedMultiPlay::Create(kNode);
        ASSERT_NE(mNode, nullptr);
        mObjects.push_back(mNode);
        mCaller = CSeContinuationList::Create();
        ASSERT_NE(mCaller, nullptr);
    }

    void TearDown() override
    {

        for (BranchNode* branch : mBranches) {
            if (branch->m_pList)
                branch->m_pList->Release();
        }
        if (mCaller)
            mCaller->Release();
        // Test memory counts with the engine's: given back before the check.
        std::vector<BranchNode*>().swap(mBranches);

        SeEngineTest::TearDown();
    }

    void MakeBranches(uint32_t count, bool plays = true)
    {
        for (uint32_t i = 0; i < count; ++i) {
            auto* branch = SeNew<BranchNode>(g_DefaultPoolId, kFirstBranch + i, SeRecordingNode::kCategorySound);
            ASSERT_NE(branch, nullptr);
            branch->AddToIndex();
            branch->m_bPlays = plays;
            mObjects.push_back(branch);
            mBranches.push_back(branch);
            ASSERT_LT(mNode->m_uNumBranches, SeScriptedMultiPlay::kMaxBranches);
            mNode->m_branches[mNode->m_uNumBranches++] = branch->ID();
        }
    }

    SERESULT PlayInChain()
    {
        SePathInfo noPath = {nullptr, 0};
        ContParams chain{};
        chain.pPathInfo = &noPath;
        chain.spContList = mCaller;
        mCaller->AddRef();
        SePBIParams params{};
        params.eType = SePBIType_Continuous;
        params.pInstigator = mNode;
        params.userParams.PlayingID = 1;
        params.pContinuousParams = &chain;
        const SERESULT result = mNode->Play(params);
        if (chain.spContList)
            chain.spContList->Release();
        return result;
    }

    // A branch ends as its play instance does: its multi-play item hands
    // the chain on or not, and the branch lets its list go.
    CSeContinuationList* End(BranchNode* branch)
    {
        CSeContinuationList* list = branch->m_pList;
        branch->m_pList = nullptr;
        CSeContinueListItem& item = list->Last();
        EXPECT_EQ(item.m_pMultiPlayNode, mNode);
        CSeContinuationList* next = nullptr;
        item.m_pMultiPlayNode->ContGetList(item.m_pAlternateContList, next);
        list->RemoveLast();
        list->Release();
        return next;
    }

    // The node's table, the caller's list and the node's reference counts.
    std::string Counts() const
    {
        std::string text = "entries=" + std::to_string(mNode->NumContParams());
        for (uint32_t i = 0; i < mNode->NumContParams(); ++i)
            text += " count=" + std::to_string(mNode->ContParamAt(i).uRefCount);
        text += " list=" + std::to_string(mCaller->m_iRefCount) + " node=" + std::to_string(mNode->RefCount());
        return text;
    }

    SeScriptedMultiPlay* mNode = nullptr;
    CSeContinuationList* mCaller = nullptr;
    std::vector<BranchNode*> mBranches;
};

// One child: no multi-play item; the child goes on with the caller's list
// and the table is empty again.
TEST_F(CSeMultiPlayNodeTest, OneChildContinuesWithTheCallersList)
{
    MakeBranches(1);
    ASSERT_EQ(PlayInChain(), SE_Success);
    EXPECT_EQ(mBranches[0]->m_pList, mCaller);
    EXPECT_EQ(Counts(), "entries=0 list=2 node=1");
}

// Three branches: one table entry counted three times; the first two
// endings end their chains, the third continues with the caller's list and
// the entry goes. A continuous node's last branch does not hand it on.
TEST_F(CSeMultiPlayNodeTest, TheLastOfThreeBranchesContinuesTheChain)
{
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        mNode->m_bContinuous = continuous;
        mNode->m_uNumBranches = 0;
        mBranches.clear();
        MakeBranches(3);
        ASSERT_EQ(PlayInChain(), SE_Success);
        std::vector<std::string> trace = {Counts()};
        for (BranchNode* branch : mBranches) {
            EXPECT_NE(branch->m_pList, mCaller);
            EXPECT_EQ(branch->m_pList->Length(), 1u);
            EXPECT_EQ(branch->m_pList->Last().m_pAlternateContList, mCaller);
        }
        for (BranchNode* branch : mBranches) {
            CSeContinuationList* next = End(branch);
            trace.push_back(Counts() + (next == mCaller ? " continues" : next ? " other" : " ends"));
            if (next)
                next->Release();
        }
        const std::string last = continuous ? "entries=0 list=1 node=1 ends" : "entries=0 list=2 node=1 continues";
        EXPECT_EQ(trace, (std::vector<std::string>{"entries=1 count=3 list=2 node=4",
                                                   "entries=1 count=2 list=2 node=3 ends",
                                                   "entries=1 count=1 list=2 node=2 ends", last}));
        // Each branch was a node of its own: clear them for the next round.
        for (BranchNode* branch : mBranches)
            branch->m_pList = nullptr;
    }
}

// A node that starts none of its children lets the chain go on past it in
// the same call: the enclosing container's next item is queued, and no
// entry is left.
TEST_F(CSeMultiPlayNodeTest, NothingStartedContinuesPastTheNode)
{
    CSeRanSeqCntr* enclosing = CSeRanSeqCntr::Create(kEnclosing, CSeRanSeqCntr::ContainerMode_Sequence);
    ASSERT_NE(enclosing, nullptr);
    mObjects.push_back(enclosing);
    ASSERT_EQ(enclosing->m_pPlayList->Add(kNext, CSePlayList::kDefaultWeight), SE_Success);
    MakeNode(kNext);
    CSeContinueListItem* item = mCaller->AddLast();
    ASSERT_NE(item, nullptr);
    item->SetContainer(enclosing);
    item->m_LoopingInfo = SeLoop{1, false, false};
    MakeBranches(2, false);
    ASSERT_EQ(PlayInChain(), SE_Success);
    EXPECT_EQ(mNode->NumContParams(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    // The waiting play of the next item holds the list and, as its
    // instigator, the node.
    EXPECT_EQ(Counts(), "entries=0 list=2 node=2");
}

// A copied item has a position record of its own; terminating a list gives
// the alternate lists of its multi-play items back to their nodes first.
TEST_F(CSeMultiPlayNodeTest, CopiesCloneTheRecordAndTermGivesAlternatesBack)
{
    CSeRanSeqCntr* container = CSeRanSeqCntr::Create(kEnclosing, CSeRanSeqCntr::ContainerMode_Sequence);
    ASSERT_NE(container, nullptr);
    mObjects.push_back(container);
    CSeContinueListItem source;
    source.SetContainer(container);
    auto* record = CSeSequenceInfo::Create();
    ASSERT_NE(record, nullptr);
    record->m_i16LastPositionChosen = 1;
    source.m_pContainerInfo = record;
    CSeContinueListItem copy;
    copy = source;
    ASSERT_NE(copy.m_pContainerInfo, nullptr);
    EXPECT_NE(copy.m_pContainerInfo, source.m_pContainerInfo);
    static_cast<CSeSequenceInfo*>(copy.m_pContainerInfo)->m_i16LastPositionChosen = 2;
    EXPECT_EQ(record->m_i16LastPositionChosen, 1);
    EXPECT_EQ(container->RefCount(), 3);

    CSeContinuationList* branch = CSeContinuationList::Create();
    ASSERT_NE(branch, nullptr);
    for (int i = 0; i < 3; ++i) {
        CSeContinueListItem* multi = branch->AddLast();
        ASSERT_NE(multi, nullptr);
        multi->SetMultiPlayNode(mNode);
        multi->m_pAlternateContList = mCaller;
        ASSERT_EQ(mNode->ContRefList(mCaller), SE_Success);
    }
    EXPECT_EQ(Counts(), "entries=1 count=3 list=2 node=4");
    EXPECT_EQ(branch->Release(), 0);
    EXPECT_EQ(Counts(), "entries=0 list=1 node=1");
}

} // namespace

} // namespace CSeMultiPlayNodeTest_cpp
