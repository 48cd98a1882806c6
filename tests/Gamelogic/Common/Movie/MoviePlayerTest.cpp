/*
 * Plays movie sequences through a real player object over the scripted service and checks entry
 * states, notices, flags and what the service was asked to do. A test creates the player first,
 * sends it a sequence, a designer action or a message, then advances whole frames, in which
 * service reports move entries from waiting to prepared to playing. Time is counted in frames: by
 * default a movie prepares in one and plays for two, and tests that need a movie to keep running
 * raise the play count to 100. Tables and statics replaced inside a test are put back by that
 * test.
 */
#include "Gamelogic/Common/Movie/MoviePlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Audio/Music/CutsceneMusicStage.h"
#include "../HUD/HUDWorld.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "MoviePlayerFixture.h"
#include "support/writer/ParamBlockWriter.h"

namespace MoviePlayerTest_cpp {

namespace {

using MP = MoviePlayer;
using GSM = GameStateManager;

class MoviePlayerTest : public MoviePlayerFixture {
protected:
    // A designer action naming a sequence, delivered to the player.
    void Action(uint32_t type, uint32_t sequenceId)
    {
        const romwriter::Bytes bytes = romwriter::ArgsRecordWriter(type).U32(sequenceId).Build();
        // The record is read as a BaseArgs, so the bytes are moved into 32-bit words for
        // alignment, with the size rounded up: 13 bytes would take 4 words. The words live only
        // until Action returns.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        ActionContext context(mListener->GetHandle(), 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        EXPECT_EQ(As<MoviePlayer>(mpPlayer)->HandleAction(&context), 1u);
    }

    static uint32_t MovieBusy() { return GSM::GetBusyFlagCount(GSM::BUSYFLAG_MOVIE); }
    static uint32_t MovieHUD()
    {
        // The count function takes a mask, so the flag's number is turned into a single bit.
        return GSM::smHUDManagerFlag.GetFlagMaskCount(1u << MP::kHUDFlagMovie, FlagHelper::FLAGCOUNT_ANY);
    }
};

TEST_F(MoviePlayerTest, SequencePlaysInOrderWithNoticesFlagsAndEngineRecord)
{
    Player();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_MOVIEPLAYER], mpPlayer->GetHandle());
    Play(Sequence(0x5E0, {MakeMovie(1, "Intro\\One"), MakeMovie(2, "Two")}));
    ASSERT_EQ(Logic().GetEntryCount(), 2u);

    // The first step only hands the movie to the service. The busy flag is still clear, as it
    // belongs to playing and not to preparing.
    Step();
    EXPECT_EQ(mMovies.mStarted, std::vector<std::string>{"video\\Intro\\One"});
    EXPECT_EQ(MovieBusy(), 0u);
    // The second step brings the prepared report, and by the end of the third the movie plays,
    // with its start notice sent and the busy and HUD flags raised.
    Steps(2);
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1)}));
    EXPECT_EQ(MovieBusy(), 1u);
    EXPECT_EQ(MovieHUD(), 1u);

    // More than enough for the rest of both movies. The second starts only after the first has
    // ended, and both flags are back at zero at the end.
    Steps(20);
    EXPECT_EQ(mMovies.mStarted, (std::vector<std::string>{"video\\Intro\\One", "video\\Two"}));
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1), Ended(1), Started(2), Ended(2)}));
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    EXPECT_EQ(MovieBusy(), 0u);
    EXPECT_EQ(MovieHUD(), 0u);
    EXPECT_EQ(mMovies.mReleased.size(), 2u);
    // The first movie of a sequence and every default movie carry flag 0x2;
    // the service must never see its loop flag.
    EXPECT_EQ(mMovies.mFlags, (std::vector<uint32_t>{0u, 0u}));
}

