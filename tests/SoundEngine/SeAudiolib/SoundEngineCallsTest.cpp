/*
 * Drives the public sound engine calls and the entry points just below them, and checks what each
 * leaves behind. Game calls such as SetPosition, SetState and PostEvent only check their arguments
 * and append a record to a queue. Queued() shows those records, Frame() runs them and Trace()
 * lists the playback work that resulted. Bank, media, plug-in and position calls bypass that
 * queue, so their tests read the managers directly. Several tests fill the device memory to reach
 * the failure paths, and take Used() as a baseline to prove that nothing leaked.
 */
#include "SoundEngine/SeAudiolib/SoundEngine.h"

#include <cstring>
#include <thread>

#include "SeBankBuilder.h"
#include "SeBankCompletions.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"

namespace SoundEngineCallsTest_cpp {

namespace {

using namespace SE::SoundEngine;

constexpr SeGameObjectID kObj = 5;
constexpr SeUniqueID kEvent = 100;
constexpr SeUniqueID kPlayAction = 200;
constexpr SeUniqueID kNode = 300;
constexpr SeUniqueID kStateNone = 0x2CA33BDB;

class SoundEngineCallsTest : public SeEngineTest {
protected:
    // Gives kEvent a single Play action aimed at kNode, without creating the node. Posting needs
    // only the event; the test that runs a frame adds the node itself. Call this before anything
    // looks up kEvent, since an unknown event is refused.
    void MakePlayEvent() { MakeEvent(kEvent, {MakeAction(kPlayAction, SeActionType_Play, kNode)}); }
};

// A scripted sequence of public calls, executed in one frame in call order.
TEST_F(SoundEngineCallsTest, QueuedCallsRunInCallOrderAsTheGoldenTrace)
{
    MakePlayEvent();
    // The frame below executes the Play action, so unlike in the tests that only queue, its target
    // is created here.
    MakeNode(kNode);
    const SeSoundPosition position{{1, 2, 3}, {0, 0, 1}};
    const SeListenerPosition listener{{0, 0, 1}, {0, 1, 0}, {4, 5, 6}};

    EXPECT_EQ(RegisterGameObj(kObj), SE_Success);
    EXPECT_EQ(SetPosition(kObj, position, 0), SE_Success);
    EXPECT_EQ(SetRTPCValue(10, 0.5f, kObj), SE_Success);
    EXPECT_EQ(SetRTPCValue(11, 1.0f, SE_ALL_GAME_OBJECTS, 100, 2), SE_Success);
    // Object 77 is never registered here, yet the call succeeds: the result only says that the
    // message was queued, not that the object exists when the message runs.
    EXPECT_EQ(SetRTPCValue(12, 1.0f, 77), SE_Success);
    EXPECT_EQ(SetState(20, kStateNone), SE_Success);
    EXPECT_EQ(SetState(21, 22, true, false), SE_Success);
    EXPECT_EQ(SetSwitch(30, 31, kObj), SE_Success);
    EXPECT_EQ(SetSwitch(30, 32, 77), SE_Success);
    EXPECT_EQ(SetActiveListeners(kObj, 3), SE_Success);
    EXPECT_EQ(SetListenerPosition(listener, 1), SE_Success);
    EXPECT_EQ(SetObjectObstructionAndOcclusion(kObj, 0, 0.25f, 0.5f), SE_Success);
    EXPECT_EQ(PostEvent(kEvent, kObj), 1u);
    EXPECT_EQ(ExecuteActionOnEvent(kEvent, SeActionOnEvent_Pause, kObj, 50, 1), SE_Success);
    EXPECT_EQ(StopAll(kObj), SE_Success);
    EXPECT_EQ(StopAll(), SE_Success);
    EXPECT_EQ(UnregisterGameObj(kObj), SE_Success);
    // Seventeen calls have returned by now and none has acted, because the work waits for the
    // frame.
    EXPECT_TRUE(Trace().empty());
    Frame();

    // The first line comes from PostEvent, with pid=1 as the id it returned. The second comes from
    // ExecuteActionOnEvent, whose last two arguments 50 and 1 reappear as ms=50 and curve=1. The
    // remaining calls leave no line, so a new line here means that one of them began to reach the
    // nodes.
    const std::vector<std::string> golden = {
        "@0 exec action=200 type=0x0403 obj=5 pid=1 offset=0",
        "@0 node=300 action=1 obj=5 pid=0 ms=50 curve=1 target=300",
    };
    EXPECT_EQ(Trace(), golden);
    // The listener call does not show in the trace, so its effect is read from the listener table:
    // index 1 must hold the position 4, 5, 6 passed above.
    const SeVector& listenerAt = CSeListener::m_listeners[1].Listener.Pos.Position;
    EXPECT_EQ((std::vector<float>{listenerAt.X, listenerAt.Y, listenerAt.Z}), (std::vector<float>{4, 5, 6}));
}

// Each call writes one record of its kind, sized by its layout.
TEST_F(SoundEngineCallsTest, EachCallQueuesOneRecordOfItsKindAndSize)
{
    MakePlayEvent();
    struct Expected {
        uint16_t type;
        size_t size;
    };
    // The calls stand in the same order as the table below, which is compared index by index, so
    // change both together. PostEvent stays last because its record is read back through
    // records.back(). Using kObj after its unregistration is harmless here, as no frame runs the
    // messages.
    RegisterGameObj(kObj);
    UnregisterGameObj(kObj);
    SetPosition(kObj, SeSoundPosition{}, 0);
    SetActiveListeners(kObj, 1);
    SetListenerPosition(SeListenerPosition{}, 0);
    SetObjectObstructionAndOcclusion(kObj, 0, 0, 0);
    SetRTPCValue(1, 0);
    // The extra argument 10 selects the transition record; the call above without it uses the
    // plain RTPC record.
    SetRTPCValue(1, 0, kObj, 10);
    SetState(1, 2);
    SetSwitch(1, 2, kObj);
    StopAll();
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Stop);
    PostEvent(kEvent, kObj);
    const Expected expected[] = {
        {QueuedMsgType_RegisterGameObj, sizeof(SeQueuedMsg_RegisterGameObj)},
        {QueuedMsgType_UnregisterGameObj, sizeof(SeQueuedMsg_UnregisterGameObj)},
        {QueuedMsgType_GameObjPosition, sizeof(SeQueuedMsg_GameObjPosition)},
        {QueuedMsgType_GameObjActiveListeners, sizeof(SeQueuedMsg_GameObjActiveListeners)},
        {QueuedMsgType_ListenerPosition, sizeof(SeQueuedMsg_ListenerPosition)},
        {QueuedMsgType_GameObjObstruction, sizeof(SeQueuedMsg_GameObjObstruction)},
        {QueuedMsgType_RTPC, sizeof(SeQueuedMsg_Rtpc)},
        {QueuedMsgType_RTPCWithTransition, sizeof(SeQueuedMsg_RtpcWithTransition)},
        {QueuedMsgType_State, sizeof(SeQueuedMsg_State)},
        {QueuedMsgType_Switch, sizeof(SeQueuedMsg_Switch)},
        {QueuedMsgType_StopAll, sizeof(SeQueuedMsg_StopAll)},
        {QueuedMsgType_EventAction, sizeof(SeQueuedMsg_EventAction)},
        {QueuedMsgType_Event, sizeof(SeQueuedMsg_Event)},
    };
    const auto records = Queued();
    // A fatal check, because the loop indexes expected by the number of records.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].type, expected[i].type) << i;
        EXPECT_EQ(records[i].size, expected[i].size) << i;
        // Each record's size is a multiple of 8, so a field added to a message must keep its
        // sizeof a multiple of 8 too.
        EXPECT_EQ(records[i].size % 8, 0u) << i;
    }
    SeQueuedMsg_Event event;
    std::memcpy(&event, records.back().bytes.data(), sizeof event);
    EXPECT_EQ(event.base.GameObjID, kObj);
    EXPECT_EQ(event.base.PlayingID, 1u);
    EXPECT_EQ(event.Event->ID(), kEvent);
}

