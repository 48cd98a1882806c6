// The credits screen through whole runs with a scripted movie: the cover,
// the start and end reports, the movie request, the panel in step with the
// movie's clock, skipping, DeActivate in each phase, credit data shorter or
// longer than the layout, and a movie that never starts.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDCredits.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

namespace HUDCreditsTest_cpp {

namespace {

using HC = HUDCredits;
using GSM = GameStateManager;

// Plays the credits screen from activation to its final report, with the services around it
// replaced by tables that record calls or return scripted values. A test builds the screen from
// argument data written in memory, steps it in fixed frames and sends by hand the messages that
// the movie player and the delayed post would deliver. The screen goes from inactive through fade
// in, main section and fade out back to inactive. Its requester's log tells who was informed, and
// the shared input mask and busy flag must be released at the end. The replaced API pointers are
// global, so the fixture puts the earlier ones back.
constexpr float kDt = 0.1f;
constexpr float kTitleHeight = 0.05f;
constexpr float kNamesHeight = 0.1f;
// The measured height of a names text, in lines. A names window of 0.1 therefore becomes 0.1 * 2 =
// 0.2 high, and a block takes 0.05 + 0.2 plus the gap.
constexpr float kNamesLines = 2.0f;
constexpr float kPanelHeight = 0.8f;
constexpr float kMovieLength = 60.0f;
// The handle the start notice carries. The scripted clock answers to this handle alone.
constexpr MovieHandle kMovieHandle = 5;
constexpr float kTolerance = 1e-4f;
// Title hashes are 0x100 + i, names 0x200 + i.
constexpr uint32_t kTitleBase = 0x100;
// Lies apart from the title range, so a title and a names text that were swapped cannot compare
// equal.
constexpr uint32_t kNamesBase = 0x200;
// The object the action lists of a screen reach, and their type ids.
constexpr uint32_t kListTarget = 0x1157A26Eu;
// Added to a list's argument offset to form its action's type id; subtracting it again tells which
// list fired.
constexpr uint32_t kListAction = 0xAC000000u;

// The movie service as the credits see it: a clock the test sets.
class MovieClock : public MovieAPIStandIn::Hooks {
public:
    MovieHandle GetNewMovieHandle() override { return kMovieHandle; }
    void ReleaseMovieHandle(MovieHandle) override {}
    void PrepareMovie(MovieHandle, const MovieParams&) override {}
    void PlayPreparedMovie(MovieHandle) override {}
    void PlayMovieFromResource(MovieHandle, ResourceHandle, const MovieParams&) override {}
    void StopMovie(MovieHandle) override {}
    void PauseMovie(MovieHandle) override {}
    void UnPauseMovie(MovieHandle) override {}
    float GetMovieDuration(MovieHandle) override { return kMovieLength; }
    // Another handle reads 0, so a moving panel also shows that the screen kept the handle from
    // the start notice.
    float GetMovieTime(MovieHandle handle) override { return handle == kMovieHandle ? mfTime : 0.0f; }

    float mfTime = 0.0f;
};

class HUDCreditsTest : public UtilityObjFixture {
protected:
    // The lambdas placed in the API tables capture nothing, so they reach the running fixture
    // through this static pointer. It must be set before the first of them can run.
    static HUDCreditsTest*& Current()
    {
        static HUDCreditsTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        // Panel and cover are children of the root, and both templates are children of the panel,
        // so moving the panel carries the text blocks with it.
        mRoot = mHudWorld->Named(HC::kRootName);
        mPanel = mHudWorld->Named(HC::kTextPanelName, mRoot);
        mCover = mHudWorld->Named(HC::kCoverName, mRoot);
        mTitle = mHudWorld->Named(HC::kTitleTemplateName, mPanel);
        mNames = mHudWorld->Named(HC::kNamesTemplateName, mPanel);
        // The panel's height is a factor of the expected scroll length, so it is fixed here before
        // a screen is built.
        HUD(HC::kTextPanelName).SetSizeAndPos(BURect{0.0f, 0.0f, 1.0f, kPanelHeight});
        ResetTemplates();
        APIHUD& hud = mHudWorld->API();
        // The hash itself serves as the string handle, which lets the tests compare a window's
        // text directly with kTitleBase + i.
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list) {
            Current()->mTexts[window] = text;
        };
        // Returns the same line count for whatever text is measured, so the expected block heights
        // don't depend on strings.
        hud.TextWndGetStringHeight = [](HUDWndHandle, const char16_t*) { return kNamesLines; };
        hud.TextWndSetAlternateColor = [](HUDWndHandle window, uint32_t slot, const BUVector4& colour) {
            Current()->mAltColours[{window, slot}] = colour;
        };
        Install();
        mRequester = Built("requester");
        mCamera = Built("camera");
        MovieAPIStandIn::SetHooks(&mClock);
    }

