/*
 * Drives a CutscenePlayer through loading, transition, playback, skipping, stopping, replay and
 * destruction against the recorded engine of the fixture. Engine calls and messages become lines
 * of text, which Take returns and empties, so each comparison covers only what happened since the
 * last Take. Messages go in through Send, Event, ObjStart, ObjStop and End, while Step runs one
 * update, so the number of steps between checks is part of what is tested. A default step is 0.125
 * s. The busy, HUD and input mask state is static, which is why tests that run several cases reset
 * it between them.
 */
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "CutscenePlayerFixture.h"
#include "Engine/Animation/AnimType/ANCamera.h"

namespace CutscenePlayerTest_cpp {

namespace {

using Trace = std::vector<std::string>;

class CutscenePlayerTest : public CutscenePlayerFixture {};

// Follows one cutscene from creation to its reload. The order inside each expected trace matters,
// since the comparison is on whole vectors: a call that moves, repeats or disappears fails the
// test even when the final state is right.
TEST_F(CutscenePlayerTest, NormalPlayLoadsPlaysHandlesEachObjectAndReleasesEverythingAtTheEnd)
{
    MakePlayer();
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_LOADING);
    Step();
    EXPECT_EQ(State(), CP::STATE_LOADING) << "the actor's geometry is not in memory yet";
    // Loading is held back by this set alone: the step before it left the state unchanged, and two
    // steps after it the player is ready.
    mLoaded.insert(kGeometry);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_READY);
    EXPECT_EQ(Take(), (Trace{"LoadData 700", "Prepare 100", "Action 12"}));

    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_READY) << "waits for the transition to cover the view";
    EXPECT_EQ(Take(), (Trace{"Transition 0.500000 0.250000 0.500000", "Post screen 920C269F", "Post screen 49B34B5"}));
    // The flags go up when the play request is taken up, before the view is covered and before
    // playback starts.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 1u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetFlagCount(4), 1u);

    Send(mpPlayer, CP::kMsgTransitionCovered, nullptr);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
    EXPECT_EQ(Take(),
              (Trace{"Music on", "Play 100 cam 1E45", "camera 2945086D", "camera C0724323", "Post cammgr 1029BC5E",
                     "camobj BC29ED09", "dialog A7C97DFD", "bystander 4CBDF288", "Post timescale BBCC852B",
                     "InputMask 827", "Post hero 1FE209CA", "hero 5C1F604", "hero 6F36654C", "Action 20"}));
    EXPECT_EQ(VOManager::smiRetainCount, 1) << "voice-overs wait while the cutscene plays";
    const auto registration = PostedPayload<RegisterCamData>(CameraMsg::kRegister);
    EXPECT_EQ(registration.muiPriority, 12u);
    EXPECT_EQ(registration.muiLayer, 2u);
    EXPECT_EQ(registration.mhCamera, mCamera->GetHandle());
    EXPECT_EQ(registration.muiTransition, 0u) << "a camera blend time above 0 blends";
    EXPECT_EQ(PostedPayload<uint32_t>(CP::kMsgHeroCutsceneArg), 0x4E20u);

    // Each object starts: the actor's setting blends it in, the hero has none.
    CutSceneObjectStart_MsgData start;
    // The two objects differ by 0x08, which comes with the placement blend time of 0.5 s in the
    // actor's setting. The hero has no setting and gets 0x24 alone.
    EXPECT_EQ(ObjStart(mActor, start), 2u);
    EXPECT_EQ(start.muiFlags, 0x20u | 0x04u | 0x08u);
    EXPECT_EQ(start.mfPlacementBlendTime, 0.5f);
    EXPECT_EQ(ObjStart(mHero, start), 2u);
    EXPECT_EQ(start.muiFlags, 0x20u | 0x04u);

    // Each stops, in order; the last one fires the all-stopped actions.
    CutSceneObjectStop_MsgData stop;
    // The all-stopped action, the last line of the trace below, needs the stops of the actor, the
    // hero and the camera object. Leaving one of them out would keep "Action 80" from appearing.
    EXPECT_EQ(ObjStop(mActor, stop), 0u);
    EXPECT_EQ(stop.muiFlags, 0x80u) << "the actor's setting holds its last frame";
    EXPECT_FALSE(GLAPIGameObj::IsActive(mActor->GetHandle(), nullptr)) << "the setting leaves it inactive";
    EXPECT_EQ(ObjStop(mHero, stop), 0u);
    EXPECT_EQ(stop.muiFlags, 0x08u) << "the hero blends out without its own blend";
    EXPECT_EQ(stop.mfEndBlendTime, 0.2f);
    EXPECT_EQ(ObjStop(mCameraObject, stop), 0u);
    EXPECT_EQ(Take(), (Trace{"Post actor 9C988044", "Post hero 9C988044", "Post camobj 9C988044", "Action 80"}));
    const auto done = PostedPayload<CP::ObjectDone_MsgData>(CP::kMsgObjectDone);
    EXPECT_EQ(done.mhPlayer, mpPlayer->GetHandle());
    EXPECT_EQ(done.mhCutscene, kFirstHandle);
    EXPECT_EQ(done.muiHow, CP::ObjectDone_MsgData::kNormal);

    // The end notice is matched by cutscene handle. The wrong handle returns 0 and must leave
    // playback running, otherwise the matching notice after it would find nothing to end.
    EXPECT_EQ(End(kFirstHandle + 5), 0u) << "another cutscene's end is not this player's";
    EXPECT_EQ(End(kFirstHandle), 1u);
    Step();
    EXPECT_EQ(Take(), (Trace{"HideSkipPrompt", "bystander 2E5C66D6", "InputMask 0", "cammgr 201BB48", "Action 16",
                             "hero 8DC39EF4", "Post cammgr 43F8A0B6", "camobj BC29ED09", "Music off", "prompt B9219A2"}));
    EXPECT_EQ(VOManager::smiRetainCount, 0);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetFlagCount(4), 0u);
    EXPECT_EQ(GSM::smInputMask.GetTopKey(), 0u);
    EXPECT_EQ(Player()->GetPlayFlags() & CP::kPlayRequested, 0u);

    // Once the engine lets the resource go, the data loads again and waits for another play.
    EXPECT_EQ(State(), CP::STATE_BEFORELOADING);
    Step();
    EXPECT_EQ(State(), CP::STATE_BEFORELOADING);
    // The notice names the old handle, the one that has just finished. Until it arrives the player
    // stays in the state before loading, however many updates run; after it, four steps prepare
    // handle 101 and reach the ready state.
    Cutscene_MsgData released = Notice(kFirstHandle);
    Send(mpPlayer, CP::kMsgResourceReleased, &released);
    Step();
    Step();
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_READY);
    EXPECT_EQ(Take(), (Trace{"Prepare 101", "Action 12"})) << "the geometry stays requested";
}

