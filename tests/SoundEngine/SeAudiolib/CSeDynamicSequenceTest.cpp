// The dynamic sequence's commands over recording nodes: the items it takes
// off the playlist (empty and missing ones reported ended), the play of the
// first item (its delay as a frame offset, its sequence id), nested pauses,
// and the difference between a break and a stop.
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"

namespace CSeDynamicSequenceTest_cpp {

namespace {

constexpr SeGameObjectID kObj = 5;
constexpr SePlayingID kPid = 30;
constexpr SeUniqueID kFirst = 0xC01;
constexpr SeUniqueID kSecond = 0xC02;
constexpr SeUniqueID kMissing = 0xC0F;
constexpr SeTimeMs kSecond1000 = 1000;

std::vector<std::string> gEnded;

void RecordEnded(SeCallbackType type, SeCallbackInfo* info)
{
    if (type == SE_EndOfDynamicSequenceItem)
        gEnded.push_back(std::to_string(static_cast<SeDynamicSequenceItemCallbackInfo*>(info)->audioNodeID));
}

class CSeDynamicSequenceTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        Frame();
        SeQueuedMsg_EventBase base{};
        base.GameObjID = kObj;
        base.PlayingID = kPid;
        ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, RecordEnded, nullptr, SE_EndOfDynamicSequenceItem, 1), SE_Success);
        MakeNode(kFirst)->m_uInstanceFrames = 0;
        MakeNode(kSecond)->m_uInstanceFrames = 0;
        gEnded.clear();
        SeCallTrace::Clear();
    }

    void TearDown() override
    {
        if (mSequence)
            mSequence->Release();
        std::vector<std::string>().swap(gEnded);
        SeEngineTest::TearDown();
    }

    CSeDynamicSequence* Open(CSeDynamicSequence::DynamicSequenceType type)
    {
        mSequence = CSeDynamicSequence::Create(kPid, type);
        EXPECT_NE(mSequence, nullptr);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        mSequence->SetGameObject(obj);
        obj->Release();
        return mSequence;
    }

    void Add(SeUniqueID node, SeTimeMs delay = 0)
    {
        EXPECT_NE(mSequence->m_playList.AddLast({node, delay, nullptr, nullptr}), nullptr);
    }

    // The plays and actions the nodes saw, without their frame.
    static std::vector<std::string> Seen()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Trace()) {
            const std::string text = line.substr(line.find(' ') + 1);
            if (text.find(" play ") != std::string::npos) {
                lines.push_back(text.substr(0, text.find(" instigator")) + text.substr(text.find(" offset")));
            } else if (text.find(" action=") != std::string::npos) {
                lines.push_back(text);
            }
        }
        SeCallTrace::Clear();
        return lines;
    }

    CSeDynamicSequence* mSequence = nullptr;
};

// Two empty items and a missing node: three items reported ended, then the
// sequence waits.
TEST_F(CSeDynamicSequenceTest, EmptyAndMissingItemsAreReportedThenItWaits)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    Add(0);
    Add(0);
    Add(kMissing);
    EXPECT_EQ(mSequence->Play(0, SeCurveInterpolation_Linear), SE_Success);
    EXPECT_EQ(gEnded, (std::vector<std::string>{"0", "0", std::to_string(kMissing)}));
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    EXPECT_TRUE(Seen().empty());
}

// The first item plays as a dynamic-sequence play one second late (32728
// frames); a sample-accurate sequence keeps its id across items until a
// break, then takes a new one.
TEST_F(CSeDynamicSequenceTest, FirstItemPlaysWithItsDelayAndTheSequenceID)
{
    Open(CSeDynamicSequence::DynamicSequenceType_SampleAccurate);
    CSeContinuousPBI::m_CalSeqID = 40;
    Add(kFirst, kSecond1000);
    mSequence->Play(0, SeCurveInterpolation_Linear);
    EXPECT_EQ(mSequence->m_playingItem.audioNodeID, kFirst);
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Playing);
    // Its playlist ran dry: the next item is played when the game adds one.
    mSequence->m_eState = CSeDynamicSequence::State_Waiting;
    Add(kSecond);
    mSequence->ResumeWaiting();
    mSequence->Break();
    Add(kFirst);
    mSequence->Play(0, SeCurveInterpolation_Linear);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "node=0xc01 play type=2 offset=32728 cont=1 seq=40 first=1",
                          "node=0xc02 play type=2 offset=0 cont=1 seq=40 first=1",
                          "node=3074 action=3 obj=5 pid=30 ms=0 curve=4 target=3074",
                          "node=0xc01 play type=2 offset=0 cont=1 seq=41 first=1",
                      }));
    EXPECT_EQ(CSeContinuousPBI::m_CalSeqID, 42u);
}

