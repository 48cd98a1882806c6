// The audio settings screen: the volume steps and their bars, the effects
// levels, holding select, the subtitles switch, the row action lists, the
// remembered cell and the touch action.
#include <gtest/gtest.h>

#include "SettingsWorld.h"

namespace HUDSettingsAudioTest_cpp {

namespace {

// Opens the audio screen in SettingsWorld, works it by touch, stick and select, and compares the
// values kept in GameManager with the bars, the icon and the cursor. Rows 0 to 3 are music,
// effects, voice and subtitles; on the volume rows column 0 lowers and column 1 raises. Sounds,
// action lists and notices to the opener are read back as trace lines through Count and Lines, and
// tests clear mTrace to leave out what opening added. The selected cell and the settings are
// static, so tests set the values they rely on before opening.
class HUDSettingsAudioTest : public SettingsWorld {
protected:
    Audio& A() { return Get<Audio>(mAudio); }

    // The cursor to the cell by touch, then the repeat timer run out.
    void Cell(uint32_t row, uint32_t column)
    {
        Touch(mAudio, Screen::kActionSelect, row, column);
        ASSERT_EQ(Audio::smuiCurSelectedRow, row);
        ASSERT_EQ(Audio::smuiCurSelectedCol, column);
    }
    // Select pressed, then held until the next step is due.
    void PressSelect() { Press(Screen::kInputMenuSelect); }
    // Select is put in the held set alone, so the screen sees a button that is still down and not
    // a new press.
    void HoldSelect()
    {
        Input held;
        held.held.insert(Screen::kInputMenuSelect);
        Step(held);
    }
    // A frame without input. Tests put it between two presses or stick moves so that the second
    // counts as a new one.
    void Idle() { Step(); }
    float BarWidth(uint32_t bar) { return HUD(Audio::kBarNames[bar]).GetWidth(); }
};

TEST_F(HUDSettingsAudioTest, OpensOnMusicShowingEveryValue)
{
    // Three different volumes, so a bar wired to the wrong setting would show.
    GameManager::smfBGMVolume = 0.5f;
    GameManager::smfSFXVolume = 0.6f;
    GameManager::smfVoiceVolume = 1.0f;
    GameManager::smbSubtitles = true;
    Open(mAudio);
    EXPECT_EQ(Audio::smuiCurSelectedRow, 0u);
    EXPECT_EQ(Audio::smuiCurSelectedCol, 0u);
    EXPECT_EQ(ParentOf(Audio::kCursorName), WindowOf(Audio::kCellNames[0][0]));
    EXPECT_EQ(TextureOf(Audio::kLabelNames[0]), Audio::kLabelHighlightedTexture);
    EXPECT_FLOAT_EQ(UOf(Audio::kBarNames[0]), 0.5f);
    // Effects at 0.6 show as 0.25, because that row displays the number of its level and not the
    // stored volume.
    EXPECT_FLOAT_EQ(UOf(Audio::kBarNames[1]), 0.25f);
    EXPECT_FLOAT_EQ(UOf(Audio::kBarNames[2]), 1.0f);
    // The width is half the part shown: 0.5 gives 0.25 and 0.25 gives 0.125.
    EXPECT_FLOAT_EQ(BarWidth(0), 0.25f);
    EXPECT_FLOAT_EQ(BarWidth(1), 0.125f);
    EXPECT_EQ(TextureOf(Audio::kIconName), Audio::kIconOnTexture);
    EXPECT_EQ(Count("music-enter"), 1u);
    EXPECT_EQ(Lines("touch").size(), Audio::kButtonCount);
    // Two cells to a row put the first cell of row 3 at index 6.
    EXPECT_EQ(Lines("touch")[6], "touch 3aea21f0 Activate " + Hex(Audio::kCellNames[3][0]));
    EXPECT_EQ(Lines("touch")[10], "touch a7d5613b Activate " + Hex(Audio::kLabelNames[3]));
    // The bar texture shows the left part: only the right-hand corners move.
    const std::vector<BUVector2>& uvs = mUVs[WindowOf(Audio::kBarNames[0])];
    EXPECT_FLOAT_EQ(uvs[0].x, 0.0f);
    EXPECT_FLOAT_EQ(uvs[2].x, 0.5f);
    EXPECT_FLOAT_EQ(uvs[3].x, 0.0f);
}

TEST_F(HUDSettingsAudioTest, MusicStepsStopAtFullAndStillReportTheChange)
{
    GameManager::smfBGMVolume = 0.9f;
    Open(mAudio);
    Cell(0, 1);
    PressSelect();
    // A step is 0.25, so 0.9 would become 1.15 and is cut to 1.
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 1.0f);
    Idle();
    PressSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 1.0f);
    EXPECT_FLOAT_EQ(UOf(Audio::kBarNames[0]), 1.0f);
    // The second press changed nothing in the volume, yet the opener, the game and the confirm
    // sound are all triggered again.
    EXPECT_EQ(Count("opener changed"), 2u);
    EXPECT_EQ(Count("game music"), 2u);
    EXPECT_EQ(Count("sound confirm"), 2u);
}