TEST_F(CutscenePlayerTest, AnOpeningTransitionOfNoTimeStartsPlaybackOnTheNextUpdate)
{
    Options options;
    options.opening = false;
    Load(options);
    Take();
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    EXPECT_EQ(Take(), Trace{}) << "no transition screen is asked for";
    Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
    const Trace trace = Take();
    // Stops the test before the index below could run past the end of a short trace.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[1], "Play 100 cam 1E45");
}

TEST_F(CutscenePlayerTest, PlayWhileNotLoadedLoadsFirstThenPlays)
{
    Options options;
    options.loadAtStart = false;
    options.opening = false;
    MakePlayer(options);
    Step();
    EXPECT_EQ(State(), CP::STATE_NOTLOADED);
    mLoaded.insert(kGeometry);
    // Play arrives while nothing is loaded, so the request has to survive all the loading states.
    // The geometry is already present, and five steps are enough for both loading and starting.
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
}

TEST_F(CutscenePlayerTest, StoppedBeforePlaybackALaterPlayShowsItsTransitionAndRaisesItsFlagsAgain)
{
    Load();
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 1u);
    Send(mpPlayer, CP::kMsgStop, nullptr);
    // Checked without a step in between: the stop message itself lowers the flag and does not
    // leave it for the next update.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    // The transition screen reports late; nothing plays.
    Send(mpPlayer, CP::kMsgTransitionCovered, nullptr);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_READY);
    Take();

    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_READY) << "waits for its own transition";
    EXPECT_EQ(Take(), (Trace{"Transition 0.500000 0.250000 0.500000", "Post screen 920C269F", "Post screen 49B34B5"}));
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 1u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetFlagCount(4), 1u);
}