// Engine languages 2 and 15 share service language 2, while 8 and 10 map to 1. The pairs keep
// their order, so a wrong one shows up at its own position in the list.
TEST_F(MoviePlayerTest, ServiceLanguageIsTheEnginesMapped)
{
    const struct {
        uint32_t engine;
        uint8_t service;
    } cases[] = {{1, 1}, {2, 2}, {15, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 1}, {10, 1}};
    Player();
    uint32_t id = 100;
    std::vector<uint8_t> expected;
    for (const auto& c : cases) {
        muiLanguage = c.engine;
        // Each round uses a new id, and the language is set before the movie is requested because
        // the service receives it with the prepare call.
        Play(Sequence(id, {MakeMovie(id, "M")}));
        Steps(6);
        expected.push_back(c.service);
        ++id;
    }
    EXPECT_EQ(mMovies.mLanguages, expected);
    // A start and an end for each case show that six steps hold one complete play, so no round
    // runs into the next.
    EXPECT_EQ(Notices().size(), 2 * std::size(cases));
}

TEST_F(MoviePlayerTest, LoopingSequencePlaysUntilStoppedThenNothingMore)
{
    Player();
    Play(Sequence(0x100, {MakeMovie(1, "A"), MakeMovie(2, "B")}, true));
    Steps(30);
    const std::vector<std::string> started = mMovies.mStarted;
    // Five starts mean two full rounds of the two movies and the beginning of a third, enough to
    // prove the loop.
    ASSERT_GE(started.size(), 5u);
    for (size_t i = 0; i < started.size(); ++i)
        EXPECT_EQ(started[i], i % 2 == 0 ? "video\\A" : "video\\B") << i;
    // A looping entry keeps its handle for the next round.
    EXPECT_TRUE(mMovies.mReleased.empty());

    // Stop while a movie plays: it finishes and nothing more starts.
    while (mMovies.mLive.empty() ||
           !std::any_of(mMovies.mLive.begin(), mMovies.mLive.end(), [](const auto& m) { return m.second.playing; }))
        Step();
    // Taken while a movie is playing, so any start after the cancel shows up as a higher count.
    const size_t startedBefore = mMovies.mStarted.size();
    Send(mpPlayer, MP::kMsgCancelAll, nullptr);
    // Only the movie being played is stopped at the service; the other entry has nothing running.
    EXPECT_EQ(mMovies.mStopped.size(), 1u);
    Steps(20);
    EXPECT_EQ(mMovies.mStarted.size(), startedBefore);
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    EXPECT_EQ(MovieBusy(), 0u);
    const std::vector<Notice> notices = Notices();
    ASSERT_FALSE(notices.empty());
    // The stopped movie still reports its end, so a listener waiting for it is not left hanging.
    EXPECT_EQ(notices.back().id, MP::kMsgMovieEnded);
}

// Two looping sequences run side by side, to show that the action picks out its entries by
// sequence id.
TEST_F(MoviePlayerTest, StopMovieEndsTheLoopAndOnlyItsOwnSequence)
{
    mMovies.muiPlayFrames = 3;
    Player();
    Play(Sequence(0x100, {MakeMovie(1, "A"), MakeMovie(2, "B")}, true));
    Play(Sequence(0x200, {MakeMovie(3, "C")}, true));
    Steps(25);
    ASSERT_GT(mMovies.mStarted.size(), 4u);

    // Remembers where the notices stood before the stop, since Notices() returns the whole
    // history.
    const size_t before = Notices().size();
    Action(MP::kActionStopMovie, 0x100);
    Steps(20);
    ASSERT_EQ(Logic().GetEntryCount(), 1u);
    EXPECT_EQ(Logic().GetEntry(0).muiSequenceId, 0x200u);
    // After the stop, the stopped sequence only ends: each of its movies once.
    std::vector<Notice> after;
    for (size_t i = before; i < Notices().size(); ++i)
        if (Notices()[i].movie != 3)
            after.push_back(Notices()[i]);
    // Movies A and B each end once, in either order, including the one that was not playing. Movie
    // 3 is left out because its loop goes on.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].id, MP::kMsgMovieEnded);
    EXPECT_EQ(after[1].id, MP::kMsgMovieEnded);
    EXPECT_NE(after[0].movie, after[1].movie);
    const size_t started = mMovies.mStarted.size();
    // Further frames catch a late restart: whatever starts from here on has to be the other
    // sequence's movie.
    Steps(20);
    for (size_t i = started; i < mMovies.mStarted.size(); ++i)
        EXPECT_EQ(mMovies.mStarted[i], "video\\C");
}

