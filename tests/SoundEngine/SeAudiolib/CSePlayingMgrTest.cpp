/*
 * Posts events and drives the playing manager directly, then compares text records of plays,
 * instance ends and callbacks with expected lines. Tests that go through PostEvent load a small
 * hand-built bank first and then step audio frames, because a posted event is acted on in the
 * frame that follows. The others register playing ids by hand with AddPlayingID and have to undo
 * every count they took. Callbacks report through the shared call trace or the global gNotes, and
 * both must be emptied before the stretch a test checks.
 */
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "SeBankLoadFixture.h"
#include "SeTestBytes.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSePlayingMgrTest_cpp {

namespace {

using namespace SE::SoundEngine;

constexpr uint32_t kBank = 700;
constexpr SeGameObjectID kObj = 5;
// The bank's property values are 32-bit words, so a float probability is given as its bit pattern
// rather than converted to an integer.
constexpr uint32_t kProb50 = 0x42480000; // 50.0f
constexpr uint32_t kProb0 = 0;
using Prop = SeBankBuilder::Prop;
using Range = SeBankBuilder::Range;

// What the game's callback saw, recorded in the trace.
void RecordCallback(SeCallbackType type, SeCallbackInfo* info)
{
    // Only the end of an event carries an SeEventCallbackInfo here, so the cast depends on this
    // check. The cookie is printed as text, which means that whoever registers this callback for
    // SE_EndOfEvent must pass a C string.
    if (type == SE_EndOfEvent) {
        const auto* event = static_cast<SeEventCallbackInfo*>(info);
        SeCallTrace::Record("end-of-event pid=%u event=%u obj=%u cookie=%s", event->playingID, event->eventID,
                               event->gameObjID, static_cast<const char*>(info->pCookie));
        return;
    }
    SeCallTrace::Record("callback type=0x%x obj=%u", type, info->gameObjID);
}

// Has static storage because the callback reads it frames after the post, when a local of the
// posting function could be gone.
char gCookie[] = "game";

// Adds a registered game object, the golden bank and DSP mixing to the bank loading fixture. Every
// test starts with an empty trace and with one frame already run, which is why the first tick seen
// in a trace is 1 and not 0.
class CSePlayingMgrTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be checked here before the engine is used.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterGameObj(kObj), SE_Success);
        // Runs a frame so that the registration is dealt with before a test posts to the object;
        // the trace of it is then dropped.
        Frame();
        SeCallTrace::Clear();
    }

    // Sounds 0x100 (two frames long), 0x101 (one) and 0x102 (three);
    // events 100 (no action), 101 (play 0x100), 102 (play 0x100, then 0x101
    // after 10 ms with a 50 ms fade), 103 (0x101 after 0 to 20 ms at 50 %,
    // 0x102 at 0 %, a missing sound), 104 (0x102 after 500 ms).
    void LoadGoldenBank()
    {
        // Action 33 targets 0x103, which no entry defines, so event 103 also covers a play whose
        // sound cannot be found. Sound 0x100 is shared by actions 11 and 21, so that events 101
        // and 102 start the same node through actions of their own.
        const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
            {kHircSound, SeBankBuilder::Sound(0x100, 1)},
            {kHircSound, SeBankBuilder::Sound(0x101, 2)},
            {kHircSound, SeBankBuilder::Sound(0x102, 3)},
            {kHircAction, SeBankBuilder::PlayAction(11, 0x100)},
            {kHircAction, SeBankBuilder::PlayAction(21, 0x100)},
            {kHircAction,
             SeBankBuilder::PlayAction(22, 0x101, {{SePropID_DelayTime, 10}, {SePropID_TransitionTime, 50}})},
            {kHircAction,
             SeBankBuilder::PlayAction(31, 0x101, {{SePropID_Probability, kProb50}}, {{SePropID_DelayTime, 0, 20}})},
            {kHircAction, SeBankBuilder::PlayAction(32, 0x102, {{SePropID_Probability, kProb0}})},
            {kHircAction, SeBankBuilder::PlayAction(33, 0x103)},
            {kHircAction, SeBankBuilder::PlayAction(41, 0x102, {{SePropID_DelayTime, 500}})},
            {kHircEvent, SeBankBuilder::Event(100, {})},
            {kHircEvent, SeBankBuilder::Event(101, {11})},
            {kHircEvent, SeBankBuilder::Event(102, {21, 22})},
            {kHircEvent, SeBankBuilder::Event(103, {31, 32, 33})},
            {kHircEvent, SeBankBuilder::Event(104, {41})},
        };
        // Sources 1, 2 and 3 sound for two, one and three audio frames.
        const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
            {1, Media(2)}, {2, Media(1)}, {3, Media(3)}};
        ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
        SeCallTrace::Clear();
    }

    // Mono media at the output rate lasting that many audio frames.
    static std::vector<uint8_t> Media(uint32_t frames)
    {
        // The level reaches no expected line; only the number of samples matters, as it decides
        // the frame in which a sound ends.
        constexpr int16_t kLevel = 1000;
        return SeMonoPCM16Media(std::vector<int16_t>(frames * SE_LE_FRAMES, kLevel), SE_CORE_SAMPLERATE);
    }

    // The trace with frames counted from start ("+2 ...").
    static std::vector<std::string> TraceFrom(uint32_t start)
    {
        // Turns absolute ticks into distances from start, so a case's expected lines don't depend
        // on how many frames earlier cases ran. With start 7, "@9 pbi ..." becomes "+2 pbi ...".
        // The subtraction is unsigned, so lines from before start must have been cleared.
        std::vector<std::string> lines;
        for (const std::string& line : Trace()) {
            unsigned tick = 0;
            std::sscanf(line.c_str(), "@%u", &tick);
            lines.push_back("+" + std::to_string(tick - start) + line.substr(line.find(' ')));
        }
        return lines;
    }

    // Takes the common base so that events and actions can be checked alike.
    static int32_t Refs(CSeIndexable* object) { return object->RefCount(); }

    void TearDown() override
    {
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }

    // One audio frame, its voices mixed by the DSP.
    void Frame()
    {
        SeBankLoadTest::Frame();
        nn::snd::SendParameterToDsp();
    }

    // Calls Perform directly instead of the base fixture's Frame, but still hands each frame to
    // the DSP. Tests use it for the frames after the one that handles their post.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            g_pAudioMgr->Perform();
            nn::snd::SendParameterToDsp();
        }
    }

    // Builds the trace line expected for a play. The offset is the sample frame inside the audio
    // frame at which the sound starts, and ms is the fade time. The object is written as 5, so it
    // has to change together with kObj.
    static std::string Play(SeUniqueID node, SePlayingID pid, uint32_t offset, SeTimeMs ms = 0, uint32_t externals = 0)
    {
        char line[256];
        std::snprintf(line, sizeof line,
                      "node=0x%x play type=0 instigator=%u obj=5 ms=%d curve=4 pid=%u custom=0 externals=%u hist=0 "
                      "state=0 offset=%u cont=0 seq=0 first=1",
                      node, node, ms, pid, externals, offset);
        return line;
    }
};