// The two ways to say "no state" must be made equal before the record is written. Comparing the
// raw bytes covers the whole record, not just the state field.
TEST_F(SoundEngineCallsTest, StateNoneAndStateZeroAreTheSameMessage)
{
    SetState(20, kStateNone);
    SetState(20, 0);
    const auto records = Queued();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].bytes, records[1].bytes);
}

// The default object is refused by each of the three calls tried with it. The all-objects id is
// refused for registration but accepted for unregistration.
TEST_F(SoundEngineCallsTest, RefusedGameObjectsQueueNothing)
{
    EXPECT_EQ(RegisterGameObj(SE_DEFAULT_GAME_OBJECT), SE_Fail);
    EXPECT_EQ(RegisterGameObj(SE_ALL_GAME_OBJECTS), SE_Fail);
    EXPECT_EQ(UnregisterGameObj(SE_DEFAULT_GAME_OBJECT), SE_Fail);
    EXPECT_EQ(SetPosition(SE_DEFAULT_GAME_OBJECT, SeSoundPosition{}, 0), SE_Fail);
    // No event was made in this test, so 999 cannot be found and the call fails before it queues
    // anything.
    EXPECT_EQ(ExecuteActionOnEvent(999, SeActionOnEvent_Stop), SE_Fail);
    EXPECT_TRUE(Queued().empty());

    EXPECT_EQ(UnregisterGameObj(SE_ALL_GAME_OBJECTS), SE_Success);
    const auto records = Queued();
    ASSERT_EQ(records.size(), 1u);
    SeQueuedMsg_UnregisterGameObj msg;
    std::memcpy(&msg, records[0].bytes.data(), sizeof msg);
    EXPECT_EQ(msg.type, QueuedMsgType_UnregisterGameObj);
    // The all-objects id travels unchanged in one record; it is not expanded into one message per
    // object at the time of the call.
    EXPECT_EQ(msg.GameObjID, SE_ALL_GAME_OBJECTS);
}