TEST_F(MoviePlayerTest, PlayPreparedMovieStartsAHeldSequence)
{
    Player();
    BaseMovieSequence sequence = Sequence(0x1, {MakeMovie(1, "A")});
    // A held sequence is prepared but waits for the action below to start it.
    sequence.mucHold = 1;
    Play(sequence);
    Steps(5);
    EXPECT_TRUE(Notices().empty());
    // Names a sequence that does not exist, so the held one must not react. Without this step an
    // action that ignored its id would pass the test.
    Action(MP::kActionPlayPreparedMovie, 0x2);
    Steps(2);
    EXPECT_TRUE(Notices().empty());
    Action(MP::kActionPlayPreparedMovie, 0x1);
    Steps(10);
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1), Ended(1)}));
}

TEST_F(MoviePlayerTest, DefaultAudioEventsComeFromTheArgumentsWhenAMovieNamesNone)
{
    constexpr uint32_t kFirst = 0xA1, kSecond = 0xA2;
    APIResource resource{};
    resource.FillNotInit();
    // The handle is the CRC plus 0x1000, so 0xA1 becomes 0x10A1. A handle that differs from its
    // CRC shows that the player looked the event up and did not pass the raw argument on.
    resource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_AUDIO_EVENT ? crc + 0x1000 : kNoResourceHandle;
    };
    APIResource* saved = gpAPIResource;
    gpAPIResource = &resource;
    const romwriter::Bytes bytes = romwriter::ArgsRecordWriter(0x3E).U32(kFirst).U32(kSecond).Build();
    std::vector<uint32_t> args((bytes.size() + 3) / 4);
    std::memcpy(args.data(), bytes.data(), bytes.size());
    Player(&args);
    // Put back right after the player is built, so the expected handles also show that the default
    // events are resolved during creation and not when a movie starts.
    gpAPIResource = saved;

    Movie own = MakeMovie(2, "B");
    // Only the background event is given by the movie, so the soundtrack still falls back to the
    // default. Each of the two is replaced on its own.
    own.muiResource1 = 0x55;
    Play(Sequence(0x1, {MakeMovie(1, "A"), own}));
    Steps(15);
    ASSERT_EQ(mMovies.mParams.size(), 2u);
    EXPECT_EQ(mMovies.mParams[0].mhBackgroundAudioEvent, kFirst + 0x1000);
    EXPECT_EQ(mMovies.mParams[0].mhSoundtrackAudioEvent, kSecond + 0x1000);
    EXPECT_EQ(mMovies.mParams[1].mhBackgroundAudioEvent, 0x55u);
    EXPECT_EQ(mMovies.mParams[1].mhSoundtrackAudioEvent, kSecond + 0x1000);
}

