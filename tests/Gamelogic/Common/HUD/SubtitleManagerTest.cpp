// Subtitles: timelines of what the sound and movie windows show frame by
// frame against the sub-string times, speaker names from "//name//"
// headers, continued sounds, pauses, and texts too long for the output.
#include "Gamelogic/Common/HUD/SubtitleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>

#include "../Audio/GameAudioFixture.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"

namespace SubtitleManagerTest_cpp {

namespace {

using Lines = std::vector<std::string>;
using SM = SubtitleManager;

// Plays subtitle messages through a SubtitleManager whose HUD, sound clock and movie clock are
// replaced by functions over the fixture's maps and floats. A test fills mStrings, calls Show to
// send the message, then FrameAt sets both clocks, runs one frame and turns the visible windows'
// text into a string to compare. mStrings must be filled before Show, because Show takes the
// sub-string count from it. The replaced functions capture nothing and find the fixture through
// Self(), so that pointer has to stay set from SetUp to the end of TearDown.
constexpr StringHandle kText = 0x100001;
constexpr StringHandle kOther = 0x100002;
constexpr StringHandle kBobName = 0x200;
constexpr MovieHandle kMovie = 7;
constexpr float kStep = 0.5f;

struct SubString {
    std::u16string text;
    float start;
    float end;
};

std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

class SubtitleManagerTest : public GameAudioFixture, public MovieAPIStandIn::Hooks {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        // Set before the functions below can run, since those that touch a map or a clock
        // dereference it.
        Self() = this;
        mpSavedHUD = gpAPIHUD;
        mHUD = APIHUD{};
        mHUD.FillNotInit();
        // The name's CRC serves as the handle, so a test can look up mTexts and mFlags with
        // constants such as SM::kSoundWindow directly.
        mHUD.FindHUDWndFromCRC = [](uint32_t crc) -> HUDWndHandle { return crc; };
        mHUD.WndAddFlags = [](HUDWndHandle w, uint32_t flags) { Self()->mFlags[w] |= flags; };
        mHUD.WndRemoveFlags = [](HUDWndHandle w, uint32_t flags) { Self()->mFlags[w] &= ~flags; };
        mHUD.SubTitleWndSetText = &SetSubString;
        mHUD.TextWndSetText = &SetName;
        mHUD.TextWndGetFormatedString = [](HUDWndHandle w, char16_t* out, uint32_t capacity) {
            const std::u16string& text = Self()->mTexts[w];
            // Copies at most capacity - 1 units to leave room for the terminator: with capacity 4,
            // "Hello" comes back as "Hel" and a zero.
            uint32_t i = 0;
            for (; i + 1 < capacity && i < text.size(); ++i)
                out[i] = text[i];
            out[i] = 0;
        };
        mHUD.TextWndSetFormatedString = [](HUDWndHandle w, const char16_t* text, uint32_t) {
            Self()->mTexts[w] = text;
        };
        mHUD.SubTitleGetSubStringTimes = [](StringHandle string, uint32_t index, float* start, float* end) {
            const auto& subs = Self()->mStrings[string];
            *start = index < subs.size() ? subs[index].start : 0.0f;
            *end = index < subs.size() ? subs[index].end : 0.0f;
        };
        mHUD.SubTitleSetManager = [](GameObjHandle handle, GetObjParams*) { Self()->mhRegistered = handle; };
        gpAPIHUD = &mHUD;
        mAudio.GetCumulHandleTime = [](AudioHandle) { return Self()->mfSoundTime; };
        MovieAPIStandIn::SetHooks(this);

        // Speaker table: "Bob" and "Ann"; the second's name a long text.
        std::vector<uint32_t> table = {0, 0x5BE, 1, ArrayWord(3, 4, 2)};
        for (const char* name : {"Bob", "Ann"}) {
            std::vector<uint32_t> entry(12, 0);
            entry[0] = 48;
            entry[1] = 0x5E;
            entry[2] = 1;
            // The name starts at word 3 and has 32 bytes before word 11. The words begin as zero,
            // so copying the three letters alone still leaves a terminated string.
            std::memcpy(&entry[3], name, std::strlen(name));
            entry[11] = name[0] == 'B' ? kBobName : kBobName + 1;
            table.insert(table.end(), entry.begin(), entry.end());
        }
        AddBlock(SM::kSpeakerTable, table);
        mNames[kBobName] = u"BOB: ";
        mNames[kBobName + 1] = std::u16string(600, u'A');