// A playing id is used up only when the event is found: after the refused post the counter is
// still 0, so the first good post gets 1.
TEST_F(SoundEngineCallsTest, PostEventTakesPlayingIdsOnlyForKnownEvents)
{
    CSeEvent* event = nullptr;
    MakePlayEvent();
    event = g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent);
    // The reference from the lookup is given back at once so that it does not disturb the counts
    // below. The pointer stays usable because the index holds its own reference.
    event->Release();

    EXPECT_EQ(PostEvent(999, kObj), SE_INVALID_PLAYING_ID);
    EXPECT_EQ(g_PlayingID, 0);
    EXPECT_TRUE(Queued().empty());

    EXPECT_EQ(PostEvent(kEvent, kObj), 1u);
    EXPECT_EQ(PostEvent(kEvent, kObj), 2u);
    EXPECT_EQ(PostEvent(kEvent, kObj), 3u);
    EXPECT_EQ(Queued().size(), 3u);
    // The index's reference and one per queued event message.
    EXPECT_EQ(event->RefCount(), 4);

    // The playing manager cannot record the new id: nothing is queued and
    // the event's reference is given back.
    FillDevice();
    EXPECT_EQ(PostEvent(kEvent, kObj), SE_INVALID_PLAYING_ID);
    EXPECT_EQ(event->RefCount(), 4);
    EXPECT_EQ(Queued().size(), 3u);
    ReleaseFill();
}

// The caller's source descriptions and file names are duplicated into an array that the queued
// message points to. A post that fails must free that array again.
TEST_F(SoundEngineCallsTest, ExternalSourcesAreCopiedWithTheirNamesAndFreedOnFailure)
{
    MakePlayEvent();
    char name[] = "voice.wav";
    const SeExternalSourceInfo infos[] = {{1, 2, name, nullptr, 0, 7}, {3, 4, nullptr, nullptr, 16, 8}};

    const SePlayingID id = PostEvent(kEvent, kObj, 0, nullptr, nullptr, 2, infos);
    ASSERT_NE(id, SE_INVALID_PLAYING_ID);
    SeQueuedMsg_Event msg;
    // This copies the message but not the array behind its pointer, so the checks below must run
    // before a frame consumes the record.
    std::memcpy(&msg, Queued().back().bytes.data(), sizeof msg);
    const SeExternalSourceArray* array = msg.base.CustomParam.pExternalSrcs;
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_nCount, 2u);
    // A different address with equal text proves that the name was duplicated, so the caller may
    // reuse its buffer after the call.
    EXPECT_NE(array->m_pSrcs[0].szFile, name);
    EXPECT_STREQ(array->m_pSrcs[0].szFile, name);
    EXPECT_EQ(array->m_pSrcs[1].szFile, nullptr);
    EXPECT_EQ(array->m_pSrcs[1].uiMemorySize, 16u);

    // The event is unknown, then the sources cannot be copied: nothing stays.
    const uint32_t used = Used();
    // The baseline already includes the array of the first post, which is still queued; only what
    // this refused post adds would show.
    EXPECT_EQ(PostEvent(999, kObj, 0, nullptr, nullptr, 2, infos), SE_INVALID_PLAYING_ID);
    EXPECT_EQ(Used(), used);
    FillDevice();
    const uint32_t filled = Used();
    EXPECT_EQ(PostEvent(kEvent, kObj, 0, nullptr, nullptr, 2, infos), SE_INVALID_PLAYING_ID);
    EXPECT_EQ(Used(), filled);
}

