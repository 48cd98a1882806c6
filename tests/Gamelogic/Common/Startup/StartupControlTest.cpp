/*
 * Drives the start-up logics StartupControl and StartupControlKVR300 against replaced engine
 * tables and checks which engine calls they make, and in what order. The fixture points the global
 * table pointers at tables of its own, whose functions find the running test through a static
 * pointer and append calls as text to one shared list. A test builds a start-up object, steps it
 * frame by frame and flips two flags that stand for finished loads. The boot-movie tests add a
 * movie player, a loading screen and a streaming manager object, and look at the messages that
 * reach them. Tear-down ends a start-up object that is still alive and then puts the global
 * pointers and handles back.
 */
#include "Gamelogic/Common/Startup/StartupControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../Movie/MoviePlayerFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Startup/StartupControlKVR300.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/PropertyFile.h"

namespace StartupControlTest_cpp {

namespace {

using GSM = GameStateManager;
using KVR = StartupControlKVR300;

// Shows up in the call list in decimal, as "LoadDiscardableData 13057".
constexpr ResourceHandle kPreloadHandle = 0x3301;
// Wider than 32 bits on purpose: the seed check below expects the low half alone, 0x34567890.
constexpr uint64_t kHardwareTime = 0x1234567890ull;

// The engine calls the start-up makes, in order, as text.
class StartupTest : public MoviePlayerFixture {
protected:
    // The functions put into the engine tables capture nothing, so this pointer is their way to
    // the running test. It is handed out by reference so that SetUp can set it and TearDown can
    // clear it.
    static StartupTest*& Self()
    {
        static StartupTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        MoviePlayerFixture::SetUp();
        Self() = this;
        // Saved before the pointers are overwritten below, and filled by position, so the order
        // has to follow the fields of mSavedTables.
        mSavedTables = {gpAPIPackage, gpAPI3DS, gpAPIResource, gpAPIPhysic, gpAPIDebug, gpAPIHUD};
        mPackage.FillNotInit();
        mPackage.SetLoadFlags = [](uint32_t index, uint32_t flags) {
            Self()->Call("SetLoadFlags " + std::to_string(index) + " " + std::to_string(flags));
        };
        mPackage.Load = [](uint32_t index, uint32_t option, LoadingPriorities_e priority) {
            Self()->Call("Load " + std::to_string(index) + " " + std::to_string(option) + " " +
                         std::to_string(priority));
        };
        // Answers true for the boot package alone, and not before a test sets mbLoaded. Waiting on
        // another package would never end.
        mPackage.IsLoaded = [](uint32_t index) { return index == StartupControl::kBootPackage && Self()->mbLoaded; };
        mPackage.Activate = [](uint32_t index, bool on, bool option) {
            Self()->Call("Activate " + std::to_string(index) + " " + std::to_string(on) + " " + std::to_string(option));
        };
        gpAPIPackage = &mPackage;
        m3DS.FillNotInit();
        m3DS.AllowHomeMenu = [](bool allow) { Self()->Call("AllowHomeMenu " + std::to_string(allow)); };
        gpAPI3DS = &m3DS;
        // mEngine and mInput are inherited, so single entries are changed here and no global
        // pointer is swapped or saved for them.
        mEngine.SetGameName = [](const char*) {};
        mEngine.GetCurrentHardwareTime = [] { return kHardwareTime; };
        mInput.ToggleMouseLock = [](bool lock) { Self()->Call("ToggleMouseLock " + std::to_string(lock)); };
        mResource.FillNotInit();
        // Type and CRC must both match. A lookup with another pair gets no handle, and the
        // expected LoadDiscardableData line would then be missing.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_TEXTURE && crc == KVR::kPreloadResource ? kPreloadHandle : kNoResourceHandle;
        };
        mResource.LoadDiscardableData = [](ResourceHandle handle) {
            Self()->Call("LoadDiscardableData " + std::to_string(handle));
        };
        // Ignores the handle: the preload counts as finished as soon as a test sets mbPreloaded.
        mResource.IsDiscardableDataLoaded = [](ResourceHandle) { return Self()->mbPreloaded; };
        gpAPIResource = &mResource;
        mPhysic.FillNotInit();
        mPhysic.SetWorldLowestLimit = [](float limit) { Self()->mfLowestLimit = limit; };
        gpAPIPhysic = &mPhysic;
        mDebug.FillNotInit();
        // Size 0 and result 0 make the debug file look absent, which the main package test relies
        // on when it expects the default display adjustment. The path still goes into the call
        // list.
        mDebug.OpenBinFile = [](const char* path, GLBinFileOpenModes_e, uint32_t* size) -> uint32_t {
            Self()->Call(std::string("OpenBinFile ") + path);
            *size = 0;
            return 0;
        };
        gpAPIDebug = &mDebug;
        mHUD.FillNotInit();
        mHUD.TextWndSetTagValue = [](char16_t* tag, char16_t* value) { Self()->TagValue(tag, value); };
        gpAPIHUD = &mHUD;
        // The boot-movie fixture overwrites both static handles with objects of its own, so the
        // former values are kept for TearDown.
        mSavedStreaming = LevelStreamingManager::smhLevelStreamingManager;
        mSavedLoading = GSM::smuiLoadingScreenId;
        PropertyFile::sGlobalFile.Clear();
    }

