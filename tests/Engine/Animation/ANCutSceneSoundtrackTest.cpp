// Cutscene soundtracks: when an event starts, the play position reported as
// an advance that never goes back, the sound engine's extrapolated position
// held within half a second of what has played, events that play nothing telling their
// emitter at once, the re-read cache behind the sound engine's callbacks,
// the loader pushing while the engine reads; and the resource's audio
// chunks feeding the soundtracks, with sub-chunks out of range passed over.
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../Audio2/ADTestAudioEvents.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Animation/ANCutSceneSoundtrack2.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Resources/RZCutScene.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/CutSceneWriter.h"

namespace ANCutSceneSoundtrackTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kEventHash = 0x99;
// A handle past the resource table: it never names an event.
constexpr ResourceHandle kUnknownEvent = 0x7FFF0001;
constexpr uint32_t kStream = 0x51;
// The CRC that means no stream: an event carrying it plays nothing, and GetStreamCRC() returns it
// once an event has been cancelled.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint8_t kPlaying = 4;

// Drives one soundtrack against real audio and bank managers, with the recorder in place of the
// sound engine. The fixture is its own logic hook, so the messages meant for the emitter arrive in
// SendMessage() below.
class ANCutSceneSoundtrackTest : public RZModelTest, public GOLogicStandIn::Hooks {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        // The function-local static runs StaticInit() once per process, however many tests use the
        // fixture; the comma expression only gives it a value to hold.
        static const bool pools = (GLLogicInstance::StaticInit(), true);
        (void)pools;
        GOLogicStandIn::SetHooks(this);
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mpEmitter = new GOGameObj(0, GAMEOBJ_BASE);
        mpEmitter->flags |= GOGameObj::kFlagsFullyActive;
        mpEmitter->AddLogicInstance(new GLLogicInstance);
        mObjects->Register(mpEmitter);
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mBanks = std::make_unique<ADAudioBankMgr>();
        gpAudioBankMgrPtr = mBanks.get();
        // Despite its constant-style name this is a member, set again for each test because
        // TearDown() clears the events.
        kEvent = mEvents.Add(kEventHash);
    }

    // The order matters: the soundtrack goes first because its destruction unregisters its stream
    // from the bank manager. Each manager is then destroyed before its global pointer is cleared,
    // so that its destructor still finds itself as the current one.
    void TearDown() override
    {
        mSoundtrack.reset();
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mBanks.reset();
        gpAudioBankMgrPtr = nullptr;
        mEvents.Clear();
        SoundEngineRecorder::Reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GOLogicStandIn::SetHooks(nullptr);
        RZModelTest::TearDown();
    }

    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        // The payload type depends on the id, so the cast is made only after the id has matched.
        // The data is copied because the payload belongs to the sender.
        if (id == ADSoundEnded_MsgData::kMsgSoundEnded)
            mEnded.push_back(*static_cast<ADSoundEnded_MsgData*>(payload));
        return 0;
    }

    // Builds an event on the emitter that is otherwise valid; tests change the time, the stream or
    // the event handle to reach the case they want.
    ANAudioEventInfos Event(float time, uint32_t stream = kStream) const
    {
        ANAudioEventInfos event;
        event.mfTime = time;
        event.mhEvent = kEvent;
        event.muiStreamCRC = stream;
        event.mhObject = mpEmitter->GetHandle();
        return event;
    }

    // Pushes bytes of the stream as the loader would.
    void Push(std::vector<uint8_t> bytes, uint32_t crc = kStream)
    {
        // The memory stream reads from the vector, which was taken by value and so stays alive
        // until LoadChunk() has returned.
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        mSoundtrack->LoadChunk(stream, static_cast<uint32_t>(bytes.size()), 0, 0.0f, crc);
    }

    bool IsRegistered(uint32_t crc) const
    {
        ADIndirectStreamInfos found;
        return mBanks->FindIndirectStream(crc, found);
    }

    ADAudioHandle* Sound(AudioHandle handle) const { return mAudio->ResolveHandle(handle); }
    // A sound posted in the current audio frame reports no advance, so tests step the frame
    // counter before they expect a position.
    void NextFrame() { mAudio->SetFrame(mAudio->GetFrame() + 1); }

    ADTestAudioEvents mEvents;
    ResourceHandle kEvent = kNoResourceHandle;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    std::unique_ptr<ADAudioBankMgr> mBanks;
    std::unique_ptr<GOGameObjMgr> mObjects;
    GOGameObj* mpEmitter = nullptr;
    // Built before SetUp() has made the managers, which is why nothing is queued on it until a
    // test has called Init().
    std::unique_ptr<ANCutSceneSoundtrack2> mSoundtrack = std::make_unique<ANCutSceneSoundtrack2>();
    std::vector<ADSoundEnded_MsgData> mEnded;
};