// A PLAYMOVIE or PREPAREMOVIE record: no action lists, one object, the named
// movies (a name of 80 characters or more does not fit).
std::vector<uint32_t> PlayMovieRecord(uint32_t type, uint32_t name, bool transition, bool loop,
                                      const std::vector<std::string>& movies)
{
    using Args = MoviePlayer::PlayMovieAction_Args;
    romwriter::ArgsRecordWriter writer(type);
    // One 16-bit word holds both switches: transition is bit 0 and loop is 0x100, the lowest bit
    // of the upper byte.
    writer.U32(name).U16(static_cast<uint16_t>((transition ? 1 : 0) | (loop ? 0x100 : 0))).U16(0);
    writer.F32(0.5f).U32(0).U32(0).U32(0).U32(0);
    writer.U16(0).U16(0).U16(0).U16(0); // start and end lists
    // Each list is an offset and a count of 16 bits each. The offset is written as 0 and patched
    // once the position of its items is known; it counts from the list's own field.
    const uint32_t objects = writer.Pos();
    writer.U16(0).U16(1);
    const uint32_t movieList = writer.Pos();
    writer.U16(0).U16(static_cast<uint16_t>(movies.size()));
    // The fixed part must end exactly where the argument structure does, or the player would read
    // its fields from the wrong places.
    EXPECT_EQ(writer.Pos(), sizeof(Args));
    // The object list starts 8 bytes before the end of the fixed part, so its offset is 8. The
    // movie list starts 4 bytes later and its items follow the 16-byte object record, which makes
    // its offset 20.
    writer.PatchU16(objects, static_cast<uint16_t>(writer.Pos() - objects));
    writer.U32(16).U32(0x0B).U32(1).U32(0xABCD);
    writer.PatchU16(movieList, static_cast<uint16_t>(writer.Pos() - movieList));
    for (const std::string& movie : movies) {
        // The size word counts the three words of the head, 12 bytes, plus the name field.
        writer.U32(12 + Movie::kNameSize).U32(0x0C).U32(1);
        romwriter::Bytes text(Movie::kNameSize, 0);
        // A name of kNameSize characters or more fills the field and leaves no terminating zero; a
        // shorter one keeps the zeros it was padded with.
        std::memcpy(text.data(), movie.data(), std::min<size_t>(movie.size(), Movie::kNameSize));
        writer.Raw(text);
    }
    const romwriter::Bytes bytes = writer.Build();
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

TEST_F(MoviePlayerTest, PlayMovieActionBuildsASequenceFromItsRecord)
{
    const uint32_t savedMode = PlayerData::smPlayerInfo.muiModeWord;
    Player();
    // Six names for a sequence that takes five, with a third name too long for its field.
    const std::vector<std::string> names = {"One", "Two", std::string(Movie::kNameSize, 'x'), "Four", "Five", "Six"};
    const std::vector<uint32_t> record = PlayMovieRecord(MP::kActionPlayMovie, 0x500, false, false, names);
    ActionContext context(mListener->GetHandle(), 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
    PlayerData::smPlayerInfo.muiModeWord = 0;
    EXPECT_EQ(As<MoviePlayer>(mpPlayer)->HandleAction(&context), 1u);
    // Restored before the first ASSERT, which would leave the test early and let the changed word
    // reach later tests.
    PlayerData::smPlayerInfo.muiModeWord = savedMode;
    Deliver();
    // The sixth movie is dropped. The third stays as an entry with an empty name, so the ids after
    // it do not shift.
    ASSERT_EQ(Logic().GetEntryCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        const MP::MovieData& entry = Logic().GetEntry(i);
        // Movie ids are the record's name plus the position, 0x500 to 0x504, and all entries share
        // 0x500 as their sequence id.
        EXPECT_EQ(entry.mMovie.muiId, 0x500u + i);
        EXPECT_EQ(entry.muiSequenceId, 0x500u);
        EXPECT_EQ(entry.mMovie.mfTiming, MP::kTimingModeClear);
        EXPECT_EQ(entry.mMovie.muiObjectCount, 1u);
        EXPECT_EQ(entry.mhOwner, mListener->GetHandle());
        EXPECT_EQ(std::string(entry.mMovie.mszName), i == 2 ? "" : names[i]);
    }
}

TEST_F(MoviePlayerTest, TransitionPausesUntilTheLastMovieAndHidesTheHeroCamera)
{
    // The real transition screen in entry 0; its posted show and hide are delivered.
    HUDWorld hudWorld;
    hudWorld.Named(HUDTransitionScreen::kWindowName);
    HUDManager::smuiCurrentState = 1;
    // With mpOther set, Deliver also hands over the messages posted to the transition screen;
    // otherwise its show and hide requests would stay in the list.
    mpOther = Game("HUDTransitionScreen");
    const HUDTransitionScreen& screen = *As<HUDTransitionScreen>(mpOther);
    // Static because the camera lambdas cannot capture a local. The value is assigned separately
    // so that a repeated run also starts from 0xF.
    static uint32_t sMask;
    sMask = 0xF;
    APICamera camera{};
    camera.FillNotInit();
    camera.GetRenderCamMask = [](GameObjHandle, GetObjParams*) { return sMask; };
    camera.SetRenderCamMask = [](GameObjHandle, GetObjParams*, uint32_t mask) { sMask = mask; };
    APICamera* savedCamera = gpAPICamera;
    gpAPICamera = &camera;
    const GameObjHandle savedLens = PlayerData::smPlayerInfo.mahCameras[0];
    // Puts an existing object in camera slot 0, so the player has a camera whose render mask it
    // can clear.
    PlayerData::smPlayerInfo.mahCameras[0] = mListener->GetHandle();
    Player();
    const std::vector<uint32_t> record = PlayMovieRecord(MP::kActionPlayMovie, 0x600, true, false, {"A", "B"});
    ActionContext context(mListener->GetHandle(), 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
    // HandleAction is called directly here, so the test makes the player the current logic
    // instance itself. The transition recorded below must name the player as its requester.
    GLLogicMgrBC::PushLogicInstance(Instance(mpPlayer));
    As<MoviePlayer>(mpPlayer)->HandleAction(&context);
    GLLogicMgrBC::PopLogicInstance();
    Deliver();
    // Pause and hidden camera take effect with the action, before any movie has been prepared.
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MOVIE2), 1u);
    EXPECT_EQ(sMask, 0u);
    // Faded in over the action's time and held until the player fades it out.
    ASSERT_EQ(screen.GetCount(), 1u);
    EXPECT_FLOAT_EQ(screen.GetTransition(0).mfInTime, 0.5f);
    EXPECT_FLOAT_EQ(screen.GetTransition(0).mfOutTime, 0.5f);
    EXPECT_EQ(screen.GetTransition(0).mhRequester, mpPlayer->GetHandle());
    EXPECT_EQ(screen.GetNextState(0), BaseHUDElement::STATE_TRANSIT_IN);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_TRANSITION), 1u);
    // The first movie plays by now, yet the pause and the cleared mask stay until the whole
    // sequence is over.
    Steps(3);
    ASSERT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PLAYING);
    EXPECT_EQ(sMask, 0u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MOVIE2), 1u);
    Steps(20);
    EXPECT_EQ(mMovies.mStarted, (std::vector<std::string>{"video\\A", "video\\B"}));
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MOVIE2), 0u);
    // When the last movie ends the player drops the pause, asks the screen to fade out and writes
    // the saved mask 0xF back.
    EXPECT_TRUE(screen.InTransitOut());
    EXPECT_EQ(sMask, 0xFu);
    mpOther = nullptr;
    // The camera table is a local variable, so the global pointer has to leave it before the test
    // returns.
    gpAPICamera = savedCamera;
    PlayerData::smPlayerInfo.mahCameras[0] = savedLens;
}