    // Block 0 lays out in the templates themselves: each new screen of a
    // test starts from their data sizes.
    static void ResetTemplates()
    {
        HUD(HC::kTitleTemplateName).SetSizeAndPos(BURect{0.0f, 0.0f, 1.0f, kTitleHeight});
        HUD(HC::kNamesTemplateName).SetSizeAndPos(BURect{0.0f, 0.0f, 1.0f, kNamesHeight});
    }

    void Install()
    {
        // The earlier pointers are kept before the first one is replaced, so TearDown can restore
        // them.
        mPrevious = {gpAPIEngine, gpAPI3DS, gpAPIInput, gpAPILogic, gpAPICamera};
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        // Only the clamped delta carries the test's frame time. A fade that used another time type
        // would stand still.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfDelta : 0.0f; };
        gpAPIEngine = &mEngine;
        mDS.FillNotInit();
        mDS.SetStereoActive = [](bool on) { Current()->mbStereo = on; };
        gpAPI3DS = &mDS;
        mInput.FillNotInit();
        // An input counts as down only under the credits' own mask, so a query with a different
        // mask finds nothing pressed.
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            return mask == HC::kInputMask && index == Current()->muiPressed;
        };
        gpAPIInput = &mInput;
        mCam.FillNotInit();
        // Only screen 0 has a camera; the tests watch whether that object is switched off and on
        // again.
        mCam.GetRenderCam = [](uint32_t screen) {
            return screen == 0 ? Current()->mCamera->GetHandle() : kNoGameObjHandle;
        };
        gpAPICamera = &mCam;
        // Starts as a copy of the working table, so the functions not replaced below behave as
        // before.
        mLogic = *gpAPILogic;
        mLogic.GetSender = []() { return Current()->mhSender; };
        // The movie player's requests are recorded, not delivered.
        mLogic.PostMessage = [](GameObjHandle, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            // The bytes are copied because the sender's buffer need not outlive the call, while
            // the tests read the posts much later.
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPlayerPosts.push_back({id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void*, uint32_t,
                                       uint32_t frames, MsgTimeDelayTypes_e, float, uint32_t) {
            // Recorded and not delivered: a test that wants the cover lifted has to send
            // kMsgCoverLift itself.
            Current()->mDelayed.push_back({target, id, frames});
        };
        gpAPILogic = &mLogic;
    }

    void TearDown() override
    {
        // The clock is a member of this fixture, so the service must let go of it before the
        // fixture ends.
        MovieAPIStandIn::SetHooks(nullptr);
        // A test may end in the middle of a run with its input mask still set. The stack is
        // static, so what is left on it is removed here.
        while (GSM::smInputMask.GetCount() != 0)
            GSM::smInputMask.RemoveMask(GSM::smInputMask.GetTopKey());
        // The replacement tables are members too. The global pointers go back before the base
        // class takes its objects down.
        gpAPIEngine = mPrevious.engine;
        gpAPI3DS = mPrevious.ds;
        gpAPIInput = mPrevious.input;
        gpAPILogic = mPrevious.logic;
        gpAPICamera = mPrevious.camera;
        UtilityObjFixture::TearDown();
        GSM::smBusyFlag.Reset();
        // The windows go after the base class has removed the objects that use them.
        mHudWorld.reset();
        Current() = nullptr;
    }

    // A credits object with count credit records; with lists, each of its
    // three action lists holds one action for the object kListTarget whose
    // type id is kListAction plus the list's argument offset.
    GOGameObj* Credits(uint32_t count, bool lists = false)
    {
        romwriter::ArgsRecordWriter writer(0);
        // An array header is two 16-bit numbers, the offset of its data and the element count. The
        // offset counts from the header itself and is patched in once the data's position is
        // known.
        const uint32_t arrayAt = writer.Pos();
        writer.U16(0).U16(static_cast<uint16_t>(count));
        uint32_t listAt[3] = {};
        for (uint32_t& at : listAt) {
            at = writer.Pos();
            writer.U16(0).U16(lists ? 1 : 0);
        }
        // The records start after the array header and the three list headers of four bytes each,
        // so this offset is 4 + 3 * 4 = 16.
        writer.PatchU16(arrayAt, static_cast<uint16_t>(writer.Pos() - arrayAt));
        // Six words of four bytes; the title and names hashes are the last two.
        constexpr uint32_t kRecordSize = 24;
        for (uint32_t i = 0; i < count; ++i)
            writer.U32(kRecordSize).U32(0).U32(1).U32(0).U32(kTitleBase + i).U32(kNamesBase + i);
        if (lists) {
            // Four words and a four-byte link header, which leads to the action record written
            // further down.
            constexpr uint32_t kActionSize = 20;
            constexpr uint32_t kActionRecordSize = 12;
            uint32_t linkAt[3] = {};
            for (uint32_t i = 0; i < 3; ++i) {
                // With two credit records the first list entry lies 16 + 48 = 64 bytes after
                // arrayAt. Its list header lies 4 bytes after arrayAt, so the offset is 60; for
                // the second list it is 84 - 8 = 76.
                writer.PatchU16(listAt[i], static_cast<uint16_t>(writer.Pos() - listAt[i]));
                writer.U32(kActionSize).U32(0).U32(1).U32(kListTarget);
                linkAt[i] = writer.Pos();
                writer.U16(0).U16(0);
            }
            // The action records follow after all three entries, so a second pass fills in the
            // links. With two credit records the first link header is at 80 and its record at 64 +
            // 60 = 124, which gives 44.
            for (uint32_t i = 0; i < 3; ++i) {
                writer.PatchU16(linkAt[i], static_cast<uint16_t>(writer.Pos() - linkAt[i]));
                // The three lists have argument offsets four apart, beginning with
                // kArgEndWithoutRequester, so the type id tells which list an action came from.
                writer.U32(kActionRecordSize).U32(kListAction + HC::kArgEndWithoutRequester + 4 * i).U32(1);
            }
        }
        const romwriter::Bytes bytes = writer.Build();
        // The size is rounded up to whole words, for instance 17 bytes to 5 words, and the rest
        // stays zero. Using words gives the block the alignment its reader needs, and the member
        // keeps the data after this call returns.
        mArgs.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(mArgs.data(), bytes.data(), bytes.size());
        mScreen = Object("HUDCredits");
        // The parameters must exist before the constructor and Init run, and the instance is made
        // the current one for exactly those two calls.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mScreen)->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(Instance(mScreen));
        Instance(mScreen)->Constructor();
        Instance(mScreen)->Init();
        GLLogicMgrBC::PopLogicInstance();
        // One frame lets the screen enter its starting state, so State() is meaningful for the
        // caller.
        Step();
        return mScreen;
    }

    HC& Screen() { return *As<HC>(mScreen); }
    void Say(uint32_t id, void* data = nullptr) { Send(mScreen, id, data); }
    // The same time goes into the engine's clamped delta and into the frame call, so both sources
    // agree.
    void Step(float dt = kDt)
    {
        mfDelta = dt;
        Frame(mScreen, dt);
    }
    uint32_t State() { return CurrentState(mScreen); }
    float CoverAlpha() { return HUD(HC::kCoverName).GetAlpha(); }
    float PanelY() { return HUD(HC::kTextPanelName).GetPosY(); }
    bool CameraOn() { return GLAPIGameObj::IsActive(mCamera->GetHandle(), nullptr); }
    // Steps until the state is reached; the number of frames it took.
    int StepUntil(uint32_t state, int limit = 100)
    {
        // The limit keeps a screen that is stuck from hanging the test. The default of 100 frames
        // is 10 seconds, and the caller's next state check then reports the failure.
        int frames = 0;
        while (State() != state && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }

    void Activate()
    {
        // The screen takes its requester from the message's sender, so a sender is set for this
        // one message and cleared afterwards. Later notices then come from nobody.
        mhSender = mRequester->GetHandle();
        Say(HC::kMsgActivate);
        mhSender = kNoGameObjHandle;
    }
    void StartMovie()
    {
        MoviePlayer::MovieStarted_MsgData started{HC::kMovieId, kMovieLength, kMovieHandle};
        Say(HC::kMsgMovieStarted, &started);
    }
    void EndMovie()
    {
        MoviePlayer::MovieEnded_MsgData ended{HC::kMovieId, 0};
        Say(HC::kMsgMovieEnded, &ended);
    }
    // Activate, fade in, start the movie and lift the cover.
    void RunToMovie()
    {
        // The lift is sent by hand because delayed messages are only recorded. The 12 frames make
        // 1.2 seconds, a little more than the one second a fade takes.
        Activate();
        StepUntil(HC::STATE_MAIN_SECTION);
        StartMovie();
        Say(HC::kMsgCoverLift);
        for (int i = 0; i < 12; ++i)
            Step();
    }
    size_t PlayerPosts(uint32_t id) const
    {
        size_t count = 0;
        for (const auto& post : mPlayerPosts)
            count += post.id == id;
        return count;
    }
    // Counts what the requester's log holds since it was last cleared, so tests that loop over
    // several screens clear it between them.
    size_t Reports(uint32_t id) const { return Received("requester", id); }

    struct PlayerPost {
        uint32_t id;
        std::vector<uint8_t> bytes;
    };
    struct Delayed {
        GameObjHandle target;
        uint32_t id;
        uint32_t frames;
    };
    struct Previous {
        APIEngine* engine;
        API3DS* ds;
        APIInput* input;
        APILogic* logic;
        APICamera* camera;
    };

    std::unique_ptr<HUDWorld> mHudWorld;
    HUDWndHandle mRoot = HUD::kNoWindow;
    HUDWndHandle mPanel = HUD::kNoWindow;
    HUDWndHandle mCover = HUD::kNoWindow;
    HUDWndHandle mTitle = HUD::kNoWindow;
    HUDWndHandle mNames = HUD::kNoWindow;
    std::map<HUDWndHandle, StringHandle> mTexts;
    std::map<std::pair<HUDWndHandle, uint32_t>, BUVector4> mAltColours;
    Previous mPrevious{};
    APIEngine mEngine;
    API3DS mDS;
    APIInput mInput;
    APICamera mCam;
    APILogic mLogic;
    MovieClock mClock;
    std::vector<uint32_t> mArgs;
    std::vector<PlayerPost> mPlayerPosts;
    std::vector<Delayed> mDelayed;
    GOGameObj* mScreen = nullptr;
    GOGameObj* mRequester = nullptr;
    GOGameObj* mCamera = nullptr;
    GameObjHandle mhSender = kNoGameObjHandle;
    uint32_t muiPressed = 0;
    // Starts switched on, so the main section switching it off can be seen.
    bool mbStereo = true;
    float mfDelta = 0.0f;
};

// An empty pause mask keeps the screen running through pauses. Before activation the object is
// inactive and holds neither an input mask nor a busy flag.
TEST_F(HUDCreditsTest, StartsInactiveAndRunsThroughEveryPause)
{
    Credits(2);
    EXPECT_EQ(State(), HC::STATE_INACTIVE);
    EXPECT_EQ(mScreen->pausableMask, 0u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mScreen->GetHandle(), nullptr));
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 0u);
}

TEST_F(HUDCreditsTest, WholeRunCoversScrollsWithTheMovieAndReportsOnce)
{
    // Seven records are one more than the layout shows, so the last block proves that the cut is
    // made.
    Credits(7);
    Activate();
    EXPECT_EQ(Screen().GetRequester(), mRequester->GetHandle());
    EXPECT_TRUE(GLAPIGameObj::IsActive(mScreen->GetHandle(), nullptr));
    Step();
    EXPECT_EQ(State(), HC::STATE_FADE_IN);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 1u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 1u);
    EXPECT_TRUE(HUD(HC::kCoverName).IsVisible());