TEST_F(SoundEngineCallsTest, VolumeThresholdAndVoiceLimitFollowTheirPriorities)
{
    struct Case {
        float dB;
        SERESULT result;
    };
    // Both ends of the range, -96.3 and 0, are accepted, and a step of 0.1 beyond either is
    // refused. The -6 case comes last because the checks below expect it to be the value in force.
    for (const Case& c : {Case{-96.3f, SE_Success}, Case{0.0f, SE_Success}, Case{-96.4f, SE_InvalidParameter},
                          Case{0.1f, SE_InvalidParameter}, Case{-6.0f, SE_Success}})
        EXPECT_EQ(SetVolumeThreshold(c.dB), c.result) << c.dB;
    EXPECT_FLOAT_EQ(g_fVolumeThresholdDB, -6.0f);
    // The linear value is 10^(dB/20), so -6 dB gives 10^-0.3, about 0.501187.
    EXPECT_NEAR(g_fVolumeThreshold, 0.501187f, 1e-5f);
    // A bank's default does not override the game's value.
    EXPECT_EQ(SetVolumeThresholdInternal(-40.0f, SeCommandPriority_InitDefault), SE_Success);
    EXPECT_FLOAT_EQ(g_fVolumeThresholdDB, -6.0f);

    EXPECT_EQ(SetMaxNumVoicesLimitInternal(0, SeCommandPriority_Game), SE_InvalidParameter);
    // The default takes effect because the game has set no valid limit yet; the refused 0 above
    // must not count as one. After the game's 20, the default of 8 still reports success but
    // changes nothing.
    EXPECT_EQ(SetMaxNumVoicesLimitInternal(12, SeCommandPriority_InitDefault), SE_Success);
    EXPECT_EQ(CSeURenderer::m_GlobalLimiter.m_u16LimiterMax, 12);
    EXPECT_EQ(SetMaxNumVoicesLimitInternal(20, SeCommandPriority_Game), SE_Success);
    EXPECT_EQ(SetMaxNumVoicesLimitInternal(8, SeCommandPriority_InitDefault), SE_Success);
    EXPECT_EQ(CSeURenderer::m_GlobalLimiter.m_u16LimiterMax, 20);
}

TEST_F(SoundEngineCallsTest, LoadBankRefusesBadImagesAtOnceAndWaitsForTheBankThread)
{
    const uint32_t id = 0x12345678;
    const std::vector<uint8_t> built = SeBankBuilder(id).Media({{7, std::vector<uint8_t>(16, 1)}}).Build();
    alignas(32) uint8_t bank[256] = {};
    ASSERT_LE(built.size(), sizeof bank);
    std::memcpy(bank, built.data(), built.size());
    const auto size = static_cast<uint32_t>(built.size());
    SeUniqueID bankID = 0;
    EXPECT_EQ(LoadBank(nullptr, size, bankID), SE_InvalidParameter);
    // The buffer is aligned to 32 bytes, so an address 16 bytes further on is not.
    EXPECT_EQ(LoadBank(bank + 16, size, bankID), SE_InvalidParameter);
    EXPECT_EQ(LoadBank(bank, 23, bankID), SE_InvalidParameter);
    EXPECT_TRUE(Trace().empty());

    // No room for the completion's record: refused at once.
    FillDevice();
    EXPECT_EQ(LoadBank(bank, size, bankID), SE_InsufficientMemory);
    ReleaseFill();

    // The waited calls answer once the bank thread has run them.
    SeDeadline deadline("the bank thread's answers to the waited calls");
    EXPECT_EQ(LoadBank(bank, size, bankID), SE_Success);
    EXPECT_EQ(bankID, id);
    EXPECT_NE(g_pBankManager->BankList().Get(id), nullptr);
    EXPECT_EQ(LoadBank(bank, size, bankID), SE_BankAlreadyLoaded);

    // The unload completes once the audio thread released the bank.
    SeMemPoolId pool = 0;
    {
        SeAudioThreadStandIn audio;
        EXPECT_EQ(UnloadBank(id, &pool), SE_Success);
    }
    EXPECT_EQ(pool, SE_INVALID_POOL_ID);
    EXPECT_EQ(g_pBankManager->BankList().Get(id), nullptr);
    EXPECT_EQ(g_pBankManager->NumMedia(), 0u);
    // The bank is already gone, so the call succeeds without an audio thread to answer it.
    EXPECT_EQ(UnloadBank(id, nullptr), SE_Success);
}