    void TearDown() override
    {
        // Comes first, while the replaced tables and Self() are still in place, since Terminate
        // may call the engine. Some tests end with the start-up object alive; one that has killed
        // itself is left alone.
        if (mpStartup != nullptr && !Killed(mpStartup))
            Instance(mpStartup)->Terminate();
        gpAPIPackage = mSavedTables.package;
        gpAPI3DS = mSavedTables.ds;
        gpAPIResource = mSavedTables.resource;
        gpAPIPhysic = mSavedTables.physic;
        gpAPIDebug = mSavedTables.debug;
        gpAPIHUD = mSavedTables.hud;
        LevelStreamingManager::smhLevelStreamingManager = mSavedStreaming;
        GSM::smuiLoadingScreenId = mSavedLoading;
        DisplayParamsStandIn::Reset();
        MathUtil::smRandGen.SetSeed(0);
        PropertyFile::sGlobalFile.Clear();
        // Cleared after the table pointers are back, so that no table function is reachable while
        // Self() is null.
        Self() = nullptr;
        MoviePlayerFixture::TearDown();
    }

    // Writes the tag's name, the value's length and, if the value isn't empty, the code of its
    // first character. One no-break space for SPACE gives "Tag SPACE 1 160"; an empty value for
    // MENUBACK gives "Tag MENUBACK 0". The narrowing cast keeps the name readable as long as it is
    // plain ASCII.
    void TagValue(const char16_t* tag, const char16_t* value)
    {
        std::string text = "Tag ";
        for (const char16_t* c = tag; *c != 0; ++c)
            text += static_cast<char>(*c);
        text += " " + std::to_string(std::char_traits<char16_t>::length(value));
        if (value[0] != 0)
            text += " " + std::to_string(static_cast<unsigned>(value[0]));
        Call(text);
    }

    void Call(const std::string& text) { mCalls.push_back(text); }

    // Runs the three creation steps with the object on the logic stack, so that code asking for
    // the current logic finds it. No state is entered here: the caller has to run
    // HandleStateTransition afterwards, as StartupFrame and the boot fixture do. The object stays
    // in mpStartup for the frame functions and TearDown.
    GOGameObj* Startup(const char* className)
    {
        mpStartup = Object(className);
        GLLogicMgrBC::PushLogicInstance(Instance(mpStartup));
        Instance(mpStartup)->Constructor();
        Instance(mpStartup)->Init();
        Instance(mpStartup)->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        return mpStartup;
    }

    // A frame of the start-up object: its update, then its post-logic step.
    void StartupFrame()
    {
        GLLogicInstance* instance = Instance(mpStartup);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdateState(kStep);
        instance->UpdatePostLogicState(kStep);
        GLLogicMgrBC::PopLogicInstance();
    }