TEST_F(MoviePlayerTest, TransitionGivesUpOnAMovieNotPreparedInTwoSeconds)
{
    // Far more frames than this test runs, so the prepared report does not come and only the time
    // limit can end the wait.
    mMovies.muiPrepareFrames = 1000;
    Player();
    const std::vector<uint32_t> record = PlayMovieRecord(MP::kActionPlayMovie, 0x700, true, false, {"A", "B"});
    ActionContext context(mListener->GetHandle(), 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
    As<MoviePlayer>(mpPlayer)->HandleAction(&context);
    Deliver();
    // Two seconds at 30 frames per second are about 60 frames. The checks sit a little before and
    // a little after that point, so rounding in the added frame times does not matter.
    const uint32_t framesInTwoSeconds = static_cast<uint32_t>(MP::kMaxPreparationTime / kStep);
    Steps(framesInTwoSeconds - 2);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MOVIE2), 1u);
    EXPECT_EQ(Logic().GetEntryCount(), 2u);
    Steps(8);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MOVIE2), 0u);
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    // Only the first movie ever reached the service; the second was dropped together with it and
    // not tried in its place.
    EXPECT_EQ(mMovies.mStarted.size(), 1u);
}

TEST_F(MoviePlayerTest, RequestsThatDoNotFitAreDropped)
{
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A"), MakeMovie(2, "B"), MakeMovie(3, "C")}));
    ASSERT_EQ(Logic().GetEntryCount(), 3u);

    BaseMovieSequence badSize = Sequence(0x7, {MakeMovie(70, "X")});
    badSize.muiSize += 4;
    BaseMovieSequence sixMovies = Sequence(0x8, {MakeMovie(80, "X")});
    sixMovies.muiCount = 6;
    // The size word is correct for six movies, so the count alone is the reason for refusal.
    sixMovies.muiSize = BaseMovieSequence::HeadSize() + 6 * sizeof(Movie);
    BaseMovieSequence empty = Sequence(0x9, {});
    // Each request breaks one rule and must leave the table as it was. Partly valid requests are
    // refused whole: in the second case movie 20 is new, but movie 2 is already present, so
    // neither is added.
    const struct {
        const char* what;
        BaseMovieSequence sequence;
    } cases[] = {
        {"same sequence again", Sequence(0x1, {MakeMovie(10, "A")})},
        {"a movie id already present", Sequence(0x2, {MakeMovie(20, "A"), MakeMovie(2, "B")})},
        {"a movie id twice", Sequence(0x3, {MakeMovie(30, "A"), MakeMovie(30, "B")})},
        {"more than the free entries", Sequence(0x4, {MakeMovie(40, "A"), MakeMovie(41, "B"), MakeMovie(42, "C"),
                                                      MakeMovie(43, "D"), MakeMovie(44, "E")})},
        {"size word not head plus movies", badSize},
        {"six movies", sixMovies},
        {"no movies", empty},
    };
    // Fill to 8 entries so that five more do not fit.
    Play(Sequence(
        0x5, {MakeMovie(50, "A"), MakeMovie(51, "B"), MakeMovie(52, "C"), MakeMovie(53, "D"), MakeMovie(54, "E")}));
    ASSERT_EQ(Logic().GetEntryCount(), 8u);
    for (const auto& c : cases) {
        // Send takes a pointer to writable data, while the cases are constant.
        BaseMovieSequence copy = c.sequence;
        Send(mpPlayer, MP::kMsgPlaySequence, &copy);
        EXPECT_EQ(Logic().GetEntryCount(), 8u) << c.what;
    }
}