TEST_F(CutscenePlayerTest, InTheFrontEndPackageNoDefaultCameraIsTakenAndTheHeroIsLeftAlone)
{
    MakePlayer();
    GLAPIGameObj::SetPackage(mpPlayer->GetHandle(), nullptr, 3);
    mLoaded.insert(kGeometry);
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    Step();
    Step();
    Send(mpPlayer, CP::kMsgTransitionCovered, nullptr);
    Step();
    Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
    const Trace trace = Take();
    // Calling rfind with position 0 is a prefix test: it gives 0 only if the line starts with the
    // text. "camobj" lines therefore pass, while "camera " lines fail.
    for (const std::string& line : trace) {
        EXPECT_NE(line.rfind("camera ", 0), 0u) << line;
        EXPECT_NE(line.rfind("hero ", 0), 0u) << line;
        EXPECT_NE(line.rfind("Post hero", 0), 0u) << line;
    }
    EXPECT_NE(std::find(trace.begin(), trace.end(), "InputMask 827"), trace.end()) << "still a blocking cutscene";
}

TEST_F(CutscenePlayerTest, AButtonHeldFromBeforeNeverSkips)
{
    Hold({8, 9});
    Play();
    // Forty steps are 5 s, five times the hold of 1 s that is enough to skip when the buttons go
    // down during playback. The hold time staying at 0 shows that such a press is not counted at
    // all.
    for (int i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(Player()->GetSkipFlags() & CP::kSkipRequested, 0u);
    EXPECT_EQ(Player()->GetSkipHoldTime(), 0.0f);
}

TEST_F(CutscenePlayerTest, HoldingSkipForTheHoldTimeSkipsHalfWayThroughTheSkipTransition)
{
    Play();
    Take();
    // B alone: the prompt shows, nothing counts.
    Hold({9});
    Step();
    Step();
    EXPECT_EQ(Take(), (Trace{"SkipPrompt 7E470001", "SkipPrompt 7E470001"}));
    EXPECT_EQ(Player()->GetSkipHoldTime(), 0.0f);

    // A held half the time, then released: the hold starts again.
    Hold({8, 9});
    // Four steps of 0.125 s give exactly 0.5 s, a sum floating point represents without error, so
    // the check can use plain equality.
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(Player()->GetSkipHoldTime(), 0.5f);
    Hold({});
    Step();
    EXPECT_EQ(Player()->GetSkipHoldTime(), 0.0f);

    // The whole hold time: the skip is asked for.
    Hold({8, 9});
    // Eight steps make up the full second. The skip is only requested here; its transition starts
    // on the following step.
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_NE(Player()->GetSkipFlags() & CP::kSkipRequested, 0u);
    Take();
    Step();
    EXPECT_EQ(Take(), (Trace{"Transition 0.250000 0.500000 0.250000", "Post screen 49B34B5"}));
    // The view is covered 0.25 + 0.5 / 2 s later.
    Step();
    Step();
    Step();
    EXPECT_EQ(Take(), Trace{});
    Step();
    EXPECT_EQ(Take(), (Trace{"Skip 100", "Action 84"}));
    EXPECT_NE(Player()->GetPlayFlags() & CP::kPlaySkipped, 0u);
    // The buttons are still down for another full second, long enough to ask for a second skip if
    // the first request did not block it.
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(Take(), Trace{}) << "skipped once";

    // Objects stopping now were skipped.
    CutSceneObjectStop_MsgData stop;
    ObjStop(mActor, stop);
    EXPECT_EQ(PostedPayload<CP::ObjectDone_MsgData>(CP::kMsgObjectDone).muiHow, CP::ObjectDone_MsgData::kSkipped);
}

TEST_F(CutscenePlayerTest, WithNothingHeldTheSkipPromptHidesAfterItsTime)
{
    Play();
    Hold({9});
    Step();
    Hold({});
    Take();
    // Fifteen steps are 1.875 s, so the prompt must still be up. The sixteenth reaches 2 s and
    // hides it.
    for (int i = 0; i < 15; ++i)
        Step();
    EXPECT_EQ(Take(), Trace{}) << "two seconds less one step";
    Step();
    EXPECT_EQ(Take(), (Trace{"HideSkipPrompt"}));
}

TEST_F(CutscenePlayerTest, AnUnskippableCutsceneShowsTheCannotSkipTextAndNeverSkips)
{
    Options options;
    options.skippable = false;
    Play(options);
    Take();
    Hold({8, 9});
    // Twenty steps are 2.5 s, well past the 1 s hold that skips a skippable cutscene.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(Take().front(), "SkipPrompt 7E470002");
    EXPECT_EQ(Player()->GetSkipFlags() & CP::kSkipRequested, 0u);
}

// The prompt event of a cutscene object: time 1 s, the index given.
romwriter::ArgsRecordWriter PromptEvent(uint32_t index)
{
    romwriter::ArgsRecordWriter record(0x9E);
    record.F32(1.0f).U32(index);
    return record;
}

TEST_F(CutscenePlayerTest, PromptSucceedsFailsOrIsIgnoredByItsInputsAndIndex)
{
    struct Case {
        const char* name;
        uint32_t index;
        std::set<uint32_t> pressed;
        uint32_t steps;
        Trace expected;
    };
    const Trace success{"icon1 hidden", "icon0 shown", "prompt B9219A2"};
    const Trace failure{"icon1 shown", "icon0 hidden", "prompt B77CB4E3", "prompt B9219A2"};
    // The event lasts 1 s, so with nothing pressed seven steps (0.875 s) show no result and eight
    // show the failure. A wrong input leaves the trace empty on the first step and gives the
    // failure on the second, which is why the step counts differ. The index 0x40000000 times 4
    // wraps to 0 in 32 bits, so it has to be rejected before any such scaling.
    const Case cases[] = {
        {"the right input alone succeeds", 2, {46}, 1, success},
        {"the right input with another fails", 2, {44, 46}, 1, {}},
        {"another input fails on the next update", 2, {44}, 2, failure},
        {"nothing pressed fails when the time runs out", 2, {}, 7, {}},
        {"nothing pressed, timed out", 2, {}, 8, failure},
        {"index 4 is no prompt", 4, {46}, 8, {}},
        {"an index beyond the map is ignored", 0x40000000, {46}, 8, {}},
    };
    Options options;
    options.icons = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines left by destroying the previous case's player, so that the trace taken
        // after Play belongs to this case.
        Take();
        Play(options);
        const Trace start = Take();
        EXPECT_NE(std::find(start.begin(), start.end(), "icon0 hidden"), start.end())
            << "the first icon hides while playing";
        EXPECT_EQ(Event(mActor, CP::kEventPrompt, PromptEvent(c.index)), 1u);
        const bool started = c.index < CP::kPromptInputCount;
        EXPECT_EQ(Player()->GetPromptIndex(), started ? c.index : CP::kNoPrompt);
        Take();
        Hold(c.pressed);
        for (uint32_t i = 0; i < c.steps; ++i)
            Step();
        EXPECT_EQ(Take(), c.expected);
        Hold({});
        // Counts over every post of the case, not just the latest ones. This is why the posts are
        // cleared at the end of each pass; otherwise the count would grow from case to case.
        const auto showHUD = std::count_if(mPosts.begin(), mPosts.end(), [&](const PostRecord& post) {
            return post.id == CP::kMsgShowHUD && post.target == mPrompt->GetHandle();
        });
        EXPECT_EQ(showHUD, started ? 1 : 0);
        if (started) {
            EXPECT_EQ(PostedPayload<uint32_t>(CP::kMsgShowHUD), c.index) << "the prompt kind is the payload";
        }
        // Destroy the player before resetting the static state, because its destruction lowers
        // flags held there. Restarting the handle counter gives each case the same first cutscene
        // handle.
        Instance(mpPlayer)->Terminate();
        mpPlayer = nullptr;
        ResetStatics();
        SetUpSharedHandles();
        mPosts.clear();
        muiNextHandle = kFirstHandle;
    }
}