TEST_F(HUDSettingsAudioTest, VoiceStepsDownToSilence)
{
    GameManager::smfVoiceVolume = 0.3f;
    Open(mAudio);
    Cell(2, 0);
    PressSelect();
    // 0.3 less 0.25 is not exact in floating point, hence the tolerance. The next step would give
    // -0.2 and is cut to exactly 0.
    EXPECT_NEAR(GameManager::smfVoiceVolume, 0.05f, 1e-6f);
    Idle();
    PressSelect();
    EXPECT_FLOAT_EQ(GameManager::smfVoiceVolume, 0.0f);
    EXPECT_FLOAT_EQ(BarWidth(2), 0.0f);
    EXPECT_EQ(Count("game voice"), 2u);
}

TEST_F(HUDSettingsAudioTest, EffectsStepThroughTheirStoredLevels)
{
    // The stored volume and the shown part differ for the middle levels: 0.85 shows as 0.75, 0.75
    // as 0.5 and 0.6 as 0.25. Silence and full volume are the same in both.
    struct Case {
        bool up;
        float stored;
        float shown;
    };
    GameManager::smfSFXVolume = 1.0f;
    Open(mAudio);
    Cell(1, 0);
    // Runs down to silence, tries one step further, then climbs back to full, so both directions
    // must use the same levels.
    const Case down[] = {{false, 0.85f, 0.75f}, {false, 0.75f, 0.5f}, {false, 0.6f, 0.25f},
                         {false, 0.0f, 0.0f},   {false, 0.0f, 0.0f},  {true, 0.6f, 0.25f},
                         {true, 0.75f, 0.5f},   {true, 0.85f, 0.75f}, {true, 1.0f, 1.0f}};
    for (const Case& c : down) {
        SCOPED_TRACE(c.stored);
        // Called directly and not through a press, so neither the cursor nor the repeat timer
        // plays a part.
        A().HandleSFXVolume(c.up);
        EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, c.stored);
        EXPECT_FLOAT_EQ(UOf(Audio::kBarNames[1]), c.shown);
    }
    // All nine calls report, including the one that was already at silence.
    EXPECT_EQ(Count("game sfx"), 9u);
    EXPECT_EQ(Count("opener changed"), 9u);
}

TEST_F(HUDSettingsAudioTest, ThePadStepsTheEffectsByColumn)
{
    GameManager::smfSFXVolume = 1.0f;
    Open(mAudio);
    Cell(1, 0);
    PressSelect();
    EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, 0.85f);
    Cell(1, 1);
    // An empty frame separates this press from the one on the other column.
    Idle();
    PressSelect();
    EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, 1.0f);
}