        mSubtitles = Make("SubtitleManager", {0, 0x4A5C, 1});
        Frame(mSubtitles, 0.0f);
    }

    void TearDown() override
    {
        MovieAPIStandIn::SetHooks(nullptr);
        gpAPIHUD = mpSavedHUD;
        GameAudioFixture::TearDown();
        // Cleared after the base teardown, as the clock function put into mAudio dereferences it
        // whenever it is called.
        Self() = nullptr;
    }

    static SubtitleManagerTest*& Self()
    {
        static SubtitleManagerTest* self = nullptr;
        return self;
    }

    // The text windows' setters take format arguments, which these ignore.
    static void SetSubString(HUDWndHandle w, StringHandle string, uint32_t index, ...)
    {
        const auto& subs = Self()->mStrings[string];
        Self()->mTexts[w] = index < subs.size() ? subs[index].text : std::u16string();
    }
    static void SetName(HUDWndHandle w, StringHandle string, ...) { Self()->mTexts[w] = Self()->mNames[string]; }

    // MovieAPIStandIn::Hooks: only the play position is asked.
    MovieHandle GetNewMovieHandle() override { return kMovie; }
    void ReleaseMovieHandle(MovieHandle) override {}
    void PrepareMovie(MovieHandle, const MovieParams&) override {}
    void PlayPreparedMovie(MovieHandle) override {}
    void PlayMovieFromResource(MovieHandle, ResourceHandle, const MovieParams&) override {}
    void StopMovie(MovieHandle) override {}
    void PauseMovie(MovieHandle) override {}
    void UnPauseMovie(MovieHandle) override {}
    float GetMovieDuration(MovieHandle) override { return 10.0f; }
    float GetMovieTime(MovieHandle) override { return mfMovieTime; }

    void Show(AudioHandle sound, StringHandle text, float duration, uint32_t counter, uint32_t flags = 0)
    {
        HUDSubtitleMsgData msg{};
        msg.muiAudio = sound;
        msg.muiResource = sound == kInvalidAudioHandle ? kNone : kFirstEvent;
        msg.mhString = text;
        msg.muiSubStringCount = static_cast<uint32_t>(mStrings[text].size());
        msg.muiMovieValue = flags;
        // The duration travels as its bit pattern, 3.0f as 0x40400000; an assignment to an integer
        // field would convert the value instead.
        std::memcpy(&msg.muiInfoOrTime, &duration, sizeof(duration));
        // 1 marks the message as a continuation of the same sound's previous one; 0 starts afresh.
        msg.muiSoundValue = counter;
        Send(mSubtitles, HUDSubtitleMsgData::kMessageId, &msg);
    }

    bool Visible(HUDWndHandle w) { return (mFlags[w] & HUD::kFlagVisible) != 0; }

    // What the windows show after one frame at that clock time.
    std::string FrameAt(float time)
    {
        // Both clocks take the same absolute time, while the frame's own length stays kStep
        // whatever the jump between calls.
        mfSoundTime = time;
        mfMovieTime = time;
        Frame(mSubtitles, kStep);
        std::string shown;
        if (Visible(SM::kSoundWindow))
            shown += "sound: " + Narrow(mTexts[SM::kSoundWindow]);
        if (Visible(SM::kMovieWindow))
            shown += "movie: " + Narrow(mTexts[SM::kMovieWindow]);
        return shown.empty() ? "-" : shown;
    }

    Lines Timeline(float from, uint32_t frames)
    {
        Lines lines;
        for (uint32_t i = 0; i < frames; ++i)
            lines.push_back(FrameAt(from + kStep * static_cast<float>(i)));
        return lines;
    }