TEST_F(SoundEngineCallsTest, SingleMediaOfTheEngineIsServedAndFreedOnceThroughTheFreeHook)
{
    const uint32_t before = Used();
    // The image passes to the engine with the load: the test never frees it, and the final Used()
    // check would show a block left over.
    auto* image = static_cast<uint8_t*>(SE::AllocHook(16));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GESndLoadSingleMedia(5, 9, 44, image, 16, true, false, true), SE_Success);
    // A second user of the same media shares the first image.
    EXPECT_EQ(GESndLoadSingleMedia(5, 9, 44, image, 16, true, false, true), SE_Success);
    // Nothing to register.
    EXPECT_EQ(GESndLoadSingleMedia(5, 9, 45, image, 0, true, false, true), SE_Success);
    EXPECT_EQ(g_pBankManager->NumMedia(), 1u);
    CSeUsageSlot* slot = nullptr;
    const SeMediaInfo media = g_pBankManager->GetMedia(44, slot);
    EXPECT_EQ(media.pInMemoryData, image);
    EXPECT_EQ(media.uInMemoryDataSize, 16u);
    EXPECT_EQ(slot, nullptr);
    // Pairs with GetMedia above. Without it that use would stay counted and the two releases below
    // would not remove the media.
    g_pBankManager->ReleaseMedia(44);

    GESndReleaseSingleMedia(44);
    // Two loads were made, so the first release only drops one user and the media stays until the
    // second.
    EXPECT_EQ(g_pBankManager->NumMedia(), 1u);
    GESndReleaseSingleMedia(44);
    EXPECT_EQ(g_pBankManager->NumMedia(), 0u);
    // A release for media that is no longer there must do nothing, in particular not free the
    // image again.
    GESndReleaseSingleMedia(44);
    EXPECT_EQ(Used(), before);
}

// A factory that makes nothing is enough here, since the test registers it and checks the count
// but never creates an effect.
SE::ISePlugin* NoPlugin(SE::ISePluginMemAlloc*)
{
    return nullptr;
}

TEST_F(SoundEngineCallsTest, DirectCallsReachTheirManagers)
{
    EXPECT_EQ(GetSourcePlayPosition(1, nullptr), SE_InvalidParameter);
    // Starts at -1 so that the 0 expected after the failed query proves that the call wrote the
    // output.
    SeTimeMs position = -1;
    EXPECT_EQ(GetSourcePlayPosition(1, &position), SE_Fail);
    EXPECT_EQ(position, 0);
    // A source at frame 250 of a 1,000 Hz media.
    const SeBufferPosInformation info = {250, 1.0f, 1000, 1000};
    g_pPositionRepository->UpdatePositionInfo(1, &info, this);
    EXPECT_EQ(GetSourcePlayPosition(1, &position), SE_Success);
    // 250 frames at 1,000 frames per second are 250 ms.
    EXPECT_EQ(position, 250);
    g_pPositionRepository->RemovePlayingID(1);

    EXPECT_EQ(RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_REVERB, NoPlugin, nullptr), SE_Success);
    // The same plug-in ids cannot be registered twice, and the refused attempt leaves the count at
    // 1.
    EXPECT_EQ(RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_REVERB, NoPlugin, nullptr), SE_Fail);
    EXPECT_EQ(CSeEffectsMgr::NumRegistered(), 1u);

    // No instance plays: no game object has a radius.
    SeGameObjDstArray radii;
    EXPECT_EQ(Query::GetMaxRadius(radii), SE_Success);
    EXPECT_EQ(radii.Length(), 0u);
    radii.Term();
}

} // namespace

} // namespace SoundEngineCallsTest_cpp