TEST_F(CutscenePlayerTest, EventsFromObjectsOutsideTheCutsceneOrOutsidePlaybackAreNotHandled)
{
    Load();
    EXPECT_EQ(Event(mActor, CP::kEventPrompt, PromptEvent(2)), 0u) << "not playing yet";
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    Step();
    Send(mpPlayer, CP::kMsgTransitionCovered, nullptr);
    Step();
    Step();
    // The player is in playback by now, so the event is refused only because its sender takes no
    // part in the cutscene.
    EXPECT_EQ(Event(mBystander, CP::kEventPrompt, PromptEvent(2)), 0u);
    EXPECT_EQ(Player()->GetPromptIndex(), CP::kNoPrompt);
}

TEST_F(CutscenePlayerTest, CameraEventsSetTheHeroCameraWithinLimits)
{
    Play();
    romwriter::ArgsRecordWriter clipping(0x9E);
    // Both values are below the limits. The near distance 0 is raised to 0.001, and the far
    // distance 0.0005 to 0.001 beyond that, giving 0.002, so the far plane stays behind the near
    // one.
    clipping.F32(0.0f).F32(0.0005f);
    Event(mActor, CP::kEventClipping, clipping);
    EXPECT_EQ(mfNear, 0.001f);
    EXPECT_EQ(mfFar, 0.001f + 0.001f);

    // The fog goes to the post-effect manager for the player's lens, over
    // the level's own fog and at once.
    static std::vector<PostFXManager::PostFXManagerSetupData<PostFx_Fog>> fogs;
    fogs.clear();
    GOGameObj* postFx = Traced("postfx", GAMEOBJ_BASE, 0);
    Logic(postFx)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == PostFXManager::kMsgSetupFog)
            fogs.push_back(*static_cast<const PostFXManager::PostFXManagerSetupData<PostFx_Fog>*>(data));
        return 1;
    };
    PostFXManager::smhMyHandle = postFx->GetHandle();
    romwriter::ArgsRecordWriter fog(0x9E);
    fog.U32(0x00FF3300).F32(5.0f).F32(50.0f);
    Event(mActor, CP::kEventFog, fog);
    ASSERT_EQ(fogs.size(), 1u);
    EXPECT_EQ(fogs[0].mhLense, mLens);
    EXPECT_EQ(fogs[0].muiPriority, uint32_t(Enums::POSTFX_PRIORITY_HIGHEST));
    EXPECT_EQ(fogs[0].mfTime, 0.0f);
    // The colour is unpacked from its lowest byte up: 0x00 gives 0, 0x33 gives 51 / 255 = 0.2 and
    // 0xFF gives 1. The last value is not set by the event and keeps its default.
    const float expected[] = {5.0f, 50.0f, 0.0f, 0x33 / 255.0f, 1.0f, PostFx_Fog{}.values[5]};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(fogs[0].mValue.values[i], expected[i]) << i;

    Take();
    romwriter::ArgsRecordWriter fov(0x9E);
    fov.F32(90.0f);
    Event(mActor, CP::kEventFov, fov);
    EXPECT_EQ(Take(), (Trace{"cammgr 320FB055"}));
}