    // The cover comes in over one second.
    const int frames = StepUntil(HC::STATE_MAIN_SECTION);
    // One second is ten frames of 0.1; two frames are allowed for entering and leaving the state.
    EXPECT_NEAR(frames * kDt, 1.0f, 2 * kDt);
    EXPECT_NEAR(CoverAlpha(), 1.0f, 0.011f);
    // The start is reported once the cover is closed. Stereo and the game camera are switched off
    // behind it, so the change is not seen.
    EXPECT_EQ(Reports(HC::kMsgStarted), 1u);
    EXPECT_FALSE(mbStereo);
    EXPECT_FALSE(CameraOn());

    // One sequence with the credits movie, the screen listening.
    ASSERT_EQ(PlayerPosts(MoviePlayer::kMsgPlaySequence), 1u);
    const PlayerPost& post = mPlayerPosts.front();
    // The post is as long as a sequence of exactly one movie; the size is checked before the bytes
    // are copied into such an object.
    ASSERT_EQ(post.bytes.size(), BaseMovieSequence::SizeFor(1));
    BaseMovieSequence sequence;
    std::memcpy(static_cast<void*>(&sequence), post.bytes.data(), post.bytes.size());
    EXPECT_EQ(sequence.muiCount, 1u);
    EXPECT_EQ(sequence.muiId, HC::kMovieId);
    // The screen names itself as listener, since the player's start and end notices drive the rest
    // of the run.
    EXPECT_EQ(sequence.mhListener, mScreen->GetHandle());
    EXPECT_EQ(sequence.muiSoundResource, BaseMovieSequence::kNone);
    EXPECT_EQ(sequence.mhOwner, kNoGameObjHandle);
    EXPECT_EQ(sequence[0].muiId, HC::kMovieId);
    EXPECT_FLOAT_EQ(sequence[0].mfTiming, HC::kMovieTiming);
    EXPECT_STREQ(sequence[0].mszName, "Credits\\Credits");