// Each case posts one event and checks the whole trace, so a surplus or missing line fails as
// surely as a late one. The cases share one engine and their golden lines contain the playing ids,
// so inserting or reordering cases shifts the expected pid values.
TEST_F(CSePlayingMgrTest, PostedEventsPlayAtTheirFrameAndEndWithTheirLastInstance)
{
    LoadGoldenBank();
    struct Case {
        const char* name;
        SeUniqueID event;
        uint32_t seed;
        // The "+N" prefix counts audio frames of 160 sample frames from the post. For 10 ms, 327 =
        // 2 * 160 + 7 gives a play at +2 with offset 7, and the sound then spills into frame +3
        // and ends at +4.
        std::vector<std::string> golden;
        // Frames run after the first one. The default of 5 covers ticks +0 to +5, just enough for
        // the ranged delay case that ends at +5; a case with a later end needs its own count, as
        // the long delay does.
        int frames = 5;
    };
    // Playing ids count from 1, one per case.
    const Case cases[] = {
        {"no action", 100, 1, {"+0 end-of-event pid=1 event=100 obj=5 cookie=game"}},
        {"one play",
         101,
         1,
         {"+0 " + Play(0x100, 2, 0), "+2 pbi node=0x100 pid=2 end", "+2 end-of-event pid=2 event=101 obj=5 cookie=game"}},
        // 10 ms = 327 sample frames: two audio frames and 7; the one-frame
        // sound 7 samples into its frame sounds over two.
        {"second play delayed",
         102,
         1,
         {"+0 " + Play(0x100, 3, 0), "+2 " + Play(0x101, 3, 7, 50), "+2 pbi node=0x100 pid=3 end",
          "+4 pbi node=0x101 pid=3 end", "+4 end-of-event pid=3 event=102 obj=5 cookie=game"}},
        // Delay draw 28584: 571 frames (3 audio frames and 91); 30-bit draw 29.7 % plays.
        {"ranged delay plays",
         103,
         0xBEEF,
         {"+3 " + Play(0x101, 4, 91), "+5 pbi node=0x101 pid=4 end", "+5 end-of-event pid=4 event=103 obj=5 cookie=game"}},
        // Delay draw 18337: 366 frames (2 and 46); 51.6 % is skipped.
        {"ranged delay skipped", 103, 0xDEADBEEF, {"+2 end-of-event pid=5 event=103 obj=5 cookie=game"}},
        // 500 ms = 16,364 sample frames: 102 audio frames and 44; then three
        // frames of sound over four audio frames.
        {"long delay",
         104,
         1,
         {"+102 " + Play(0x102, 6, 44), "+106 pbi node=0x102 pid=6 end",
          "+106 end-of-event pid=6 event=104 obj=5 cookie=game"},
         110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeCallTrace::Clear();
        // Seeded before every post so that the delay and probability draws of a case don't depend
        // on the draws of the cases before it. An action that loses its draw still waits for its
        // delay: the skipped case ends at +2, not at +0.
        SERANDOM::g_uiRandom = c.seed;
        // Read before the post, so the frame that handles the event counts as +0.
        const uint32_t start = g_pAudioMgr->GetBufferTick();
        const SePlayingID id = PostEvent(c.event, kObj, SE_EndOfEvent, RecordCallback, gCookie);
        ASSERT_NE(id, SE_INVALID_PLAYING_ID);
        Frame();
        Frames(c.frames);
        EXPECT_EQ(TraceFrom(start), c.golden);
        // Nothing may be left over once the end is reported: no playing id and no playing
        // instance, or the next case would start with both.
        EXPECT_EQ(g_pPlayingMgr->NumPlayingIDs(), 0u);
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    }
}

// Follows the reference counts of an event, its two actions and its external sources from the post
// to the last end. Event 102 is used because its first action plays at once while the second waits
// 10 ms, so a playing instance and a pending action exist at the same time.
TEST_F(CSePlayingMgrTest, ReferencesReturnToTheBankAfterTheEnd)
{
    LoadGoldenBank();
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(102);
    ASSERT_NE(event, nullptr);
    std::vector<CSeAction*> actions;
    // The walk takes no references; the pointers stay valid because the event and the bank outlive
    // the checks.
    for (CSeAction* action = event->FirstAction(); action; action = action->pNextLightItem)
        actions.push_back(action);
    ASSERT_EQ(actions.size(), 2u);
    char name[] = "voice.wav";
    const SeExternalSourceInfo info{1, 2, name, nullptr, 0, 3};
    SeCustomParamType custom{};
    custom.pExternalSrcs = SeExternalSourceArray::Create(1, &info);
    ASSERT_NE(custom.pExternalSrcs, nullptr);
    // The post takes over one reference; the test keeps its own.
    custom.pExternalSrcs->AddRef();

    const SePlayingID id = PostEvent(102, kObj, SE_EndOfEvent, RecordCallback, gCookie, &custom, SE_INVALID_PLAYING_ID);
    // The message and the playing manager each hold the event or the sources.
    EXPECT_EQ(Refs(event), 3);
    EXPECT_EQ(custom.pExternalSrcs->m_cRefCount, 3u);
    Frame();
    // One action waits with its reference; the first instance plays and
    // holds the sources too.
    EXPECT_EQ(Refs(event), 2);
    // Two is an action's resting count, seen again at the end of the test. The first action has
    // already played and is back at it, while the delayed one has one reference more until it
    // runs.
    EXPECT_EQ(Refs(actions[0]), 2);
    EXPECT_EQ(Refs(actions[1]), 3);
    EXPECT_EQ(custom.pExternalSrcs->m_cRefCount, 4u);
    int32_t pbis = 0;
    int32_t pending = 0;
    ASSERT_TRUE(g_pPlayingMgr->GetCounts(id, pbis, pending));
    EXPECT_EQ(pbis, 1);
    EXPECT_EQ(pending, 1);
    // The post was handled at +0, so these are frames +1 to +4, and the delayed one-frame sound
    // ends in the last of them.
    Frames(4);
    EXPECT_FALSE(g_pPlayingMgr->GetCounts(id, pbis, pending));
    EXPECT_EQ(Trace().back().substr(Trace().back().find(' ') + 1), "end-of-event pid=1 event=102 obj=5 cookie=game");
    // The five lines are two plays, two instance ends and the end of the event. Checking the count
    // first guards the index below.
    ASSERT_EQ(Trace().size(), 5u);
    EXPECT_NE(Trace()[1].find("externals=1"), std::string::npos) << Trace()[1];
    // Bank and test references only.
    EXPECT_EQ(Refs(event), 2);
    EXPECT_EQ(Refs(actions[0]), 2);
    EXPECT_EQ(Refs(actions[1]), 2);
    EXPECT_EQ(custom.pExternalSrcs->m_cRefCount, 1u);
    // Gives back the test's own references, taken by AddRef and by GetPtrAndAddRef; otherwise both
    // objects would stay alive when the engine is torn down.
    custom.pExternalSrcs->Release();
    event->Release();
}

// Registers two playing ids with the same flags, one with a callback and one without, and reads
// back through SetPBI which flags were kept. No message is posted, so the counts are undone by
// hand at the end.
TEST_F(CSePlayingMgrTest, WithoutACallbackOnlyMarkersUserCuesAndPositionBitsStay)
{
    SeQueuedMsg_EventBase base{};
    base.GameObjID = kObj;
    base.PlayingID = 40;
    const uint32_t asked = SE_EndOfEvent | SE_Marker | SE_Duration | SE_MusicSyncUserCue | SE_MusicSyncBar |
                           SE_EnableGetSourcePlayPosition;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, nullptr, nullptr, asked, 9), SE_Success);
    // Both report positions; a third playing id's entry is not theirs to remove.
    int sources[3] = {};
    for (int i = 0; i < 3; ++i)
        g_pPositionRepository->AddSource(i == 0 ? 40 : i == 1 ? 71 : 72, &sources[i]);
    // 40 and 71 both leave 9 when divided by 31, so the two ids share a hash bucket and removing
    // the first must leave the second reachable. 72 leaves 10.
    base.PlayingID = 71;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, RecordCallback, gCookie, asked, 9), SE_Success);
    uint32_t flags = 0;
    // A null instance is enough here, as only the returned flags are of interest. The call still
    // counts as an instance and is paired with Remove, while AddPlayingID is paired with
    // RemoveItemActiveCount.
    EXPECT_EQ(g_pPlayingMgr->SetPBI(40, nullptr, &flags), SE_Success);
    EXPECT_EQ(flags, uint32_t{SE_Marker | SE_MusicSyncUserCue | SE_EnableGetSourcePlayPosition});
    EXPECT_EQ(g_pPlayingMgr->SetPBI(71, nullptr, &flags), SE_Success);
    EXPECT_EQ(flags, asked);
    // Both buckets of 31 are the same one.
    g_pPlayingMgr->Remove(40, nullptr);
    g_pPlayingMgr->RemoveItemActiveCount(40);
    g_pPlayingMgr->Remove(71, nullptr);
    g_pPlayingMgr->RemoveItemActiveCount(71);
    // Both ids asked for the end of the event, but only 71 has a callback to receive it.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@1 end-of-event pid=71 event=9 obj=5 cookie=game"}));
    SeTimeMs position = 0;
    EXPECT_EQ(g_pPositionRepository->GetCurrPosition(40, &position, false), SE_Fail);
    EXPECT_EQ(g_pPositionRepository->GetCurrPosition(71, &position, false), SE_Fail);
    EXPECT_EQ(g_pPositionRepository->GetCurrPosition(72, &position, false), SE_Success);
    // 72 was put into the repository directly and has no playing id in the manager, so nothing
    // else would take its entry away.
    g_pPositionRepository->RemovePlayingID(72);
    EXPECT_EQ(g_pPlayingMgr->NumPlayingIDs(), 0u);
}