TEST_F(MoviePlayerTest, NamesTooLongAreLeftEmptyAndObjectCountsClamped)
{
    // The name needs room for its terminating zero, so kNameSize characters are refused and
    // kNameSize - 1 is the longest that fits.
    const std::string longName(Movie::kNameSize, 'n');
    EXPECT_STREQ(MakeMovie(1, longName.c_str()).mszName, "");
    const std::string fits(Movie::kNameSize - 1, 'n');
    EXPECT_EQ(std::string(MakeMovie(1, fits.c_str()).mszName), fits);

    Player();
    BaseMovieSequence sequence = Sequence(0x1, {MakeMovie(1, "A")});
    // Writes past SetName, as a damaged message might arrive, with no terminating zero in the
    // field. The player has to end the name itself, which leaves kNameSize - 1 characters.
    std::memset(sequence[0].mszName, 'x', Movie::kNameSize);
    sequence[0].muiObjectCount = 1000;
    Send(mpPlayer, MP::kMsgPlaySequence, &sequence);
    ASSERT_EQ(Logic().GetEntryCount(), 1u);
    EXPECT_EQ(std::strlen(Logic().GetEntry(0).mMovie.mszName), Movie::kNameSize - 1);
    EXPECT_EQ(Logic().GetEntry(0).mMovie.muiObjectCount, Movie::kMaxObjects);
}

TEST_F(MoviePlayerTest, MissingFileEndsTheEntryAndTheNextStarts)
{
    // The key is the full path with the folder the player puts in front, because that is what the
    // service compares.
    mMovies.mMissing["video\\Gone"] = 1;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "Gone"), MakeMovie(2, "Here")}));
    Steps(20);
    // The missing movie ends without having started, so a listener must not expect a start before
    // each end.
    EXPECT_EQ(Notices(), (std::vector<Notice>{Ended(1), Started(2), Ended(2)}));
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    EXPECT_EQ(MovieBusy(), 0u);
}