    APIHUD mHUD{};
    APIHUD* mpSavedHUD = nullptr;
    std::map<StringHandle, std::vector<SubString>> mStrings;
    std::map<StringHandle, std::u16string> mNames;
    std::map<HUDWndHandle, std::u16string> mTexts;
    std::map<HUDWndHandle, uint32_t> mFlags;
    GameObjHandle mhRegistered = kNoGameObjHandle;
    float mfSoundTime = 0.0f;
    float mfMovieTime = 0.0f;
    GOGameObj* mSubtitles = nullptr;
};

} // namespace

TEST_F(SubtitleManagerTest, SubStringsFollowTheSoundsTimesWithTheSpeakersName)
{
    EXPECT_EQ(mhRegistered, mSubtitles->GetHandle());
    // The third sub-string has no end of its own: the sound's duration.
    mStrings[kText] = {{u"//Bob//Hello", 0.0f, 1.0f}, {u"How are you", 1.0f, 2.0f}, {u"Bye", 2.0f, 2.0f}};
    // The frames fall at 0.25 to 3.75. At 1.25 the end at 1.0 is behind but the old text still
    // stands, and 1.75 brings the second. That one ends at 2.0, so 2.75 brings "Bye", whose end
    // equals its start and is therefore replaced by the duration 3.0; passed at 3.25, it is gone
    // at 3.75. Bob's header in the first sub-string supplies the name for the other two.
    Show(SoundNumber(0), kText, 3.0f, 0);
    // A sub-string shows from the frame the clock passes the previous
    // one's end (or from the message) until the frame after its own end.
    EXPECT_EQ(Timeline(0.25f, 8),
              (Lines{"sound: BOB: Hello", "sound: BOB: Hello", "sound: BOB: Hello", "sound: BOB: How are you",
                     "sound: BOB: How are you", "sound: BOB: Bye", "sound: BOB: Bye", "-"}));
    EXPECT_EQ(FrameAt(5.0f), "-");
}

TEST_F(SubtitleManagerTest, ASoundThatStopsPlayingEndsItsSubtitle)
{
    mStrings[kText] = {{u"Hello", 0.0f, 5.0f}};
    Show(SoundNumber(0), kText, 5.0f, 0);
    EXPECT_EQ(Timeline(0.5f, 3), (Lines{"sound: Hello", "sound: Hello", "sound: Hello"}));
    // The clock back at 0 is what marks the sound as stopped, far from the end at 5.0. The first
    // such frame still shows the text and the next one clears it.
    EXPECT_EQ(FrameAt(0.0f), "sound: Hello");
    EXPECT_EQ(FrameAt(0.0f), "-");
}

TEST_F(SubtitleManagerTest, AContinuedSoundKeepsCountingAcrossItsLoops)
{
    mStrings[kText] = {{u"One", 0.0f, 1.0f}};
    Show(SoundNumber(0), kText, 2.0f, 0);
    // A clock equal to the end has not passed it: the frame at 1.0 changes nothing, 1.5 passes the
    // end and 2.0 is empty.
    EXPECT_EQ(Timeline(0.5f, 4), (Lines{"sound: One", "sound: One", "sound: One", "-"}));
    // The second loop: its times move on by the first loop's length, on
    // the sound's accumulated clock.
    Show(SoundNumber(0), kText, 2.0f, 1);
    EXPECT_FLOAT_EQ(As<SM>(mSubtitles)->GetTimeOffset(), 2.0f);
    EXPECT_EQ(Timeline(2.5f, 4), (Lines{"sound: One", "sound: One", "sound: One", "-"}));
    // The sub-string's end at 1.0 plus the offset 2.0, so the frame at 3.5 passes it and 4.0 is
    // empty.
    EXPECT_FLOAT_EQ(As<SM>(mSubtitles)->GetEnd(), 3.0f);
    // Without the continue mark, the offset starts again.
    Show(SoundNumber(0), kText, 2.0f, 0);
    EXPECT_FLOAT_EQ(As<SM>(mSubtitles)->GetTimeOffset(), 0.0f);
    // Another sound also starts again.
    Show(SoundNumber(1), kText, 2.0f, 1);
    EXPECT_FLOAT_EQ(As<SM>(mSubtitles)->GetTimeOffset(), 0.0f);
}