TEST_F(CutscenePlayerTest, StoppedEarlyAReplayCutsceneDoesNotReplay)
{
    Options options;
    options.replay = true;
    Play(options);
    EXPECT_EQ(Player()->GetReplayCutscene(), kFirstHandle + 1);
    Take();
    // Both instances must be stopped, the playing one first and then the one waiting behind it,
    // and the flags drop within the same message.
    Send(mpPlayer, CP::kMsgStop, nullptr);
    const Trace trace = Take();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "Stop 100");
    EXPECT_EQ(trace[1], "Stop 101");
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    EXPECT_EQ(GSM::smInputMask.GetTopKey(), 0u);

    // An object stopping after the stop: no frame held, reported stopped.
    CutSceneObjectStop_MsgData stop;
    ObjStop(mActor, stop);
    EXPECT_EQ(stop.muiFlags & 0x80u, 0u) << "a replay is pending after a stop";
    EXPECT_EQ(PostedPayload<CP::ObjectDone_MsgData>(CP::kMsgObjectDone).muiHow, CP::ObjectDone_MsgData::kStopped);

    Step();
    // Even with the resource released and six more steps, the player only loads again: the stop
    // has also cancelled the request to play.
    Cutscene_MsgData released = Notice(kFirstHandle);
    Send(mpPlayer, CP::kMsgResourceReleased, &released);
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(State(), CP::STATE_READY) << "loaded again, not played";
}