// With the clock at 1.0, an event at 1.01 starts and one at 1.02 waits, so the limit of one frame
// lies between 10 and 20 ms. An event at 0.5 is already late and starts at once.
TEST_F(ANCutSceneSoundtrackTest, AnEventLessThanOneFrameAheadStartsThisFrame)
{
    struct Case {
        float eventTime;
        bool started;
    };
    for (const Case c : {Case{1.01f, true}, Case{1.02f, false}, Case{0.5f, true}}) {
        // The previous soundtrack was freed at the end of the last round, so kStream is free to be
        // registered again.
        mSoundtrack = std::make_unique<ANCutSceneSoundtrack2>();
        mSoundtrack->Init(4096, false);
        mSoundtrack->QueueNextAudioEvent(Event(c.eventTime));
        mSoundtrack->Update(1.0f, kPlaying);
        EXPECT_EQ(mSoundtrack->GetAudioHandle() != kInvalidAudioHandle, c.started) << c.eventTime;
        // The current event is the one still waiting to start; once its sound has been posted
        // there is none.
        EXPECT_EQ(mSoundtrack->HasCurrentEvent(), !c.started) << c.eventTime;
        EXPECT_EQ(IsRegistered(kStream), c.started);
        mSoundtrack.reset();
        EXPECT_FALSE(IsRegistered(kStream)) << "unregistered when freed";
    }
    // The event at 1.02 was freed while still waiting, and that sends no message either.
    EXPECT_TRUE(mEnded.empty());
}

// Update() returns the progress since the furthest position reported so far. 500 ms gives 0.5; 300
// ms lies behind that mark and gives 0; 600 ms gives 0.1, measured from 500 and not from 300; 600
// ms again gives 0.
TEST_F(ANCutSceneSoundtrackTest, TheReportedAdvanceNeverGoesBackAndANewEventStartsFromZero)
{
    mSoundtrack->Init(4096, false);
    mSoundtrack->QueueNextAudioEvent(Event(0.0f));
    EXPECT_EQ(mSoundtrack->Update(0.0f, kPlaying), 0.0f) << "not started by the engine yet";
    const AudioHandle first = mSoundtrack->GetAudioHandle();
    ASSERT_NE(first, kInvalidAudioHandle);
    const uint32_t kFirstId = Sound(first)->GetPlayingId();
    ASSERT_NE(kFirstId, 0u);
    NextFrame();
    struct Report {
        int32_t ms;
        float advance;
    };
    for (const Report r : {Report{500, 0.5f}, Report{300, 0.0f}, Report{600, 0.1f}, Report{600, 0.0f}}) {
        // The extrapolated and played positions are set equal, so the half-second limit plays no
        // part here.
        SoundEngineRecorder::SetSourcePlayPosition(kFirstId, r.ms, r.ms);
        EXPECT_NEAR(mSoundtrack->Update(0.0f, kPlaying), r.advance, 1e-6f) << r.ms;
    }
    // The second event has a stream of its own, since an event whose stream is already registered
    // would play nothing.
    mSoundtrack->QueueNextAudioEvent(Event(1.0f, kStream + 1));
    mSoundtrack->Update(1.0f, kPlaying);
    const AudioHandle second = mSoundtrack->GetAudioHandle();
    ASSERT_NE(second, first);
    bool stopped = false;
    // One trace line has to carry the call, the action and the first sound's playing id together;
    // the same action on another sound does not count.
    for (const std::string& line : SoundEngineRecorder::TakeTrace()) {
        stopped = stopped || (line.find("ExecuteActionOnEvent") != std::string::npos &&
                              line.find("action=0") != std::string::npos &&
                              line.find("playing=" + std::to_string(kFirstId)) != std::string::npos);
    }
    EXPECT_TRUE(stopped) << "the previous sound stops";
    ASSERT_NE(Sound(second), nullptr);
    const uint32_t kSecondId = Sound(second)->GetPlayingId();
    NextFrame();
    // 200 ms is behind the 600 ms the first sound had reached, so an advance of 0.2 shows that the
    // mark was set back to zero for the new event.
    SoundEngineRecorder::SetSourcePlayPosition(kSecondId, 200, 200);
    EXPECT_NEAR(mSoundtrack->Update(1.0f, kPlaying), 0.2f, 1e-6f);
    // A paused sound returns 0, as one that has not moved, while -1 is kept for having no sound at
    // all; callers can tell the two apart.
    mSoundtrack->Pause(true);
    EXPECT_EQ(mSoundtrack->Update(1.0f, kPlaying), 0.0f);
    mSoundtrack->Pause(false);
    mSoundtrack->Stop(true);
    EXPECT_EQ(mSoundtrack->Update(1.0f, kPlaying), -1.0f) << "no sound";
}