TEST_F(SubtitleManagerTest, AMovieSubtitleGoesToTheMovieWindowAndIgnoresThePause)
{
    GOGameObj* movie = Named(SM::kMovieObject);
    Logic(movie)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
        if (id != SM::kMsgGetPlayingMovie)
            return logic.BaseLogic::HandleMessage(id, data);
        *static_cast<MovieHandle*>(data) = kMovie;
        return 1u;
    };
    mStrings[kOther] = {{u"Movie line", 0.0f, 1.0f}, {u"Second", 1.0f, 1.5f}};
    const unsigned int pause = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    // The movie's own value is 0: no sound handle marks it a movie.
    Show(kInvalidAudioHandle, kOther, 0.0f, 0);
    // "Movie line" ends at 1.0, is passed at 1.5 and replaced at 2.0. By then the end of "Second"
    // at 1.5 is already behind, so it gets a single frame.
    EXPECT_EQ(Timeline(0.0f, 7), (Lines{"movie: Movie line", "movie: Movie line", "movie: Movie line",
                                        "movie: Movie line", "movie: Second", "-", "-"}));
    // The flag is held by GameStateManager rather than the fixture, so the test gives it back. The
    // check above is an EXPECT, which carries on after a mismatch and still reaches this line.
    GameStateManager::RemovePauseFlag(pause);
}

TEST_F(SubtitleManagerTest, APausedGameFreezesASoundSubtitleUnlessTheLoadingScreenIsTheOnlyPause)
{
    mStrings[kText] = {{u"One", 0.0f, 1.0f}, {u"Two", 1.0f, 2.0f}};
    Show(SoundNumber(0), kText, 2.0f, 0);
    EXPECT_EQ(Timeline(0.5f, 2), (Lines{"sound: One", "sound: One"}));
    const unsigned int menu = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    // The clock runs to 2.5, past both ends, and the first text stays: a paused frame does not
    // advance the subtitle.
    EXPECT_EQ(Timeline(1.5f, 3), (Lines{"sound: One", "sound: One", "sound: One"}));
    GameStateManager::RemovePauseFlag(menu);

    const unsigned int loading = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_LOADINGSCREEN);
    EXPECT_EQ(FrameAt(1.5f), "sound: One") << "paused without the loading-screen switch";
    uint8_t aware = 1;
    Send(mSubtitles, SM::kMsgPauseAware, &aware);
    // With the switch on, 1.5 passes the first end and 2.0 shows "Two". Its own end is also at
    // 2.0, so it is passed at 2.5 with the text still up.
    EXPECT_EQ(Timeline(1.5f, 3), (Lines{"sound: One", "sound: Two", "sound: Two"}));
    GameStateManager::RemovePauseFlag(loading);
}

TEST_F(SubtitleManagerTest, AHeaderIsCarriedOnlyWithinItsString)
{
    mStrings[kText] = {{u"//Bob//Hi", 0, 1}, {u"There", 1, 2}, {u"", 2, 3}, {u"//Nobody//Who", 3, 4}, {u"Else", 4, 5}};
    mStrings[kOther] = {{u"Other", 0, 1}, {u"Again", 1, 2}};
    char16_t out[SM::kTextUnits];
    SM* subtitles = As<SM>(mSubtitles);
    const auto text = [&](StringHandle string, uint32_t index) {
        const uint32_t length = subtitles->ExtractHeader(string, index, out);
        EXPECT_EQ(length, std::char_traits<char16_t>::length(out));
        return Narrow(out);
    };
    // The order of the calls from here on matters, since ExtractHeader remembers the speaker from
    // one call to the next.
    EXPECT_EQ(text(kText, 0), "BOB: Hi");
    EXPECT_EQ(text(kText, 1), "BOB: There");
    EXPECT_EQ(text(kText, 2), "") << "an empty text stays empty";
    EXPECT_EQ(text(kOther, 1), "Again") << "another string forgets the speaker";
    // Bob has been dropped by the other string and sub-string 1 has no header of its own, so the
    // name is not restored until sub-string 0 is extracted again.
    EXPECT_EQ(text(kText, 1), "There");
    EXPECT_EQ(text(kText, 0), "BOB: Hi");
    EXPECT_EQ(text(kText, 3), "Who") << "an unknown speaker";
    // The unknown name also replaced Bob as the speaker, although the string did not change.
    EXPECT_EQ(text(kText, 4), "Else");
}