TEST_F(CutscenePlayerTest, AReplayCutsceneEndingNormallyPlaysItsSecondInstanceAtOnce)
{
    Options options;
    options.replay = true;
    Play(options);
    Take();
    End(kFirstHandle);
    Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
    EXPECT_EQ(Player()->GetCutscene(), kFirstHandle + 1) << "the handles swap";
    EXPECT_EQ(Player()->GetReplayCutscene(), kFirstHandle + 2) << "a new second instance waits behind";
    const Trace trace = Take();
    // Only the beginning of the trace is compared. It shows the clean-up of the first instance
    // running before the second one plays, with no "InputMask 0" between them, since input stays
    // masked across the change.
    const Trace expectedStart{"HideSkipPrompt",  "Prepare 102",      "hero 8DC39EF4", "Post cammgr 43F8A0B6",
                              "camobj BC29ED09", "Music off",        "prompt B9219A2",
                              "Music on",        "Play 101 cam 1E45"};
    ASSERT_GE(trace.size(), expectedStart.size());
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + static_cast<long>(expectedStart.size())), expectedStart);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 1u) << "playback goes on: the flags stay raised";

    // The second instance not prepared yet: loading again, play still asked for.
    mPrepared.erase(kFirstHandle + 2);
    End(kFirstHandle + 1);
    Step();
    EXPECT_EQ(State(), CP::STATE_BEFORELOADING);
    EXPECT_NE(Player()->GetPlayFlags() & CP::kPlayRequested, 0u);
}

TEST_F(CutscenePlayerTest, KillAtTheEndReleasesTheDataAndSwitchesTheObjectOff)
{
    Options options;
    options.killAtEnd = true;
    Play(options);
    Take();
    End(kFirstHandle);
    Step();
    EXPECT_EQ(State(), CP::STATE_NOTLOADED);
    const Trace trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "UnloadData 700"), trace.end());
    EXPECT_FALSE(GLAPIGameObj::IsActive(mpPlayer->GetHandle(), nullptr));
    EXPECT_EQ(Player()->GetCutscene(), kNoCutsceneHandle);
}