TEST_F(MoviePlayerTest, NoHandleKeepsTheEntryWaiting)
{
    // A failed handle request is not an error for the entry. It stays in ENTRY_TO_START, and the
    // player asks again in later frames until a handle is free.
    mMovies.mbNoHandles = true;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A")}));
    Steps(5);
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_TO_START);
    mMovies.mbNoHandles = false;
    Steps(10);
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1), Ended(1)}));
}

TEST_F(MoviePlayerTest, StartSkipsACinematicToTheNextMovie)
{
    // Long enough that an end within these few steps can only come from the skip.
    mMovies.muiPlayFrames = 100;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A"), MakeMovie(2, "B")}));
    Steps(3);
    ASSERT_EQ(Notices(), (std::vector<Notice>{Started(1)}));
    mbSkipDown = true;
    Steps(3);
    mbSkipDown = false;
    Steps(3);
    // The 1 in the end notice marks a skipped movie. Movie 2 starts and is still running, so one
    // press did not skip both.
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1), Ended(1, 1), Started(2)}));
}

TEST_F(MoviePlayerTest, MovieIntoATextureIsNotSkippable)
{
    mMovies.muiPlayFrames = 100;
    Player();
    BaseMovieSequence sequence = Sequence(0x1, {MakeMovie(1, "A"), MakeMovie(2, "B")});
    // Despite its name, this field reaches the service as the texture resource and switches the
    // display mode to texture.
    sequence.muiSoundResource = 0x77;
    Play(sequence);
    // Held for all ten steps, so a skip would show at whatever point the movie became skippable.
    mbSkipDown = true;
    Steps(10);
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1)}));
    EXPECT_EQ(mMovies.mLive.begin()->second.params.mhTextureResource, 0x77u);
    EXPECT_EQ(mMovies.mLive.begin()->second.params.mucDisplayMode, MovieParams::kDisplayIntoTexture);
}

// Each cinematic turns the cutscene music state on while it plays; a movie
// into a texture leaves it alone.
TEST_F(MoviePlayerTest, CinematicsPlayUnderTheCutsceneMusicState)
{
    // Each switch the player makes, as the music manager's state when the
    // manager hears of it.
    static std::vector<bool> switches;
    // The list is static so that the lambda can reach it, and it would keep the entries of an
    // earlier run.
    switches.clear();
    const CutsceneMusicStage music(0x3D5C0);
    static decltype(APILogic::PostMessage) post = nullptr;
    // The recording function of the fixture is kept and called at the end of the new one, so posts
    // still reach mPosts and Deliver goes on working.
    post = mLogic.PostMessage;
    mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                            uint32_t length, EngineStates_e phase) {
        if (CutsceneMusicStage::IsSwitch(target, id))
            switches.push_back(CutsceneMusicStage::IsOn());
        post(target, params, id, data, length, phase);
    };
    Player();
    Play(Sequence(0x5E0, {MakeMovie(1, "One"), MakeMovie(2, "Two")}));
    Steps(3);
    EXPECT_EQ(switches, std::vector<bool>{true});
    Steps(20);
    // The state is switched off between the two movies and on again for the second, one pair for
    // each cinematic.
    EXPECT_EQ(switches, (std::vector<bool>{true, false, true, false}));

    switches.clear();
    BaseMovieSequence texture = Sequence(0x5E1, {MakeMovie(3, "Three")});
    texture.muiSoundResource = 0x77;
    Play(texture);
    Steps(20);
    EXPECT_TRUE(switches.empty());
}

TEST_F(MoviePlayerTest, SkipSequenceWithCancelRestEndsTheWholeSequence)
{
    mMovies.muiPlayFrames = 100;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A"), MakeMovie(2, "B"), MakeMovie(3, "C")}));
    Steps(3);
    // The second argument asks for the rest of the sequence to be dropped too. No Deliver is
    // needed here, as the next step hands over the player's posts.
    MP::SkipSequence(0x1, true);
    Steps(5);
    // Movies 2 and 3 leave without any notice, because they had not started; only the playing
    // movie reports an end, marked as skipped.
    EXPECT_EQ(Notices(), (std::vector<Notice>{Started(1), Ended(1, 1)}));
    EXPECT_EQ(mMovies.mStarted.size(), 1u);
    EXPECT_EQ(Logic().GetEntryCount(), 0u);
    EXPECT_EQ(MovieBusy(), 0u);
}