TEST_F(ANCutSceneSoundtrackTest, ThePositionIsTheEnginesExtrapolationHeldWithinHalfASecondOfWhatHasPlayed)
{
    constexpr float kOffset = 0.25f;
    // kNever and kUnchecked share a value but belong to different fields: the first makes the
    // engine refuse without end, the second leaves the number of asks untested.
    constexpr unsigned int kNever = 0xFFFFFFFFu;
    constexpr unsigned int kUnchecked = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        int32_t extrapolated;
        int32_t played;
        unsigned int failures;
        uint32_t flags;
        float stored;
        float advance;
        unsigned int asks;
    };
    const uint32_t ended = ADAudioHandle::kEndReported;
    // Three refusals take four asks, the last one answered. When no answer comes the advance is 0
    // and the sound is kept. An ended sound is not asked about: its stored 2.0 s plus the offset
    // gives 2.25.
    const Case cases[] = {
        {"ahead of what has played", 800, 700, 0, 0, 0.0f, 1.05f, 1},
        {"held half a second ahead", 1400, 700, 0, 0, 0.0f, 1.45f, 1},
        {"asked again until the engine answers", 800, 700, 3, 0, 0.0f, 1.05f, 4},
        {"no answer", 800, 700, kNever, 0, 0.0f, 0.0f, kUnchecked},
        {"ended: its final position", 800, 700, 0, ended, 2.0f, 2.25f, 0},
    };
    for (const Case& c : cases) {
        // The new soundtrack is built before the old one is destroyed, but Init() and the event
        // come after the assignment, when the old one has already let go of kStream.
        mSoundtrack = std::make_unique<ANCutSceneSoundtrack2>();
        mSoundtrack->Init(4096, false);
        mSoundtrack->QueueNextAudioEvent(Event(0.0f));
        mSoundtrack->Update(0.0f, kPlaying);
        const AudioHandle sound = mSoundtrack->GetAudioHandle();
        ASSERT_NE(sound, kInvalidAudioHandle) << c.name;
        ADAudioHandle* posted = Sound(sound);
        // Read while the sound is alive, as the number of asks is looked up by this id after an
        // ended sound has been let go.
        const uint32_t id = posted->GetPlayingId();
        // The earlier plays (the start offset), then this one's duration.
        posted->AddDuration(kOffset);
        posted->AddDuration(c.stored);
        posted->SetState(c.flags);
        SoundEngineRecorder::SetSourcePlayPosition(id, c.extrapolated, c.played, c.failures);
        // The positions are set already, yet the posting frame still reports 0. The asks checked
        // below include this call, so a total of 1 shows that it did not ask the engine.
        EXPECT_EQ(mSoundtrack->Update(0.0f, kPlaying), 0.0f) << c.name << ": posted in this audio frame";
        NextFrame();
        // Nothing has been reported so far, so this first advance is the whole position, start
        // offset included.
        EXPECT_NEAR(mSoundtrack->Update(0.0f, kPlaying), c.advance, 1e-5f) << c.name;
        if (c.asks != kUnchecked) {
            EXPECT_EQ(SoundEngineRecorder::GetExtrapolatedAsks(id), c.asks) << c.name;
        }
        EXPECT_EQ(mSoundtrack->GetAudioHandle() == kInvalidAudioHandle, c.flags == ended)
            << c.name << ": an ended sound is let go once it has told its position";
    }
}