TEST_F(CutscenePlayerTest, WithoutAResourceTheCutsceneEndsAfterSixSeconds)
{
    mObjects.clear();
    Options options;
    options.opening = false;
    options.loadAtStart = false;
    mArgs = PlayerArgs(options);
    // A resource name nothing answers.
    mArgs[24 / 4] = 0x0DEAD;
    mpPlayer = Object("CutscenePlayer");
    gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpPlayer)->mpParamBlock);
    Instance(mpPlayer)->Constructor();
    Instance(mpPlayer)->Init();
    Send(mpPlayer, CP::kMsgPlay, nullptr);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(State(), CP::STATE_PLAYING);
    // These 45 steps and the one after the check add up to 5.75 s. The remainder of the six
    // seconds comes from updates already spent playing in the loop above.
    for (int i = 0; i < 45; ++i)
        Step(0.125f);
    EXPECT_NE(Player()->GetPlayFlags() & CP::kPlayPlaying, 0u);
    Step(0.125f);
    EXPECT_EQ(Player()->GetPlayFlags() & CP::kPlayPlaying, 0u);
}

TEST_F(CutscenePlayerTest, QueriesAnswerTimeDurationAndTheGate)
{
    MakePlayer();
    // Starts at a value that is neither answer, so reading 0 proves that the player wrote it.
    uint8_t gate = 7;
    Send(mpPlayer, CP::kMsgGetGate, &gate);
    EXPECT_EQ(gate, 0u) << "loading at start: open once the data is loaded";
    mLoaded.insert(kGeometry);
    for (int i = 0; i < 3; ++i)
        Step();
    Send(mpPlayer, CP::kMsgGetGate, &gate);
    EXPECT_EQ(gate, 1u);
    mfTime = 1.25f;
    float value = 0.0f;
    Send(mpPlayer, CP::kMsgGetTime, &value);
    EXPECT_EQ(value, 1.25f);
    Send(mpPlayer, CP::kMsgGetDuration, &value);
    EXPECT_EQ(value, kDuration);
}

TEST_F(CutscenePlayerTest, AnObjectsSettingDecidesHowItEntersTheCutscene)
{
    struct Case {
        const char* name;
        Setting setting;
        uint32_t flags;
        float placementBlend;
        float transition;
        bool replaced;
        bool placed;
    };
    // The flags start from 0x24. A placement blend adds 0x08 and a transition time adds 0x10, so
    // both together give 0x3C; keeping collisions removes 0x20 and leaves 0x04.
    const Case cases[] = {
        {"defaults", {kActorName, 0, 2, 0.0f, 0.0f, 0, 0}, 0x24, 0.0f, 0.0f, false, false},
        {"blend in and out", {kActorName, 0, 2, 0.5f, 0.75f, 0, 0}, 0x3C, 0.5f, 0.75f, false, false},
        {"keeps its collisions", {kActorName, 0, 2, 0.0f, 0.0f, 1, 0}, 0x04, 0.0f, 0.0f, false, false},
        {"replaced and placed", {kActorName, 0, 2, 0.0f, 0.0f, 0, 0, 1, 1, 1}, 0x24, 0.0f, 0.0f, true, true},
    };
    Logic(mActor)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CP::kMsgReplacement && data != nullptr)
            *static_cast<GameObjHandle*>(data) = Bystander();
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSettings = {c.setting};
        Play();
        CutSceneObjectStart_MsgData start{};
        // Filled in by hand because the checks depend on its input: x = 4 shows whether the object
        // was moved from 0, and activation state 3 shows whether the setting cleared it.
        start.mHeader = {CutSceneObjectStart_MsgData::kTag, sizeof(start)};
        start.mhResource = kResource;
        start.mhCutscene = Player()->GetCutscene();
        start.mhObject = mActor->GetHandle();
        start.mhAttachTarget = kNoGameObjHandle;
        start.mafPosition[0] = 4.0f;
        start.mucActivationState = 3;
        EXPECT_EQ(Send(mpPlayer, CP::kMsgObjectStart, &start), 2u);
        EXPECT_EQ(start.muiFlags, c.flags);
        EXPECT_EQ(start.mfPlacementBlendTime, c.placementBlend);
        EXPECT_EQ(start.mfTransitionTime, c.transition);
        EXPECT_EQ(start.mhAttachTarget, c.replaced ? mBystander->GetHandle() : kNoGameObjHandle);
        EXPECT_EQ(start.mucActivationState, c.setting.clearActivationWord != 0 ? 0u : 3u);
        BUVector3 position;
        GLAPIGameObj::GetPos(mActor->GetHandle(), nullptr, nullptr, nullptr, nullptr, &position);
        EXPECT_EQ(position.x, c.placed ? 4.0f : 0.0f);
        Instance(mpPlayer)->Terminate();
        mpPlayer = nullptr;
        ResetStatics();
        SetUpSharedHandles();
        muiNextHandle = kFirstHandle;
    }
}