// Pauses nest: only the first pauses the playing item and only the last
// resume resumes it; the last resume restarts a waiting sequence.
TEST_F(CSeDynamicSequenceTest, TwoPausesNeedTwoResumes)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    mSequence->Play(0, SeCurveInterpolation_Linear);
    ASSERT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Waiting);
    Add(kFirst);
    mSequence->Pause(10, SeCurveInterpolation_Linear);
    mSequence->Pause(10, SeCurveInterpolation_Linear);
    mSequence->Resume(20, SeCurveInterpolation_Linear);
    EXPECT_TRUE(Seen().empty());
    mSequence->Resume(20, SeCurveInterpolation_Linear);
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Playing);
    mSequence->Pause(10, SeCurveInterpolation_Linear);
    mSequence->Pause(10, SeCurveInterpolation_Linear);
    mSequence->Resume(20, SeCurveInterpolation_Linear);
    mSequence->Resume(20, SeCurveInterpolation_Linear);
    // The restart, then the resume of the item it started.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "node=0xc01 play type=2 offset=0 cont=1 seq=0 first=1",
                          "node=3073 action=2 obj=5 pid=30 ms=20 curve=4 target=0",
                          "node=3073 action=1 obj=5 pid=30 ms=10 curve=4 target=0",
                          "node=3073 action=2 obj=5 pid=30 ms=20 curve=4 target=0",
                      }));
}

// A break lets the playing item finish and leaves the queued one; a stop
// stops both with its fade. The all-actions stop reaches the sequence
// through the index.
TEST_F(CSeDynamicSequenceTest, BreakFinishesThePlayingItemStopStopsBoth)
{
    Open(CSeDynamicSequence::DynamicSequenceType_NormalTransition);
    struct Case {
        bool stop;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {false, {"node=3073 action=3 obj=5 pid=30 ms=0 curve=4 target=3073"}},
        {true,
         {"node=3074 action=0 obj=5 pid=30 ms=50 curve=4 target=0",
          "node=3073 action=0 obj=5 pid=30 ms=50 curve=4 target=0"}},
    };
    for (const Case& c : cases) {
        mSequence->m_eState = CSeDynamicSequence::State_Stopped;
        Add(kFirst);
        mSequence->Play(0, SeCurveInterpolation_Linear);
        // The next item being started, as a hand-over would queue it.
        mSequence->m_queuedItem = {kSecond, 0, nullptr, nullptr};
        Seen();
        if (c.stop)
            mSequence->Stop(50, SeCurveInterpolation_Linear);
        else
            mSequence->Break();
        EXPECT_EQ(Seen(), c.seen) << c.stop;
        EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Stopped);
        EXPECT_EQ(mSequence->m_queuedItem.audioNodeID, c.stop ? 0u : kSecond);
        EXPECT_EQ(mSequence->m_uSequenceID, 0u);
    }

    mSequence->m_eState = CSeDynamicSequence::State_Playing;
    mSequence->m_ulPauseCount = 2;
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    CSeDynamicSequence::AllExecIndexed(ActionParamType_Stop, obj);
    obj->Release();
    EXPECT_EQ(mSequence->m_eState, CSeDynamicSequence::State_Stopped);
    EXPECT_EQ(mSequence->m_ulPauseCount, 0u);
}

} // namespace

} // namespace CSeDynamicSequenceTest_cpp