    // Six blocks laid out, the seventh hidden; names at twice their height.
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const HUDCredits::CreditBlock& block = Screen().GetBlock(i);
        EXPECT_EQ(block.mTitle.IsVisible(), i < 6);
        EXPECT_EQ(block.mNames.IsVisible(), i < 6);
        if (i < 6) {
            EXPECT_EQ(mTexts[block.mTitle.GetHandle()], kTitleBase + i);
            EXPECT_EQ(mTexts[block.mNames.GetHandle()], kNamesBase + i);
            // Blocks stack without overlap: block 2 starts at 2 * (0.05 + 0.2 + gap) = 0.5 plus
            // two gaps, and its names begin 0.05 below that.
            const float top = i * (kTitleHeight + kNamesHeight * kNamesLines + HC::kBlockGap);
            EXPECT_NEAR(block.mTitle.GetPosY(), top, kTolerance);
            EXPECT_NEAR(block.mNames.GetPosY(), top + kTitleHeight, kTolerance);
        }
    }
    // Scroll length is panel height times six block heights: 0.8 * 6 * (0.25 + gap) = 1.2 + 4.8
    // gaps. The hidden seventh block adds nothing.
    const float scroll = kPanelHeight * 6 * (kTitleHeight + kNamesHeight * kNamesLines + HC::kBlockGap);
    EXPECT_NEAR(Screen().GetScrollLength(), scroll, kTolerance);

    // Nothing moves until the player says the movie started.
    for (int i = 0; i < 5; ++i)
        Step();
    // The screen is in its main section but has no movie clock yet, so the panel waits at its
    // start and the cover stays closed.
    EXPECT_NEAR(PanelY(), HC::kPanelStartY, kTolerance);
    EXPECT_NEAR(CoverAlpha(), 1.0f, 0.011f);
    StartMovie();
    // The cover is not lifted by the notice itself but by a message the screen posts to itself
    // some frames later.
    ASSERT_EQ(mDelayed.size(), 1u);
    EXPECT_EQ(mDelayed[0].target, mScreen->GetHandle());
    EXPECT_EQ(mDelayed[0].id, HC::kMsgCoverLift);
    EXPECT_EQ(mDelayed[0].frames, HC::kCoverLiftDelayFrames);
    Say(HC::kMsgCoverLift);
    for (int i = 0; i < 12; ++i)
        Step();
    EXPECT_NEAR(CoverAlpha(), 0.0f, 0.011f);

    // The panel follows the movie's clock from below the screen to above it.
    const struct {
        float time;
        // The position goes in a straight line from 1 to -scroll: at 30 of 60 seconds half the way
        // is done, so y is 1 - (scroll + 1) / 2.
        float y;
    } clock[] = {{0.0f, 1.0f}, {30.0f, 1.0f + (-scroll - 1.0f) * 0.5f}, {kMovieLength, -scroll}};
    for (const auto& c : clock) {
        SCOPED_TRACE(c.time);
        mClock.mfTime = c.time;
        Step();
        EXPECT_NEAR(PanelY(), c.y, kTolerance);
    }

    // In the last second the cover comes back by itself; no skip is sent.
    mClock.mfTime = kMovieLength - 0.5f;
    Step();
    // Half a second before the end the cover is already asked to close. This is the natural end,
    // so the player must not be told to skip.
    EXPECT_FLOAT_EQ(Screen().GetTargetAlpha(), 1.0f);
    EXPECT_EQ(PlayerPosts(MoviePlayer::kMsgSkipSequence), 0u);

    EndMovie();
    // The end notice closes the cover fully at once, even if its fade was still running. The panel
    // is hidden and camera and stereo return behind a closed cover.
    EXPECT_FLOAT_EQ(CoverAlpha(), 1.0f);
    Step();
    EXPECT_EQ(State(), HC::STATE_FADE_OUT);
    EXPECT_TRUE(mbStereo);
    EXPECT_TRUE(CameraOn());
    EXPECT_FALSE(HUD(HC::kTextPanelName).IsVisible());
    // The finish is held back until the cover has faded out again, so it is still unsent in this
    // state.
    EXPECT_EQ(Reports(HC::kMsgFinished), 0u);
    StepUntil(HC::STATE_INACTIVE);
    EXPECT_EQ(State(), HC::STATE_INACTIVE);
    EXPECT_NEAR(CoverAlpha(), 0.0f, 0.011f);
    EXPECT_EQ(Reports(HC::kMsgFinished), 1u);
    // The requester is forgotten after its report, so nothing remains that a later notice could
    // report to.
    EXPECT_EQ(Screen().GetRequester(), kNoGameObjHandle);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 0u);
    EXPECT_FALSE(HUD(HC::kRootName).IsVisible());
    EXPECT_FALSE(GLAPIGameObj::IsActive(mScreen->GetHandle(), nullptr));

    // A late end notice does not wake the screen or report again.
    EndMovie();
    Step();
    EXPECT_EQ(State(), HC::STATE_INACTIVE);
    EXPECT_EQ(Reports(HC::kMsgFinished), 1u);
}