TEST_F(MoviePlayerTest, GamePausePausesPlayingMoviesThatFollowTheGame)
{
    mMovies.muiPlayFrames = 100;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A")}));
    BaseMovieSequence own = Sequence(0x2, {MakeMovie(2, "B")});
    // Clearing the flags takes away the default that makes a movie follow the game's pause, so
    // this one has to play on.
    own[0].muiFlags = 0;
    Play(own);
    Steps(3);
    ASSERT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PLAYING);
    ASSERT_EQ(Logic().GetEntry(1).mucState, MP::ENTRY_PLAYING);

    // The returned number identifies this request, and RemovePauseFlag needs it later to take back
    // the same one.
    const unsigned int pause = GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    Steps(2);
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PAUSED);
    EXPECT_EQ(Logic().GetEntry(1).mucState, MP::ENTRY_PLAYING);
    // The first sequence was requested first, so its movie holds kFirstHandle. The check shows
    // that the service was paused too and not just the entry's state.
    EXPECT_TRUE(mMovies.mLive[ScriptedMovies::kFirstHandle].paused);

    GSM::RemovePauseFlag(pause);
    Steps(2);
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PLAYING);
    EXPECT_FALSE(mMovies.mLive[ScriptedMovies::kFirstHandle].paused);
}

TEST_F(MoviePlayerTest, SequencePausedOnRequestStaysPausedAfterTheGameResumes)
{
    mMovies.muiPlayFrames = 100;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A")}));
    Steps(3);
    MP::PauseSequence(0x1);
    // Delivering alone is enough for the entry to pause; no frame has to run.
    Deliver();
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PAUSED);

    // A game pause comes and goes on top of the requested one. If the player treated both alike,
    // the end of the game pause would wake the movie.
    const unsigned int pause = GSM::AddPauseFlag(GSM::PAUSEFLAG_CONSOLE);
    Steps(2);
    GSM::RemovePauseFlag(pause);
    Steps(2);
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PAUSED);
    EXPECT_TRUE(mMovies.mLive[ScriptedMovies::kFirstHandle].paused);

    MP::UnpauseSequence(0x1);
    Deliver();
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PLAYING);
    EXPECT_FALSE(mMovies.mLive[ScriptedMovies::kFirstHandle].paused);
}

TEST_F(MoviePlayerTest, HeldSequenceIsPreparedButWaits)
{
    Player();
    BaseMovieSequence sequence = Sequence(0x1, {MakeMovie(1, "A")});
    sequence.mucHold = 1;
    Play(sequence);
    // Plenty of time for the movie to prepare and, without the hold, to play to its end.
    Steps(10);
    EXPECT_EQ(Logic().GetEntry(0).mucState, MP::ENTRY_PREPARED);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(MoviePlayerTest, PlayingHandleIsReportedAndDestructionReleasesEverything)
{
    mMovies.muiPlayFrames = 100;
    Player();
    Play(Sequence(0x1, {MakeMovie(1, "A")}));
    Steps(3);
    MovieHandle handle = kInvalidMovieHandle;
    // The message data is the address of a pointer to the result, so the player writes the handle
    // through two levels.
    MovieHandle* out = &handle;
    Send(mpPlayer, MP::kMsgGetPlayingHandle, &out);
    EXPECT_EQ(handle, ScriptedMovies::kFirstHandle);
    ASSERT_EQ(MovieBusy(), 1u);

    Instance(mpPlayer)->Terminate();
    // Tells TearDown that the player is gone; otherwise it would be terminated a second time.
    mpPlayer = nullptr;
    // The movie was still playing when the player went away, so these checks cover flags and a
    // handle that its normal end would have given back.
    EXPECT_EQ(MovieBusy(), 0u);
    EXPECT_EQ(MovieHUD(), 0u);
    EXPECT_EQ(mMovies.mReleased, std::vector<MovieHandle>{ScriptedMovies::kFirstHandle});
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_MOVIEPLAYER], kNoGameObjHandle);
}

} // namespace

} // namespace MoviePlayerTest_cpp