// When a start fails, whoever waits for the sound's end would wait for good, so the soundtrack
// sends the ended message itself, with an invalid audio handle.
TEST_F(ANCutSceneSoundtrackTest, AnEventThatPlaysNothingTellsItsEmitterAtOnce)
{
    ADIndirectStreamInfos taken;
    taken.muiFileId = kStream;
    // Takes kStream before any soundtrack asks for it, which makes the second case below fail on a
    // stream already in use.
    ASSERT_TRUE(mBanks->RegisterIndirectStream(taken));
    struct Case {
        const char* what;
        uint32_t stream;
        ResourceHandle event;
    };
    // Each case blocks the start in a different way. The last one uses kStream + 1, which is free,
    // so that the unknown event is the only thing wrong with it.
    const Case cases[] = {
        {"no stream", kNone, kEvent},
        {"stream registered already", kStream, kEvent},
        {"no audio handle", kStream + 1, kUnknownEvent},
    };
    for (const Case& c : cases) {
        // Cleared before the old soundtrack is replaced, so the count of one below would also
        // catch a message sent while that one is destroyed.
        mEnded.clear();
        mSoundtrack = std::make_unique<ANCutSceneSoundtrack2>();
        mSoundtrack->Init(4096, false);
        ANAudioEventInfos event = Event(0.0f, c.stream);
        event.mhEvent = c.event;
        mSoundtrack->QueueNextAudioEvent(event);
        // Runs the starting step by itself; the event's time equals the clock, so it is due at
        // once.
        mSoundtrack->ProcessPendingEvent(0.0f);
        EXPECT_EQ(mSoundtrack->GetAudioHandle(), kInvalidAudioHandle) << c.what;
        ASSERT_EQ(mEnded.size(), 1u) << c.what;
        EXPECT_EQ(mEnded[0].mhAudio, kInvalidAudioHandle);
        EXPECT_EQ(mEnded[0].mhObject, mpEmitter->GetHandle());
        // The cancelled CRC is kept apart from the stream CRC, which goes back to kNone. In the
        // first case both are kNone.
        EXPECT_EQ(mSoundtrack->GetCancelledCRC(), c.stream) << c.what;
        EXPECT_EQ(mSoundtrack->GetStreamCRC(), kNone) << c.what;
    }
    ADIndirectStreamInfos still;
    EXPECT_TRUE(mBanks->FindIndirectStream(kStream, still)) << "another owner's stream is left alone";
    // A null owner shows that the entry is still the one registered above and that no soundtrack
    // put its own in its place.
    EXPECT_EQ(still.mpOwner, nullptr);
}