TEST_F(HUDCreditsTest, EachSkipInputBringsTheCoverBackAndSkipsTheSequence)
{
    for (uint32_t input : HC::kSkipInputs) {
        SCOPED_TRACE(input);
        Credits(2);
        RunToMovie();
        // Drops the play request, so the posts counted below come from the skip.
        mPlayerPosts.clear();
        // Two seconds in, the movie is far from its last second; the cover can only be coming back
        // because of the input.
        mClock.mfTime = 2.0f;
        muiPressed = input;
        Step();
        muiPressed = 0;
        EXPECT_FLOAT_EQ(Screen().GetTargetAlpha(), 1.0f);
        EXPECT_TRUE(Screen().IsFading());
        ASSERT_EQ(PlayerPosts(MoviePlayer::kMsgSkipSequence), 1u);
        MoviePlayer::SkipSequence_MsgData skip;
        std::memcpy(&skip, mPlayerPosts.back().bytes.data(), sizeof(skip));
        EXPECT_EQ(skip.muiSequenceId, HC::kMovieId);
        // The skip also cancels what is left of the sequence. The screen still waits for the end
        // notice sent below.
        EXPECT_EQ(skip.mucCancelRest, 1);
        // The player then ends the movie: the usual fade out and report.
        EndMovie();
        StepUntil(HC::STATE_INACTIVE);
        EXPECT_EQ(Reports(HC::kMsgFinished), 1u);
        LogicLog().clear();
    }
}