TEST_F(HUDSettingsAudioTest, HoldingSelectStepsEveryFifthOfASecondUntilTheCursorMoves)
{
    GameManager::smfBGMVolume = 0.0f;
    Open(mAudio);
    Cell(0, 1);
    // Held from the start, select does nothing until it is pressed anew.
    HoldSelect();
    // Two held frames are enough for a repeat step further down, so the volume staying at 0 shows
    // that a hold without a press doesn't count.
    HoldSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.0f);
    PressSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.25f);
    // The first held frame after a step is too early and the second brings the next one, which is
    // why the steps below come in pairs of calls.
    HoldSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.25f);
    HoldSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.5f);
    HoldSelect();
    HoldSelect();
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.75f);

    // Still held, the cursor moves down: music steps once more in that frame,
    // then nothing until select is pressed anew on the effects row.
    GameManager::smfSFXVolume = 0.6f;
    Input moved;
    // Select stays held while the stick goes down, so the repeat and the cursor move meet. Music
    // goes from 0.75 to 1.0 and the cursor ends on row 1.
    moved.held.insert(Screen::kInputMenuSelect);
    moved.y = 1.0f;
    Step(moved);
    Step(moved);
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 1.0f);
    EXPECT_EQ(Audio::smuiCurSelectedRow, 1u);
    // Four held frames would be worth two steps if the hold had carried over to the new row.
    for (int frame = 0; frame < 4; ++frame)
        HoldSelect();
    EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, 0.6f);
    PressSelect();
    // A fresh press moves effects from 0.6 to the next stored level, 0.75.
    EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, 0.75f);
}

TEST_F(HUDSettingsAudioTest, SubtitlesToggleFromEitherColumn)
{
    GameManager::smbSubtitles = true;
    Open(mAudio);
    Cell(3, 0);
    EXPECT_EQ(ParentOf(Audio::kCursorName), WindowOf(Audio::kCellNames[3][0]));
    PressSelect();
    EXPECT_FALSE(GameManager::smbSubtitles);
    EXPECT_EQ(TextureOf(Audio::kIconName), Audio::kIconOffTexture);
    Idle();
    // From here the right-hand cell is used. It switches subtitles back on, so both columns toggle
    // and neither is tied to on or off.
    StickX(1.0f);
    EXPECT_EQ(Audio::smuiCurSelectedCol, 1u);
    EXPECT_EQ(ParentOf(Audio::kCursorName), WindowOf(Audio::kCellNames[3][1]));
    Idle();
    PressSelect();
    EXPECT_TRUE(GameManager::smbSubtitles);
    EXPECT_EQ(TextureOf(Audio::kIconName), Audio::kIconOnTexture);
    EXPECT_EQ(Lines("subtitles"), (std::vector<std::string>{"subtitles subtitles off", "subtitles subtitles on"}));
    EXPECT_EQ(Count("opener changed"), 2u);
}

TEST_F(HUDSettingsAudioTest, TheDebugPropertyLetsSubtitlesGoOffButNotOn)
{
    KeepSubtitlesOff();
    GameManager::smbSubtitles = true;
    Open(mAudio);
    Cell(3, 1);
    PressSelect();
    EXPECT_FALSE(GameManager::smbSubtitles);
    Idle();
    PressSelect();
    EXPECT_FALSE(GameManager::smbSubtitles);
    EXPECT_EQ(TextureOf(Audio::kIconName), Audio::kIconOffTexture);
    // The second press is still reported, but as off again, because the property keeps the setting
    // from turning on.
    EXPECT_EQ(Lines("subtitles"), (std::vector<std::string>{"subtitles subtitles off", "subtitles subtitles off"}));
}