// Records of the notifications a test asks for.
std::vector<std::string> gNotes;
// Formats each notification from the info structure that belongs to its type.
void RecordNote(SeCallbackType type, SeCallbackInfo* info)
{
    char line[160];
    switch (type) {
    case SE_Marker: {
        const auto* marker = static_cast<SeMarkerCallbackInfo*>(info);
        std::snprintf(line, sizeof line, "marker pid=%u id=%u pos=%u label=%s", marker->playingID,
                      marker->uIdentifier, marker->uPosition, marker->strLabel);
        break;
    }
    case SE_Duration: {
        const auto* duration = static_cast<SeDurationCallbackInfo*>(info);
        std::snprintf(line, sizeof line, "duration pid=%u %g/%g node=%u", duration->playingID, duration->fDuration,
                      duration->fEstimatedDuration, duration->audioNodeID);
        break;
    }
    case SE_EndOfDynamicSequenceItem: {
        const auto* item = static_cast<SeDynamicSequenceItemCallbackInfo*>(info);
        std::snprintf(line, sizeof line, "item pid=%u node=%u", item->playingID, item->audioNodeID);
        break;
    }
    case SE_SpeakerVolumeMatrix: {
        const auto* matrix = static_cast<SeSpeakerVolumeMatrixCallbackInfo*>(info);
        std::snprintf(line, sizeof line, "matrix pid=%u event=%u mask=%u", matrix->playingID, matrix->eventID,
                      matrix->uChannelMask);
        break;
    }
    case SE_MusicPlayStarted:
        std::snprintf(line, sizeof line, "music-started pid=%u", static_cast<SeEventCallbackInfo*>(info)->playingID);
        break;
    case SE_EndOfEvent:
        std::snprintf(line, sizeof line, "end pid=%u", static_cast<SeEventCallbackInfo*>(info)->playingID);
        break;
    // Every type without a case of its own is read as music information, so a new kind of
    // notification with another structure needs its own case above.
    default: {
        const auto* music = static_cast<SeMusicSyncCallbackInfo*>(info);
        // The bar notification comes without a cue name, and a null pointer must not reach %s.
        std::snprintf(line, sizeof line, "music type=0x%x beat=%g bar=%g grid=%g offset=%g cue=%s", music->musicSyncType,
                      music->fBeatDuration, music->fBarDuration, music->fGridDuration, music->fGridOffset,
                      music->pszUserCueName ? music->pszUserCueName : "-");
        break;
    }
    }
    gNotes.push_back(line);
}