// Stopping leads straight to inactive from each phase. The finish is reported only if the movie
// had ended and the fade out had begun, while mask and busy flag are released in all three cases.
TEST_F(HUDCreditsTest, DeActivateEndsAtOnceAndReportsOnlyFromTheFadeOut)
{
    const struct {
        const char* phase;
        uint32_t state;
        bool report;
        bool stereo;
    } cases[] = {
        {"fade in", HC::STATE_FADE_IN, false, true},
        {"main section", HC::STATE_MAIN_SECTION, false, false},
        {"fade out", HC::STATE_FADE_OUT, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Credits(2);
        // The main section case leaves stereo off, so it is switched on again for the next one.
        mbStereo = true;
        if (c.state == HC::STATE_FADE_IN) {
            Activate();
            Step();
        } else {
            RunToMovie();
            if (c.state == HC::STATE_FADE_OUT) {
                EndMovie();
                // The end notice only asks for the change; the frame after it enters the fade out.
                Step();
            }
        }
        ASSERT_EQ(State(), c.state);
        Say(HC::kMsgDeActivate);
        Step();
        EXPECT_EQ(State(), HC::STATE_INACTIVE);
        EXPECT_EQ(Reports(HC::kMsgFinished), c.report ? 1u : 0u);
        // Camera and stereo are left as the phase had them.
        EXPECT_EQ(mbStereo, c.stereo);
        // The screen turns camera and stereo off and on together, so one column of the table
        // covers both.
        EXPECT_EQ(CameraOn(), c.stereo);
        EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 0u);
        // Undoes the main section case, which ends with the camera still off.
        GLAPIGameObj::Activate(mCamera->GetHandle(), nullptr, GLAPIGameObj::kActivateOn);
        LogicLog().clear();
    }
}