// The first read uses the block up, so a second read of the same range can only be answered from
// the cache. A block of kCacheBytes + 4 is too big for it: the ready callback says no and the read
// returns 0 bytes.
TEST_F(ANCutSceneSoundtrackTest, ABlockReadAgainAfterTheRingLetItGoComesFromTheCache)
{
    struct Case {
        uint32_t size;
        bool cached;
    };
    for (const Case c : {Case{1024, true}, Case{ANCutSceneSoundtrack2::kCacheBytes + 4, false}}) {
        mSoundtrack = std::make_unique<ANCutSceneSoundtrack2>();
        mSoundtrack->Init(c.size, false);
        mSoundtrack->QueueNextAudioEvent(Event(0.0f));
        mSoundtrack->ProcessPendingEvent(0.0f);
        std::vector<uint8_t> bytes(c.size);
        // The values run 0, 7, 14 and so on, and repeat only after 256 bytes because 7 is odd, so
        // data shifted by less than that fails the comparison.
        for (uint32_t i = 0; i < c.size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        Push(bytes);
        // The callbacks are static and find their soundtrack through this untyped owner pointer,
        // as they do when the sound engine calls them.
        void* owner = static_cast<void*>(mSoundtrack.get());
        ASSERT_TRUE(ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(owner, kStream, 0, c.size)) << c.size;
        std::vector<uint8_t> read(c.size);
        ASSERT_EQ(ANCutSceneSoundtrack2::GetIndirectStreamAudioDataCallback(owner, read.data(), kStream, 0, c.size),
                  c.size);
        EXPECT_EQ(read, bytes);
        // Starts from zeros, so the comparison below can pass only if the second read really
        // copied the data.
        std::vector<uint8_t> again(c.size, 0);
        EXPECT_EQ(ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(owner, kStream, 0, c.size), c.cached);
        EXPECT_EQ(ANCutSceneSoundtrack2::GetIndirectStreamAudioDataCallback(owner, again.data(), kStream, 0, c.size),
                  c.cached ? c.size : 0u)
            << c.size;
        if (c.cached) {
            EXPECT_EQ(again, bytes);
        }
    }
}

// There is little to check but the end state: the test is meant to crash, hang or trip a thread
// checker if the soundtrack's locking breaks.
TEST_F(ANCutSceneSoundtrackTest, PushesFromTheLoaderAndReadsFromTheEngineRunBesideEventsAndFrees)
{
    mSoundtrack->Init(256, false);
    mSoundtrack->QueueNextAudioEvent(Event(0.0f));
    mSoundtrack->ProcessPendingEvent(0.0f);
    std::atomic<bool> done{false};
    // Both threads use mSoundtrack and done directly, so the soundtrack must not be replaced, nor
    // this function left, before they are joined.
    std::thread loader([this, &done] {
        const std::vector<uint8_t> bytes(64, 0x5A);
        for (int i = 0; i < 200 && !done.load(); ++i)
            Push(bytes);
    });
    std::thread engine([this, &done] {
        std::vector<uint8_t> read(64);
        for (int i = 0; i < 200 && !done.load(); ++i) {
            // The results are ignored, because whether data is there depends on how the threads
            // happen to interleave.
            ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(mSoundtrack.get(), kStream, 0, 64);
            ANCutSceneSoundtrack2::GetIndirectStreamAudioDataCallback(mSoundtrack.get(), read.data(), kStream, 0, 64);
        }
    });
    // Queues and frees on the main thread, so the stream can be taken away between a ready answer
    // and the read that follows it.
    for (int i = 0; i < 50; ++i) {
        mSoundtrack->QueueNextAudioEvent(Event(0.0f));
        mSoundtrack->FreeAudioEvents();
    }
    done.store(true);
    // Both joins come before the last free, so that the final check sees a soundtrack no other
    // thread is using.
    loader.join();
    engine.join();
    mSoundtrack->FreeAudioEvents();
    EXPECT_EQ(mSoundtrack->GetAudioHandle(), kInvalidAudioHandle);
}

// Loads a whole cutscene resource and looks at the soundtracks it fills. The fixture makes no
// audio managers; a test that starts a sound has to bring its own.
class RZCutSceneAudioTest : public RZModelTest {
protected:
    void TearDown() override
    {
        SoundEngineRecorder::Reset();
        RZModelTest::TearDown();
    }

    // One object; track 0 streams (4096-byte slots), cue 0 is carried in
    // the streamed audio of track 0, cue 1 names a track past the last;
    // chunk 1 is the audio chunk.
    RZCutScene* Load(const std::vector<ChunkWriter>& audio)
    {
        CutSceneHeader header;
        header.duration = 2.0f;
        header.trackValues = {4096};
        // Cue 0 starts at 0.5 and names its event by the hash 0xEE, which the streamed event test
        // gives to a real event.
        header.cues = {{1, 0, 0.5f, 0xEE, kNone, kNone}, {0, 7, 0.0f, 0xEF, kNone, kNone}};
        header.objects = {{0x100, kNone, kNone, kNone, 0.0f, 2.0f}};
        // Each load names a new resource: an unloaded one stays known by its name.
        const uint32_t name = 0xC0DE + muiLoads++;
        EXPECT_TRUE(LoadLibrary(kChunkCutSceneLibrary, {CutSceneRecord(name, header)}));
        RZCutScene* cutscene = Find<RZCutScene>(CM_RESOURCE_CUTSCENE, name);
        if (cutscene == nullptr)
            return nullptr;
        CutSceneData data;
        data.chunks = {{0.0f, 1.0f, true, {Bytes(8, 0xA0)}}, {1.0f, 2.0f, false, {Bytes()}}};
        ChunkWriter chunk(kChunkCutSceneAudio);
        // The sub-chunks keep the order given, so an event can come before the audio block that
        // belongs to it.
        for (const ChunkWriter& sub : audio)
            chunk.Sub(sub);
        // The audio list runs beside the chunk list, entry for entry: chunk 0 has none and chunk 1
        // gets the built one.
        data.audio = {Bytes(), chunk.Build()};
        data.skipBlocks = {Bytes(8, 0x5A)};
        // Kept in a member because two streams read it in turn, the second from the beginning
        // again.
        mData = CutSceneDataBytes(data);
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        LDChunk record;
        LDChunk first;
        // LoadDiscardableData() expects the stream to stand after the record's header and that of
        // its first sub-chunk, so both are read here.
        EXPECT_TRUE(record.Read(stream) && record.ReadSub(first, stream));
        EXPECT_TRUE(cutscene->LoadDiscardableData(record, stream, 0));
        // The refresh reads the chunks that are wanted, so chunk 1 has to be requested first.
        cutscene->RequestChunk(1);
        BUMemStream refresh(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        cutscene->RefreshChunks(refresh, 0);
        return cutscene;
    }

    Bytes mData;
    uint32_t muiLoads = 0;
};

TEST_F(RZCutSceneAudioTest, AnAudioChunkQueuesItsEventAndPushesItsAudioOnTheTrack)
{
    CutSceneAudioEvent event;
    event.streamCRC = kStream;
    event.streamKey = 0x77;
    const Bytes audio(64, 0x3C);
    RZCutScene* cutscene = Load({CutSceneAudioEventChunk(event), CutSceneAudioBlockChunk(kNone, 0, 1.0f, audio)});
    ASSERT_NE(cutscene, nullptr);
    EXPECT_EQ(cutscene->GetChunks()[1].muiState.load(), RZCutSceneChunk::kLoaded);
    ASSERT_EQ(cutscene->GetActiveSoundtrackCount(), 1u) << "the resource's own track, no game-code sound";
    EXPECT_EQ(cutscene->GetSoundtrack(1), nullptr);
    ANCutSceneSoundtrack2* track = cutscene->GetSoundtrack(0);
    // Nothing has called Update() yet, so the event still waits; its audio can be pushed and read
    // before the sound starts.
    EXPECT_TRUE(track->HasCurrentEvent());
    ASSERT_TRUE(ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(track, kStream, 0, 64));
    std::vector<uint8_t> read(64);
    EXPECT_EQ(ANCutSceneSoundtrack2::GetIndirectStreamAudioDataCallback(track, read.data(), kStream, 0, 64), 64u);
    EXPECT_EQ(read, audio);
    // Destroys the soundtracks, so the track pointer must not be used after this call.
    cutscene->FreeAudioData();
    EXPECT_EQ(cutscene->GetSoundtrack(0), nullptr);
}

// The event word of a streamed event, as the writer lays it down, is the
// size of its stream: the sound engine reads the indirect stream the event
// registers as a file of that many bytes.
TEST_F(RZCutSceneAudioTest, AStreamedEventsWordIsTheSizeOfTheIndirectStreamItRegisters)
{
    constexpr uint32_t kCueEvent = 0xEE;
    constexpr uint32_t kStreamKey = 0x77;
    ADTestAudioEvents events;
    RZResource* named = RZResourceMgrBC::GetRes(events.Add(kCueEvent), false);
    ASSERT_NE(named, nullptr);
    // The cue knows its event only by hash, so the resource has to be found by name before the
    // track can start it.
    gpResourceMgrPtr->EnterInHash(named);
    auto audio = std::make_unique<ADAudio2Mgr>();
    gpAudio2MgrPtr = audio.get();
    auto banks = std::make_unique<ADAudioBankMgr>();
    gpAudioBankMgrPtr = banks.get();

    const Bytes samples(192, 0x3C);
    CutSceneAudioEvent event;
    event.streamCRC = kStream;
    event.streamKey = kStreamKey;
    event.eventWord = static_cast<uint32_t>(samples.size());
    RZCutScene* cutscene = Load({CutSceneAudioEventChunk(event), CutSceneAudioBlockChunk(kNone, 0, 1.0f, samples)});
    ASSERT_NE(cutscene, nullptr);
    ANCutSceneSoundtrack2* track = cutscene->GetSoundtrack(0);
    ASSERT_NE(track, nullptr);
    // 0.5 is the time of cue 0, so the event is due in this update.
    track->Update(0.5f, kPlaying);
    EXPECT_NE(track->GetAudioHandle(), kInvalidAudioHandle);
    ADIndirectStreamInfos registered;
    ASSERT_TRUE(banks->FindIndirectStream(kStream, registered));
    // The event word was set to 192, the number of sample bytes, and comes back as the size of the
    // registered stream; the stream key comes back as its value.
    EXPECT_EQ(registered.muiSize, samples.size());
    EXPECT_EQ(registered.muiValue, kStreamKey);

    cutscene->FreeAudioData();
    EXPECT_FALSE(banks->FindIndirectStream(kStream, registered));
    // Entered by hand above, so it is taken out by hand while the event resource still exists.
    gpResourceMgrPtr->RemoveFromHash(named);
    // Each manager takes what is left with it while it is the current one.
    banks.reset();
    gpAudioBankMgrPtr = nullptr;
    audio.reset();
    gpAudio2MgrPtr = nullptr;
}

// A sub-chunk that does not fit is skipped by itself: the chunk still ends up loaded and no track
// receives an event or audio from it.
TEST_F(RZCutSceneAudioTest, SubChunksOutOfRangeOrForOtherLanguagesArePassedOver)
{
    struct Case {
        const char* what;
        CutSceneAudioEvent event;
    };
    CutSceneAudioEvent base;
    base.streamCRC = kStream;
    CutSceneAudioEvent badCue = base;
    // There are two cue records, 0 and 1, so 2 is the first index past them.
    badCue.cue = 2;
    CutSceneAudioEvent badTrack = base;
    badTrack.track = 9;
    CutSceneAudioEvent otherTrack = base;
    otherTrack.track = 1;
    CutSceneAudioEvent noLanguage = base;
    noLanguage.languages = 0;
    const Case cases[] = {
        {"a cue past the cue records", badCue},
        {"a track past the soundtracks", badTrack},
        {"a cue of another track", otherTrack},
        {"no language of the package", noLanguage},
    };
    for (const Case& c : cases) {
        // The two blocks go wrong in their own ways in each case: one names track 9, the other
        // claims 4096 bytes but holds 16.
        RZCutScene* cutscene =
            Load({CutSceneAudioEventChunk(c.event), CutSceneAudioBlockChunk(kNone, 9, 1.0f, Bytes(16, 1)),
                  CutSceneAudioBlockChunk(kNone, 0, 1.0f, Bytes(16, 1), 4096)});
        ASSERT_NE(cutscene, nullptr) << c.what;
        for (uint32_t i = 0; i < cutscene->GetActiveSoundtrackCount(); ++i)
            EXPECT_FALSE(cutscene->GetSoundtrack(i)->HasCurrentEvent()) << c.what << " track " << i;
        EXPECT_FALSE(
            ANCutSceneSoundtrack2::IndirectStreamIsDataReadyCallback(cutscene->GetSoundtrack(0), kStream, 0, 16))
            << c.what << ": a block claiming more than it holds is not pushed";
        EXPECT_EQ(cutscene->GetChunks()[1].muiState.load(), RZCutSceneChunk::kLoaded) << c.what;
        cutscene->UnloadDiscardableData();
    }
}

} // namespace

} // namespace ANCutSceneSoundtrackTest_cpp