// Sends the same eight notifications to four ids: 8 asks for nearly everything, 9 only for the
// end, 10 has flags but no callback, and 11 was never added. Only 8 may produce notes, seven of
// them, because it did not ask for beats.
TEST_F(CSePlayingMgrTest, NotificationsReachOnlyLiveRegisteredPlayingIds)
{
    gNotes.clear();
    SeQueuedMsg_EventBase base{};
    base.GameObjID = kObj;
    base.PlayingID = 8;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, RecordNote, nullptr,
                                          SE_Marker | SE_Duration | SE_EndOfDynamicSequenceItem |
                                              SE_SpeakerVolumeMatrix | SE_MusicPlayStarted | SE_MusicSyncBar |
                                              SE_MusicSyncUserCue,
                                          77),
              SE_Success);
    base.PlayingID = 9;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, RecordNote, nullptr, SE_EndOfEvent, 78), SE_Success);
    base.PlayingID = 10;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, nullptr, nullptr, SE_Marker, 79), SE_Success);
    // 32,728 sample frames are one second.
    const SeMusicGrid grid{32728, 4 * 32728, 16364, 0};
    char label[] = "cue";
    SeSpeakerVolumeMatrixCallbackInfo matrix{};
    matrix.uChannelMask = 3;
    SeTestPBIs instances;
    SeTestPBI& pbi = *instances.Make();
    for (SePlayingID id : {8u, 9u, 10u, 11u}) {
        // NotifyMarker takes its playing id from the instance, unlike the other calls, which get
        // it as an argument.
        pbi.m_UserParams.PlayingID = id;
        g_pPlayingMgr->NotifyMarker(&pbi, SeAudioMarker{4, 1600, label});
        g_pPlayingMgr->NotifyDuration(id, 2.5f, 3.0f, 0x100);
        g_pPlayingMgr->NotifyEndOfDynamicSequenceItem(id, 0x101, nullptr);
        g_pPlayingMgr->NotifySpeakerVolumeMatrix(id, matrix);
        g_pPlayingMgr->NotifyMusicPlayStarted(id);
        g_pPlayingMgr->NotifyMusic(id, SE_MusicSyncBar, grid);
        g_pPlayingMgr->NotifyMusic(id, SE_MusicSyncBeat, grid);
        g_pPlayingMgr->NotifyMusicUserCues(id, grid, "verse");
    }
    // The durations arrive in seconds: 4 * 32728 sample frames become a bar of 4, and 16364 a grid
    // of 0.5. The event id 77 is the one given to AddPlayingID, as the matrix passed in leaves
    // that field at zero.
    EXPECT_EQ(gNotes, (std::vector<std::string>{
                          "marker pid=8 id=4 pos=1600 label=cue",
                          "duration pid=8 2.5/3 node=256",
                          "item pid=8 node=257",
                          "matrix pid=8 event=77 mask=3",
                          "music-started pid=8",
                          "music type=0x200 beat=1 bar=4 grid=0.5 offset=0 cue=-",
                          "music type=0x2000 beat=1 bar=4 grid=0.5 offset=0 cue=verse",
                      }));
    // Ended, the playing id hears nothing more.
    gNotes.clear();
    // Id 8 did not ask for the end of the event, so ending it adds no note that would spoil the
    // check for silence.
    g_pPlayingMgr->RemoveItemActiveCount(8);
    pbi.m_UserParams.PlayingID = 8;
    g_pPlayingMgr->NotifyMarker(&pbi, SeAudioMarker{4, 1600, label});
    g_pPlayingMgr->NotifyMusicPlayStarted(8);
    EXPECT_TRUE(gNotes.empty());
    g_pPlayingMgr->RemoveItemActiveCount(9);
    g_pPlayingMgr->RemoveItemActiveCount(10);
    EXPECT_EQ(gNotes, std::vector<std::string>{"end pid=9"});
    // The notes live in the engine's heap.
    std::vector<std::string>().swap(gNotes);
}