TEST_F(HUDCreditsTest, BlocksFollowTheRecordsTheDataHolds)
{
    // Fewer records than the layout reads: only those are laid out; more
    // than ten: ten blocks.
    const struct {
        uint32_t records;
        uint32_t blocks;
        uint32_t laidOut;
    } cases[] = {{0, 0, 0}, {3, 3, 3}, {12, 10, 6}};
    // Three limits meet here: the record count, ten blocks built and six laid out. So 12 records
    // give 10 blocks, of which 6 are shown, while 0 records give neither blocks nor scrolling.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        mTexts.clear();
        mAltColours.clear();
        ResetTemplates();
        Credits(c.records);
        EXPECT_EQ(Screen().GetBlockCount(), c.blocks);
        // Every block's names carry the two alternate colours.
        EXPECT_EQ(mAltColours.size(), size_t{c.blocks} * 2);
        if (c.blocks != 0) {
            // Slot 0 is read from the first block and slot 1 from the last, so both ends of the
            // range are covered. The components are bytes over 255: 0x59 is 89 / 255, about 0.349.
            const BUVector4 colour0 = mAltColours[{Screen().GetBlock(0).mNames.GetHandle(), 0}];
            const BUVector4 colour1 = mAltColours[{Screen().GetBlock(c.blocks - 1).mNames.GetHandle(), 1}];
            EXPECT_NEAR(colour0.y, 0x59 / 255.0f, kTolerance);
            EXPECT_NEAR(colour0.z, 0xDE / 255.0f, kTolerance);
            EXPECT_NEAR(colour1.x, 0x4B / 255.0f, kTolerance);
            EXPECT_NEAR(colour1.y, 0xA1 / 255.0f, kTolerance);
        }
        Activate();
        StepUntil(HC::STATE_MAIN_SECTION);
        uint32_t shown = 0;
        // Runs over the full capacity, past the blocks that were built, so an unused block has to
        // read as not visible.
        for (uint32_t i = 0; i < HC::kMaxBlocks; ++i)
            shown += Screen().GetBlock(i).mTitle.IsVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.laidOut);
        const float scroll = kPanelHeight * c.laidOut * (kTitleHeight + kNamesHeight * kNamesLines + HC::kBlockGap);
        EXPECT_NEAR(Screen().GetScrollLength(), scroll, kTolerance);
        LogicLog().clear();
    }
}