TEST_F(CutscenePlayerTest, TheClosingTransitionShowsOnceWhenTheTimeLeftReachesItsFadeIn)
{
    Options options;
    options.closing = true;
    // Without the skip checks of a blocking cutscene in the trace.
    options.nonBlocking = true;
    Play(options);
    Take();
    // Playback time is one step; the fade-in of 0.5 s starts at 2.5 s.
    for (int i = 0; i < 18; ++i)
        Step();
    EXPECT_EQ(Take(), Trace{});
    Step();
    EXPECT_EQ(Take(), (Trace{"Transition 0.500000 0.000000 0.500000", "Post screen 920C269F"}));
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(CutscenePlayerTest, CameraAnimationUpdatesSetOrResetTheFieldOfView)
{
    Play();
    Take();
    const auto update = [&](uint32_t flags, float fov) {
        CameraAnimUpdate_MsgData data{flags, fov, {}, 0, 0};
        RedirectionObj::Redirected redirected{mCameraObject->GetHandle(), ANCamera::kMsgCameraAnimUpdate, &data};
        return Send(mpPlayer, CP::kMsgRedirected, &redirected);
    };
    // Flag 0x8 marks the field of view as present. A value above 0 sets it and 0 resets it, while
    // without the flag the value is ignored. All three are answered with 1, so only the two trace
    // lines tell them apart.
    EXPECT_EQ(update(0x8, 0.75f), 1u);
    EXPECT_EQ(update(0x8, 0.0f), 1u);
    EXPECT_EQ(update(0x0, 0.75f), 1u);
    EXPECT_EQ(Take(), (Trace{"cammgr 320FB055", "cammgr 201BB48"}));
}

TEST_F(CutscenePlayerTest, DestructionWhilePlayingLowersEveryFlagAndStopsBothInstances)
{
    Options options;
    options.replay = true;
    Play(options);
    Take();
    Instance(mpPlayer)->Terminate();
    mpPlayer = nullptr;
    // The data is unloaded last, after both instances that use it have been stopped.
    EXPECT_EQ(Take(), (Trace{"InputMask 0", "HideSkipPrompt", "Stop 100", "Stop 101", "UnloadData 700"}));
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetFlagCount(4), 0u);
}

TEST_F(CutscenePlayerTest, ANonBlockingCutsceneLeavesTheGameStateAndInputAlone)
{
    Options options;
    options.nonBlocking = true;
    Play(options);
    const Trace trace = Take();
    for (const char* absent : {"dialog A7C97DFD", "bystander 4CBDF288", "Post timescale BBCC852B", "InputMask 827"})
        EXPECT_EQ(std::find(trace.begin(), trace.end(), absent), trace.end()) << absent;
    EXPECT_NE(std::find(trace.begin(), trace.end(), "hero 5C1F604"), trace.end()) << "the hero takes part";
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    // The same buttons that bring up the prompt and count towards a skip in a blocking cutscene
    // must leave no line in the trace here, whether held together or one alone.
    Hold({8, 9});
    Step();
    Hold({9});
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(Take(), Trace{}) << "no skip prompt";
}

} // namespace

} // namespace CutscenePlayerTest_cpp