// The end-of-event callback runs without the manager's lock: another
// thread can use the manager meanwhile, and the callback can post again.
SePlayingID gReposted = 0;
uint32_t gSeenFromThread = 0;
// Asks the manager for its count from a second thread and waits for the answer, then posts the
// same event once more. The second post uses RecordCallback, so its end shows in the trace.
void PostFromCallback(SeCallbackType, SeCallbackInfo* info)
{
    std::thread other([] { gSeenFromThread = g_pPlayingMgr->NumPlayingIDs(); });
    other.join();
    if (gReposted == 0)
        gReposted = PostEvent(static_cast<SeEventCallbackInfo*>(info)->eventID, kObj, SE_EndOfEvent, RecordCallback,
                              gCookie);
}

// Event 100 has no action, so its end is reported in the very frame that handles the post.
TEST_F(CSePlayingMgrTest, ACallbackCanPostAnEventWhileOtherThreadsUseTheManager)
{
    LoadGoldenBank();
    gReposted = 0;
    // A value the manager would not report here, so a callback that failed to run is told apart
    // from a count of 0.
    gSeenFromThread = 99;
    const SePlayingID first = PostEvent(100, kObj, SE_EndOfEvent, PostFromCallback, nullptr);
    Frame();
    // Would block for ever if the callback ran under the manager's lock.
    EXPECT_EQ(gSeenFromThread, 0u) << "the ended id is gone, the reposted one not made yet";
    ASSERT_NE(gReposted, SE_INVALID_PLAYING_ID);
    EXPECT_NE(gReposted, first);
    // The event posted from inside the callback is handled one frame later, hence tick 2. The
    // first end leaves no line, as PostFromCallback records nothing.
    Frame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@2 end-of-event pid=2 event=100 obj=5 cookie=game"}));
}

} // namespace

} // namespace CSePlayingMgrTest_cpp