TEST_F(HUDCreditsTest, ActionListsFireAtStartAndEndByRequester)
{
    GOGameObj* target = Built("lists");
    // Binds the handle written into the action records to a real object, so the lists have
    // somewhere to send their actions.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kListTarget, target->GetHandle());
    std::vector<uint32_t> fired;
    Logic(target)->mOnMessage = [&fired](TestLogic&, uint32_t id, void* data) -> uint32_t {
        // Taking the base off the type id leaves the list's argument offset, which can be compared
        // directly with the kArg constants.
        if (id == TriggerUtil::kMsgDoAction && data != nullptr)
            fired.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId - kListAction);
        return 1;
    };
    // Started by a requester it is told; by an action, nobody is, and the
    // list for that case fires instead.
    const struct {
        const char* how;
        bool requester;
        std::vector<uint32_t> lists;
    } cases[] = {
        {"activated", true, {HC::kArgStart, HC::kArgEnd}},
        {"action", false, {HC::kArgStart, HC::kArgEndWithoutRequester, HC::kArgEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fired.clear();
        LogicLog().clear();
        Credits(2, true);
        if (c.requester) {
            Activate();
        } else {
            // A start action made by hand from a bare header, as it carries no arguments. The
            // context names no object, so the run has no requester.
            const BaseArgs start{BaseArgs::kHeaderSize, HC::kActionStart, 1};
            ActionContext context(kNoGameObjHandle, 0);
            context.mpAction = &start;
            EXPECT_EQ(Send(mScreen, TriggerUtil::kMsgDoAction, &context), 1u);
        }
        StepUntil(HC::STATE_MAIN_SECTION);
        StartMovie();
        EndMovie();
        StepUntil(HC::STATE_INACTIVE);
        // The comparison covers order as well as content: the list for a run without a requester
        // fires before the general end list.
        EXPECT_EQ(fired, c.lists);
        EXPECT_EQ(Reports(HC::kMsgFinished), c.requester ? 1u : 0u);
    }
}

TEST_F(HUDCreditsTest, ASecondRunLaysOutTheSameHeights)
{
    Credits(3);
    // For three records this is 0.8 * 3 * (0.25 + gap) = 0.6 + 2.4 gaps, and both runs must reach
    // it.
    const float expected = kPanelHeight * 3 * (kTitleHeight + kNamesHeight * kNamesLines + HC::kBlockGap);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Activate();
        StepUntil(HC::STATE_MAIN_SECTION);
        EXPECT_NEAR(Screen().GetScrollLength(), expected, kTolerance);
        // Block 0 uses the template window itself, so its height has already grown after the first
        // run. Scaling it again from there would give 0.4 instead of 0.2.
        EXPECT_NEAR(Screen().GetBlock(0).mNames.GetHeight(), kNamesHeight * kNamesLines, kTolerance);
        StartMovie();
        EndMovie();
        StepUntil(HC::STATE_INACTIVE);
    }
    // The log is not cleared between the runs, so this is one report for each.
    EXPECT_EQ(Reports(HC::kMsgFinished), 2u);
}

TEST_F(HUDCreditsTest, AMovieThatNeverStartsCanBeSkipped)
{
    Credits(2);
    Activate();
    StepUntil(HC::STATE_MAIN_SECTION);
    // Fifty frames are five seconds without a start notice. The screen has no timeout: it stays in
    // the main section and keeps its busy flag.
    for (int i = 0; i < 50; ++i)
        Step();
    ASSERT_EQ(State(), HC::STATE_MAIN_SECTION);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 1u);
    muiPressed = 14;
    Step();
    muiPressed = 0;
    EXPECT_EQ(PlayerPosts(MoviePlayer::kMsgSkipSequence), 1u);
    // No end notice is sent here. With no movie running, the skip alone must bring the screen
    // through its fade out to inactive.
    StepUntil(HC::STATE_INACTIVE);
    EXPECT_EQ(State(), HC::STATE_INACTIVE);
    EXPECT_TRUE(mbStereo);
    EXPECT_TRUE(CameraOn());
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_CREDITS), 0u);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
    EXPECT_EQ(Reports(HC::kMsgFinished), 1u);
}

TEST_F(HUDCreditsTest, AStartNoticeWithoutAUsableLengthIsRefused)
{
    Credits(2);
    Activate();
    StepUntil(HC::STATE_MAIN_SECTION);
    // None of these lengths can turn the movie's time into a share of the way. NAN needs its own
    // care, because each ordered comparison with it is false and a test for zero or less lets it
    // pass.
    for (float length : {0.0f, -3.0f, NAN, INFINITY}) {
        SCOPED_TRACE(length);
        MoviePlayer::MovieStarted_MsgData started{HC::kMovieId, length, kMovieHandle};
        Say(HC::kMsgMovieStarted, &started);
        Step();
        // A refused notice changes nothing: length and handle keep their empty values and the
        // panel stays put, so the next length meets the same screen.
        EXPECT_EQ(Screen().GetMovieDuration(), 0.0f);
        EXPECT_EQ(Screen().GetMovie(), kInvalidMovieHandle);
        EXPECT_NEAR(PanelY(), HC::kPanelStartY, kTolerance);
    }
    // No cover lift was posted for any of the four notices, so the refusal comes before that step.
    EXPECT_TRUE(mDelayed.empty());
}

} // namespace

} // namespace HUDCreditsTest_cpp