    struct {
        APIPackage* package;
        API3DS* ds;
        APIResource* resource;
        APIPhysic* physic;
        APIDebug* debug;
        APIHUD* hud;
    } mSavedTables{};
    APIPackage mPackage{};
    API3DS m3DS{};
    APIResource mResource{};
    APIPhysic mPhysic{};
    APIDebug mDebug{};
    APIHUD mHUD{};
    GameObjHandle mSavedStreaming = kNoGameObjHandle;
    GameObjHandle mSavedLoading = kNoGameObjHandle;
    GOGameObj* mpStartup = nullptr;
    // One list for all the fake tables, so that the order of calls across different tables can be
    // compared too.
    std::vector<std::string> mCalls;
    // Set by a test to let mPackage.IsLoaded report the boot package as loaded.
    bool mbLoaded = false;
    // Set by a test to let mResource.IsDiscardableDataLoaded report the preload as done.
    bool mbPreloaded = false;
    float mfLowestLimit = 0.0f;
};

TEST_F(StartupTest, MainPackageStartupSetsUpLoadsAndActivatesTheBootPackage)
{
    // Starts from 0.7 so that the 0.0 found later must have been written by the start-up.
    DisplayParamsStandIn::Reset(0.0f, 0.7f);
    Startup("StartupControl");
    // Compared as a whole list, so an extra call or a changed order fails as well. Package 7,
    // loaded last, is the one activated further down.
    EXPECT_EQ(mCalls, (std::vector<std::string>{"OpenBinFile D:/DebugVars.txt", "SetLoadFlags 5 1", "SetLoadFlags 6 1",
                                                "SetLoadFlags 8 1", "AllowHomeMenu 0", "ToggleMouseLock 0",
                                                "Tag MENUSELECT 0", "Tag MENUOPT1 0", "Tag MENUBACK 0",
                                                "Tag MENUSTART 0", "Tag SPACE 1 160", "Load 7 0 0"}));
    EXPECT_EQ(MathUtil::smRandGen.GetState(), static_cast<uint32_t>(kHardwareTime));
    EXPECT_EQ(mfLowestLimit, StartupControl::kWorldLowestLimit);
    // No debug property file: the display adjustment is the default.
    EXPECT_EQ(DisplayParamsStandIn::GetValue2(), 0.0f);

    // Drops the calls of the set-up, so that the list shows what the frames alone do.
    mCalls.clear();
    StartupFrame();
    StartupFrame();
    // Two frames without the package being loaded must do nothing, not even ask for the load
    // again.
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(Killed(mpStartup));
    mbLoaded = true;
    StartupFrame();
    // One frame is enough once the package is loaded: it is activated, and the start-up object
    // kills itself in the same frame.
    EXPECT_EQ(mCalls, std::vector<std::string>{"Activate 7 1 0"});
    EXPECT_TRUE(Killed(mpStartup));
}

class BootMoviesTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        mLoadingScreen = Built("loading");
        GSM::smuiLoadingScreenId = mLoadingScreen->GetHandle();
        mStreaming = Built("streaming");
        // Copies the section request out of the message, because the sender's data need not
        // outlive the call. Other messages are answered with 1 too, but not kept.
        GLLogicObjFixture::Logic(mStreaming)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == GameManager::kMsgGoToSection)
                mGoTo.push_back(*static_cast<const GameManager::GoToSection_MsgData*>(data));
            return 1;
        };
        // Both static handles are set before the start-up object is built, so that it meets the
        // test's objects from its first step.
        LevelStreamingManager::smhLevelStreamingManager = mStreaming->GetHandle();
        Player();
        Startup("StartupControlKVR300");
        mpOther = mpStartup;
        // The runtime enters the first state at the start of the next frame.
        GLLogicMgrBC::PushLogicInstance(Instance(mpStartup));
        Instance(mpStartup)->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
        Deliver();
    }

    // A frame of the boot: the movie player's and the start-up object's logic,
    // the posts between them, the start-up's post-logic step, then the movie
    // service.
    void BootFrame()
    {
        Frame(mpPlayer, kStep);
        GLLogicInstance* instance = Instance(mpStartup);
        if (!Killed(mpStartup)) {
            GLLogicMgrBC::PushLogicInstance(instance);
            instance->HandleStateTransition();
            instance->UpdateState(kStep);
            GLLogicMgrBC::PopLogicInstance();
        }
        Deliver();
        // Asked a second time because the update or a delivered post may have killed the object
        // since the check above.
        if (!Killed(mpStartup)) {
            GLLogicMgrBC::PushLogicInstance(instance);
            instance->UpdatePostLogicState(kStep);
            GLLogicMgrBC::PopLogicInstance();
        }
        mMovies.Tick(Instance(mpPlayer));
    }

    // Counts over the whole record of posts, so a second request in a later frame would show up as
    // 2.
    size_t FrontScreenPosts() const
    {
        size_t count = 0;
        for (const PostRecord& post : mPosts)
            count += post.id == GameManager::kMsgFrontScreen;
        return count;
    }

    GOGameObj* mLoadingScreen = nullptr;
    GOGameObj* mStreaming = nullptr;
    std::vector<GameManager::GoToSection_MsgData> mGoTo;
};

