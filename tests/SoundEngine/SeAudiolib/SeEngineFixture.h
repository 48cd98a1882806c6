// Fixture for tests of the sound engine through its API: the engine started
// over the engine's memory and the stand-in managers, the trace cleared, and
// at the end the engine stopped and every byte it took given back. Tests
// call the audio manager's Perform themselves, as the audio thread would;
// the engine's own audio thread waits for DSP syncs that the manual pace of
// the tests only gives when a test steps the DSP.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SeRecordingAction.h"
#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "StreamManager/CSeStreamMgr.h"
#include "host/dsp.h"

// Reads the audio manager's queue without consuming it.
class CSeAudioMgrTestAccess {
public:
    struct Record {
        uint16_t type;
        uint16_t size;
        std::vector<uint8_t> bytes;
    };

    static std::vector<Record> Queued(CSeAudioMgr& mgr)
    {
        std::vector<Record> records;
        SeSparseChunkRing& ring = mgr.m_MsgQueue;
        uint32_t block = ring.m_uReadBlock;
        uint32_t offset = ring.m_uReadOffset;
        while (block != ring.m_uWriteBlock || offset != ring.m_uWriteOffset) {
            if (offset >= ring.blocks[block].end) {
                block = (block + 1) % ring.m_uNumBlocks;
                offset = 0;
                continue;
            }
            const uint8_t* data = ring.blocks[block].data + offset;
            const auto* msg = reinterpret_cast<const SeQueuedMsg*>(data);
            records.push_back(Record{msg->type, msg->size, std::vector<uint8_t>(data, data + msg->size)});
            offset += msg->size;
        }
        return records;
    }

    // The delay in samples of the first waiting action; -1 when none waits.
    static int32_t FirstPendingDelay(CSeAudioMgr& mgr)
    {
        const auto* node = mgr.m_mmapPending.First();
        return node ? node->item->pAction->GetDelayTime() : -1;
    }

    // The first waiting action; null when none waits.
    static const SePendingAction* FirstPending(CSeAudioMgr& mgr)
    {
        const auto* node = mgr.m_mmapPending.First();
        return node ? node->item : nullptr;
    }

    // The audio thread ends after its next pass.
    static void StopThreadAfterNextPass(CSeAudioMgr& mgr) { mgr.m_audioThread.m_bStopThread = true; }
};

// Terminates the sound engine a test started. Its audio thread waits for a
// DSP sync that the test's manual pace never gives: it is told to end after
// its next pass and given one sync, then the DSP forgets its syncs.
// The stream manager the sound engine needs before it starts (no device).
inline void SeStreamMgrCreate()
{
    SeStreamMgrSettings settings;
    SE::StreamMgr::GetDefaultSettings(settings);
    SE::StreamMgr::Create(settings);
}

inline void SeStreamMgrDestroy()
{
    if (SE::ISeStreamMgr::m_pStreamMgr != nullptr)
        SE::ISeStreamMgr::m_pStreamMgr->Destroy();
}

inline void SeTermEngine()
{
    if (g_pAudioMgr) {
        CSeAudioMgrTestAccess::StopThreadAfterNextPass(*g_pAudioMgr);
        host::Dsp().Release(1);
    }
    SE::SoundEngine::Term();
    host::Dsp().Reset();
}

class SeEngineTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        mUsedBefore = Used();
        SeCallTrace::Clear();
        SeCallTrace::SetRecording(true);
        SeStreamMgrCreate();
        CSeLEngine::SetInitResult(SE_Success);
        SE::SoundEngine::g_PlayingID = 0;
        SE::SoundEngine::GetDefaultInitSettings(mSettings);
        Configure(mSettings);
        ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    }

    void TearDown() override
    {
        StopEngine();
        SeStreamMgrDestroy();
        ReleaseFill();
        // The trace's lines are in the engine heap too.
        SeCallTrace::SetRecording(false);
        SeCallTrace::Clear();
        EXPECT_EQ(Used(), mUsedBefore);
        EXPECT_EQ(g_DefaultPoolId, SE_INVALID_POOL_ID);
        SeMemoryTest::TearDown();
    }

    // Releases the test's objects, then terminates the engine.
    void StopEngine()
    {
        // Newest first: a child goes before the parent it points to.
        for (auto object = mObjects.rbegin(); object != mObjects.rend(); ++object)
            (*object)->Release();
        std::vector<CSeIndexable*>().swap(mObjects);
        SeTermEngine();
    }

    // Settings the test starts the engine with.
    virtual void Configure(SeInitSettings&) {}

    // An event owning the actions given; released at the end of the test.
    CSeEvent* MakeEvent(SeUniqueID id, std::initializer_list<CSeAction*> actions)
    {
        CSeEvent* event = CSeEvent::CreateNoIndex(id);
        event->AddToIndex();
        for (CSeAction* action : actions) {
            EXPECT_TRUE(event->AppendAction(action));
            action->Release();
        }
        mObjects.push_back(event);
        return event;
    }

    // A recording action of any type; delay in sample frames.
    CSeAction* MakeAction(SeUniqueID id, uint16_t type, SeUniqueID element, uint32_t delay = 0)
    {
        if (type != SeActionType_PlayAndContinue)
            return SeRecordingAction::Make(id, type, element, delay);
        CSeAction* action = CSeActionPlayAndContinue::Create(type, id, nullptr);
        action->SetElementID(element);
        if (delay != 0)
            action->SetSeProp(SePropID_DelayTime, static_cast<int32_t>(delay), 0, 0);
        return action;
    }

    SeRecordingNode* MakeNode(SeUniqueID id, uint8_t category = SeRecordingNode::kCategorySound)
    {
        SeRecordingNode* node = SeRecordingNode::Create(id, category);
        mObjects.push_back(node);
        return node;
    }

    // A bus, the master bus when it is the first; released at the end of
    // the test.
    CSeBus* MakeBus(SeUniqueID id)
    {
        CSeBus* bus = CSeBus::Create(id);
        mObjects.push_back(bus);
        return bus;
    }

    // The master bus with one recording node sending to it; the bus counts
    // as active, so that actions reach the node.
    SeRecordingNode* MakeRecordingMaster(SeUniqueID busID, SeUniqueID nodeID)
    {
        CSeBus* bus = MakeBus(busID);
        SeRecordingNode* node = MakeNode(nodeID);
        EXPECT_EQ(bus->AddChild(nodeID), SE_Success);
        EXPECT_TRUE(bus->IncrementActivityCountValue());
        return node;
    }

    // The game's end of frame, then one audio frame.
    void Frame()
    {
        SE::SoundEngine::RenderAudio();
        g_pAudioMgr->Perform();
    }

    static std::vector<std::string> Trace() { return SeCallTrace::Lines(); }

    static std::vector<CSeAudioMgrTestAccess::Record> Queued() { return CSeAudioMgrTestAccess::Queued(*g_pAudioMgr); }

    SeInitSettings mSettings{};
    std::vector<CSeIndexable*> mObjects;
    uint32_t mUsedBefore = 0;
};