TEST_F(HUDSettingsAudioTest, NavigationClampsToTheGridAndFiresTheRowLists)
{
    Open(mAudio);
    // Drops the music-enter of opening, so the checks below see just the lists fired by moving.
    mTrace.clear();
    // Up from the top row, and left from the first column below, leave the cursor where it is
    // without a move sound.
    StickY(-1.0f);
    EXPECT_EQ(Audio::smuiCurSelectedRow, 0u);
    EXPECT_EQ(Count("sound move"), 0u);
    Idle();
    StickX(-1.0f);
    EXPECT_EQ(Audio::smuiCurSelectedCol, 0u);
    Idle();
    // Three moves go from row 0 to row 3; the one after the loop runs into the bottom edge.
    for (int i = 0; i < 3; ++i) {
        StickY(1.0f);
        Idle();
    }
    EXPECT_EQ(Audio::smuiCurSelectedRow, 3u);
    EXPECT_EQ(TextureOf(Audio::kLabelNames[3]), Audio::kLabelHighlightedTexture);
    EXPECT_EQ(TextureOf(Audio::kLabelNames[0]), Audio::kLabelNormalTexture);
    StickY(1.0f);
    EXPECT_EQ(Audio::smuiCurSelectedRow, 3u);
    EXPECT_EQ(Lines("music"), (std::vector<std::string>{"music-leave"}));
    // Passing through the voice row fires its enter list and then its leave list, while music,
    // where the cursor started, is only left.
    EXPECT_EQ(Lines("voice"), (std::vector<std::string>{"voice-enter", "voice-leave"}));
    // Three sounds for six stick moves: the ones stopped at an edge are silent.
    EXPECT_EQ(Count("sound move"), 3u);
}

TEST_F(HUDSettingsAudioTest, LeavingByBackForgetsTheCellWithoutReenteringMusic)
{
    Open(mAudio);
    Cell(2, 1);
    Idle();
    // Clears the music-enter of opening, so a count of 0 below proves that leaving doesn't fire it
    // again.
    mTrace.clear();
    Press(Screen::kInputMenuBack);
    Finish(mAudio);
    EXPECT_EQ(Count("voice-leave"), 1u);
    EXPECT_EQ(Count("music-enter"), 0u);
    EXPECT_EQ(Count("opener Activate"), 1u);
    // Both halves of the cell go back to no selection, which is why opening again starts at row 0,
    // column 0 and not at the cell that was left.
    EXPECT_EQ(Audio::smuiCurSelectedRow, Audio::kNoSelection);
    EXPECT_EQ(Audio::smuiCurSelectedCol, Audio::kNoSelection);
    EXPECT_EQ(TextureOf(Audio::kLabelNames[2]), Audio::kLabelNormalTexture);
    EXPECT_EQ(Lines("touch").size(), Audio::kButtonCount);

    mTrace.clear();
    Open(mAudio);
    EXPECT_EQ(Audio::smuiCurSelectedRow, 0u);
    EXPECT_EQ(Audio::smuiCurSelectedCol, 0u);
    EXPECT_EQ(Count("music-enter"), 1u);
}

TEST_F(HUDSettingsAudioTest, TouchActionIgnoresCellsOutsideTheGrid)
{
    Open(mAudio);
    // A cell away from the origin, so a refused touch that reset the cursor to 0, 0 would be seen.
    Cell(1, 1);
    mTrace.clear();
    struct Case {
        uint32_t row;
        uint32_t column;
    };
    // One row too far, one column too far, and the largest unsigned row, which as a signed number
    // would be -1 and pass a plain upper limit.
    for (const Case& c : {Case{4, 0}, Case{0, 2}, Case{0xFFFFFFFFu, 0}}) {
        // The action returns 1 even though the cell is refused and the cursor stays.
        EXPECT_EQ(Touch(mAudio, Screen::kActionSelect, c.row, c.column), 1u);
        EXPECT_EQ(Audio::smuiCurSelectedRow, 1u);
        EXPECT_EQ(Audio::smuiCurSelectedCol, 1u);
    }
    for (uint32_t action : Audio::kIgnoredActions)
        EXPECT_EQ(Touch(mAudio, action), 1u);
    // Checked after both loops, so neither the refused cells nor the ignored actions may leave a
    // sound, a list or a notice in the trace.
    EXPECT_TRUE(mTrace.empty());
}

} // namespace

} // namespace HUDSettingsAudioTest_cpp