TEST_F(SubtitleManagerTest, ALongTextWithALongNameStaysInsideTheOutput)
{
    // "//Ann//" is 7 units, so the raw text is exactly kMaxTextChars long. With the header swapped
    // for the 600-unit name it would need 593 more, and has to be cut.
    mStrings[kText] = {{u"//Ann//" + std::u16string(SM::kMaxTextChars - 7, u'x'), 0, 1},
                       {std::u16string(SM::kMaxTextChars + 50, u'y'), 1, 2},
                       {u"//no closing mark", 2, 3}};
    // Guard words after the output buffer.
    struct {
        // Both arrays hold char16_t, so guard begins right where out ends and a write past
        // kTextUnits lands in it.
        char16_t out[SM::kTextUnits];
        char16_t guard[16];
    } buffer;
    std::fill(std::begin(buffer.guard), std::end(buffer.guard), u'#');
    SM* subtitles = As<SM>(mSubtitles);

    EXPECT_EQ(subtitles->ExtractHeader(kText, 0, buffer.out), SM::kMaxTextChars);
    EXPECT_EQ(buffer.out[SM::kMaxTextChars], 0);
    EXPECT_EQ(buffer.out[0], u'A');
    EXPECT_EQ(buffer.out[599], u'A');
    EXPECT_EQ(buffer.out[600], u'x');
    // The next sub-string of the same text gets the long name too.
    EXPECT_EQ(subtitles->ExtractHeader(kText, 1, buffer.out), SM::kMaxTextChars);
    EXPECT_EQ(buffer.out[SM::kMaxTextChars - 1], u'y');
    EXPECT_EQ(std::u16string(buffer.guard, 16), std::u16string(16, u'#'));
    // A header without its closing mark is shown as it stands.
    EXPECT_EQ(subtitles->ExtractHeader(kText, 2, buffer.out), 17u);
    EXPECT_EQ(Narrow(buffer.out), "//no closing mark");
}

TEST_F(SubtitleManagerTest, VisibilityFollowsItsSwitchUnlessLockedAndStopEndsTheSubtitle)
{
    uint8_t on = 1;
    Send(mSubtitles, SM::kMsgSetVisible, &on);
    EXPECT_TRUE(Visible(SM::kRootWindow));
    uint8_t lock = 1;
    Send(mSubtitles, SM::kMsgVisibilityLock, &lock);
    uint8_t off = 0;
    Send(mSubtitles, SM::kMsgSetVisible, &off);
    EXPECT_TRUE(Visible(SM::kRootWindow)) << "locked";

    mStrings[kText] = {{u"Hello", 0.0f, 5.0f}};
    Show(SoundNumber(0), kText, 5.0f, 0);
    EXPECT_EQ(Timeline(0.5f, 2), (Lines{"sound: Hello", "sound: Hello"}));
    Send(mSubtitles, SM::kMsgStop, nullptr);
    // A stop message clears the text on the very next frame, without the extra frame that a
    // stopped sound gets.
    EXPECT_EQ(FrameAt(1.5f), "-");
    // A message with no sub-string is ignored.
    mStrings[kOther] = {};
    Show(SoundNumber(1), kOther, 5.0f, 0);
    EXPECT_EQ(FrameAt(1.5f), "-");
}

} // namespace SubtitleManagerTest_cpp