TEST_F(BootMoviesTest, FiveMoviesPlayInOrderThenTheFrontScreenIsRequested)
{
    // The start-up holds one busy flag and one input mask from its first state on; the end of this
    // test checks that both are given back.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_STARTUP), 1u);
    EXPECT_EQ(mInputMasks, std::vector<uint32_t>{KVR::kInputMask});
    EXPECT_EQ(GSM::smInputMask.GetValue(GSM::smInputMask.GetTopKey(), 0), KVR::kInputMask);
    EXPECT_NE(std::find(mCalls.begin(), mCalls.end(), "LoadDiscardableData " + std::to_string(kPreloadHandle)),
              mCalls.end());

    // With the preload done beforehand, the movies are all that the front screen still waits for.
    mbPreloaded = true;
    uint32_t frames = 0;
    // The limit of 200 frames turns a boot that hangs into a failed assertion instead of an
    // endless loop.
    while (!Killed(mpStartup) && frames++ < 200)
        BootFrame();
    ASSERT_TRUE(Killed(mpStartup));
    EXPECT_EQ(mMovies.mStarted,
              (std::vector<std::string>{"video\\LogosIntros\\QuillonIntro", "video\\LogosIntros\\FerrantIntro",
                                        "video\\LogosIntros\\HolmgardIntro", "video\\LogosIntros\\TarselIntro",
                                        "video\\LogosIntros\\Intro"}));
    EXPECT_EQ(mMovies.mFlags, std::vector<uint32_t>(5, 0u));
    EXPECT_EQ(Received("loading", KVR::kMsgLoadingScreen), 1u);
    // Asserted, not just expected, because the next lines index the first element.
    ASSERT_EQ(mGoTo.size(), 1u);
    EXPECT_EQ(mGoTo[0].muiSection, 2u);
    EXPECT_EQ(mGoTo[0].muiMode, 0u);
    EXPECT_EQ(FrontScreenPosts(), 1u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_STARTUP), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE), 0u);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
}

TEST_F(BootMoviesTest, FrontScreenWaitsForThePreloadAndComesInThatFramesPostLogic)
{
    // As many frames as the ordered test allows for the whole boot, so the movies are over and the
    // missing preload alone holds the start-up back.
    for (uint32_t i = 0; i < 200; ++i)
        BootFrame();
    EXPECT_EQ(mMovies.mStarted.size(), 5u);
    EXPECT_FALSE(Killed(mpStartup));
    EXPECT_TRUE(mGoTo.empty());
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_STARTUP), 1u);

    mbPreloaded = true;
    // Only the player runs here. The request must not come from its logic, but from the start-up's
    // post-logic step called next.
    Frame(mpPlayer, kStep);
    EXPECT_TRUE(mGoTo.empty());
    GLLogicMgrBC::PushLogicInstance(Instance(mpStartup));
    Instance(mpStartup)->UpdatePostLogicState(kStep);
    GLLogicMgrBC::PopLogicInstance();
    // Nothing was delivered in between, so the request reached the manager as a direct send, not
    // as a post.
    EXPECT_EQ(mGoTo.size(), 1u);
    EXPECT_TRUE(Killed(mpStartup));
}

TEST_F(BootMoviesTest, OnlyFourFinishNoticesNeverReachTheFrontScreen)
{
    mbPreloaded = true;
    // Far longer than the test runs, so a movie ends by being skipped and not by itself.
    mMovies.muiPlayFrames = 1000000;
    // Each round lets a movie run for five frames and then skips it. Four skips bring the fifth
    // movie on screen, which is why five have started but four have finished.
    for (uint32_t round = 0; round < 4; ++round) {
        for (uint32_t i = 0; i < 5; ++i)
            BootFrame();
        MoviePlayer::SkipSequence(KVR::kSequenceId, false);
    }
    // Fifty more frames show that the start-up keeps waiting for the fifth notice although the
    // preload is done.
    for (uint32_t i = 0; i < 50; ++i)
        BootFrame();
    EXPECT_EQ(mMovies.mStarted.size(), 5u);
    EXPECT_FALSE(Killed(mpStartup));
    EXPECT_TRUE(mGoTo.empty());
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_STARTUP), 1u);
}

TEST_F(BootMoviesTest, MovieIdsAreTheUpperCasedNamesAfterTheFolder)
{
    BaseMovieSequence sequence;
    // The last argument ends up as the string of the final movie; the first movie has none.
    KVR::BuildSequence(sequence, 0x55, 0x77);
    EXPECT_EQ(sequence.muiSize, BaseMovieSequence::SizeFor(5));
    EXPECT_EQ(sequence.muiId, KVR::kSequenceId);
    // "video\\LogosIntros\\QuillonIntro" loses its folders and becomes "QUILLONINTRO" before it is
    // hashed.
    EXPECT_EQ(sequence[0].muiId, BUCRCGenerate("QUILLONINTRO"));
    EXPECT_EQ(sequence[3].muiId, BUCRCGenerate("TARSELINTRO"));
    EXPECT_EQ(sequence[4].muiId, KVR::kIntroMovieId);
    EXPECT_EQ(sequence[4].muiString, 0x77u);
    EXPECT_EQ(sequence[0].muiString, Movie::kNone);
}

} // namespace

} // namespace StartupControlTest_cpp
