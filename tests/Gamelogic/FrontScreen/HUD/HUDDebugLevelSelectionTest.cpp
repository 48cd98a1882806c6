// The debug level selection over a list of three categories (the first
// disabled, three levels, eight levels): entry on the first enabled
// category, category switches that skip the disabled one, the highlight
// moving within six rows, scrolling at their ends and wrapping at the
// list's, the hold repeat, dragging, and a confirm that loads the level
// half a second later with fresh save data and automatic saving off. An
// empty category or a list with every category disabled moves and loads
// nothing.
#include "Gamelogic/FrontScreen/HUD/HUDDebugLevelSelection.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../FrontEndWorld.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"

namespace HUDDebugLevelSelectionTest_cpp {

namespace {

using Select = HUDDebugLevelSelection;

constexpr ResourceHandle kLevelListResource = 0x4B79;
constexpr uint32_t kCategoryNameBase = 0xCA700000u;
constexpr uint32_t kPictureBase = 0x91C00000u;
// Level l of category c: name 0x1E000000 + 16c + l, section 100c + l, checkpoint 10 + l.
constexpr uint32_t kLevelNameBase = 0x1E000000u;

// One category for SetList. With the default specialCheckpointAt no level index matches, so its
// levels all get ordinary checkpoints.
struct CategorySpec {
    uint32_t levels;
    bool disabled;
    uint32_t specialCheckpointAt = 0xFFFFFFFFu; // a level with the special checkpoint
};

// Feeds the screen a level list built in memory by replacing the two resource calls that find and
// read it, and notes row colours through a third hook. The screen has to be the last object made,
// since Tick and S take mObjects.back(); a recorder added after MakeSelect would be ticked in its
// place.
class HUDDebugLevelSelectionTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        // The hooks are lambdas without captures and reach the fixture through this pointer, so it
        // is set before they are installed.
        Current2() = this;
        for (uint32_t name : {Select::kPanelName, Select::kPictureName, Select::kCategoryNameName,
                              Select::kDecorationNames[0], Select::kDecorationNames[1], Select::kUnusedWindowName,
                              Select::kCursorName, Select::kArrowUpName, Select::kArrowDownName})
            Window(name, HUDWindowBC::kLowerRoot);
        for (uint32_t name : Select::kRowNames)
            Window(name, HUDWindowBC::kLowerRoot);
        mHudWorld->API().TextWndSetAlternateColor = [](HUDWndHandle window, uint32_t, const BUVector4& colour) {
            Current2()->mAlpha[window] = colour.w;
        };
        mPreviousFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Until SetList has run the list is empty and the request goes on to the earlier hook,
            // as do requests for other resources.
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == Select::kLevelListBlock && !Current2()->mList.empty())
                return kLevelListResource;
            return Current2()->mPreviousFind(type, crc);
        };
        mPreviousGet = mResource.GetParamBlock;
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            if (resource == kLevelListResource && index == 0)
                return &Current2()->mListBlock;
            return Current2()->mPreviousGet(resource, index);
        };
        mStart = Recorder("start", Kit::kStartScreenName);
    }

    void TearDown() override
    {
        // The block borrows the storage of mList, so the pointer is dropped before the base tears
        // the world down.
        mListBlock.mpData = nullptr;
        FrontEndWorld::TearDown();
        // Cleared last, as the hooks use the pointer without a check and may still be called
        // during the base's TearDown.
        Current2() = nullptr;
    }

    static HUDDebugLevelSelectionTest*& Current2()
    {
        static HUDDebugLevelSelectionTest* current = nullptr;
        return current;
    }

    // The list block: a header, the category array, the categories, then
    // every category's levels.
    void SetList(const std::vector<CategorySpec>& categories)
    {
        constexpr uint32_t kCategoryWords = 7;
        constexpr uint32_t kLevelWords = 6;
        mList = {0, 0x4B792E94u, 1, 0};
        const uint32_t firstCategory = static_cast<uint32_t>(mList.size());
        // The low half is the distance in bytes from this word to the array, the high half the
        // count: three categories give 0x00030004.
        mList[3] = ((firstCategory - 3) * 4) | (static_cast<uint32_t>(categories.size()) << 16);
        uint32_t levelAt = firstCategory + kCategoryWords * static_cast<uint32_t>(categories.size());
        for (uint32_t c = 0; c < categories.size(); ++c) {
            const uint32_t at = static_cast<uint32_t>(mList.size());
            // The level array word is the fifth of a category record, and its distance counts from
            // that word. In kThree the levels start at word 4 + 7 * 3 = 25. Category 0 starts at
            // word 4, so its array word is at 8 and holds (25 - 8) * 4 = 68 with a count of 2. Its
            // levels take twelve words, so those of category 1 start at word 37.
            const uint32_t field = at + 4;
            mList.insert(mList.end(), {kCategoryWords * 4, 0xCA7u, 1, kPictureBase + c,
                                       ((levelAt - field) * 4) | (categories[c].levels << 16), kCategoryNameBase + c,
                                       categories[c].disabled ? 1u : 0u});
            levelAt += kLevelWords * categories[c].levels;
        }
        // The levels have to follow in the order the loop above reserved room for them, category
        // by category and without gaps.
        for (uint32_t c = 0; c < categories.size(); ++c)
            for (uint32_t l = 0; l < categories[c].levels; ++l)
                mList.insert(mList.end(),
                             {kLevelWords * 4, 0x1E7u, 1, 100 * c + l,
                              l == categories[c].specialCheckpointAt ? Select::kSpecialDungeonCheckpoint : 10 + l,
                              kLevelNameBase + 16 * c + l});
        mList[0] = static_cast<uint32_t>(mList.size() * 4);
        // Taken after the last insert, since growing the vector can move its words.
        mListBlock.mpData = reinterpret_cast<BaseArgs*>(mList.data());
    }

    GOGameObj* MakeSelect(const std::vector<CategorySpec>& categories)
    {
        SetList(categories);
        GOGameObj* select = Make("HUDDebugLevelSelection", 0xDEB61E00u);
        SendFrom(nullptr, select, Kit::kMsgActivate);
        Tick();
        mTrace.clear();
        return select;
    }

    // One post-logic frame of the screen with this input.
    void Tick(const Input& input = Input())
    {
        // Runs the pending state change first and the update after it, so a change that the update
        // asks for takes effect on the next tick. The logic instance is pushed around both calls
        // and popped again, and the input is back to neutral for messages sent between ticks.
        mInput = input;
        GOGameObj* select = mObjects.back();
        GLLogicInstance* instance = Instance(select);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(kFrame);
        GLLogicMgrBC::PopLogicInstance();
        mInput = Input();
    }
    void TickY(float y, int frames = 1)
    {
        Input input;
        input.y = y;
        for (int i = 0; i < frames; ++i)
            Tick(input);
    }
    void TickX(float x)
    {
        Input input;
        input.x = x;
        Tick(input);
    }

    Select& S() { return Get<Select>(mObjects.back()); }

    // The names of the visible rows, as level indices of the category.
    std::vector<uint32_t> Rows(uint32_t category)
    {
        // Turns row names back into level indices: in category 2 the name 0x1E000023 gives 0x23 -
        // 32 = 3. Asking with the wrong category gives indices that are off by a multiple of 16.
        std::vector<uint32_t> rows;
        for (uint32_t name : Select::kRowNames)
            if (Visible(name))
                rows.push_back(StringOf(name) - kLevelNameBase - 16 * category);
        return rows;
    }
    // The row drawn fully opaque.
    int HighlightedRow()
    {
        int found = -1;
        // The count check keeps windows that never got a colour from being added to the map. With
        // no opaque row the result is -1.
        for (uint32_t row = 0; row < Select::kRowCount; ++row)
            if (mAlpha.count(WindowOf(Select::kRowNames[row])) != 0 && mAlpha[WindowOf(Select::kRowNames[row])] == 1.0f)
                found = static_cast<int>(row);
        return found;
    }

    std::vector<uint32_t> mList;
    GLParamBlock mListBlock;
    std::map<HUDWndHandle, float> mAlpha;
    decltype(APIResource::FindResourceFromCRC) mPreviousFind = nullptr;
    decltype(APIResource::GetParamBlock) mPreviousGet = nullptr;
    GOGameObj* mStart = nullptr;
};

// Eight levels on six rows let the first shown level range from 0 to 2, while three levels fit
// without scrolling.
const std::vector<CategorySpec> kThree = {{2, true}, {3, false}, {8, false}};

TEST_F(HUDDebugLevelSelectionTest, EntersOnTheFirstEnabledCategory)
{
    MakeSelect(kThree);
    EXPECT_EQ(S().GetCategory(), 1u);
    EXPECT_EQ(StringOf(Select::kCategoryNameName), kCategoryNameBase + 1);
    EXPECT_EQ(Rows(1), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(Visible(Select::kArrowUpName));
    EXPECT_FALSE(Visible(Select::kArrowDownName));
    EXPECT_EQ(HighlightedRow(), 0);
    EXPECT_TRUE(Visible(Select::kPanelName));
    EXPECT_TRUE(Visible(Select::kCursorName));
}

// Right from 1 goes to 2, right again wraps past the disabled 0 to 1; left
// from 1 wraps past 0 to 2. A fresh deflection acts at once.
TEST_F(HUDDebugLevelSelectionTest, CategorySwitchesSkipTheDisabledOne)
{
    MakeSelect(kThree);
    TickX(1.0f);
    EXPECT_EQ(S().GetCategory(), 2u);
    EXPECT_EQ(Rows(2), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(Visible(Select::kArrowUpName));
    EXPECT_TRUE(Visible(Select::kArrowDownName));
    EXPECT_EQ(mTextures[WindowOf(Select::kPictureName)], kPictureBase + 2);
    // A neutral tick between pushes makes the next one a fresh deflection.
    Tick();
    TickX(1.0f);
    EXPECT_EQ(S().GetCategory(), 1u);
    Tick();
    TickX(-1.0f);
    EXPECT_EQ(S().GetCategory(), 2u);
    EXPECT_EQ(Lines("sound"), (std::vector<std::string>{"sound 005e0004", "sound 005e0004", "sound 005e0003"}));
}

// Eight levels: the highlight walks down the six rows, then the rows scroll
// under it; past the last level it wraps to the top, and up from the top
// to the bottom with the rows following.
TEST_F(HUDDebugLevelSelectionTest, TheHighlightMovesScrollsAndWraps)
{
    MakeSelect(kThree);
    TickX(1.0f);
    Tick();
    struct Step {
        int step;
        uint32_t selected;
        uint32_t row;
        uint32_t first;
    };
    // The selected level is the first shown plus the row. Down from level 5 the row stays 5 and
    // the list scrolls to first 1; down from 7 it wraps to 0. Up from 0 lands on 7 with first 8 -
    // 6 = 2, then the row climbs to 0 before the list scrolls again.
    const Step steps[] = {{1, 1, 1, 0}, {1, 2, 2, 0}, {1, 3, 3, 0},  {1, 4, 4, 0}, {1, 5, 5, 0},
                          {1, 6, 5, 1}, {1, 7, 5, 2}, {1, 0, 0, 0},  {-1, 7, 5, 2}, {-1, 6, 4, 2},
                          {-1, 5, 3, 2}, {-1, 4, 2, 2}, {-1, 3, 1, 2}, {-1, 2, 0, 2}, {-1, 1, 0, 1}};
    for (const Step& s : steps) {
        int32_t step = s.step;
        Send(mObjects.back(), ListHUD::kMsgMoveHighlight, &step);
        SCOPED_TRACE(s.selected);
        EXPECT_EQ(S().GetSelectedLevel(), s.selected);
        EXPECT_EQ(S().GetHighlightedRow(), s.row);
        EXPECT_EQ(S().GetFirstShown(), s.first);
        EXPECT_EQ(Rows(2).front(), s.first);
        EXPECT_EQ(HighlightedRow(), static_cast<int>(s.row));
        EXPECT_EQ(S().GetTouchList().GetActiveElement(), s.row);
        EXPECT_EQ(Visible(Select::kArrowUpName), s.first > 0);
        EXPECT_EQ(Visible(Select::kArrowDownName), s.first < 2);
    }
}

// The first deflection after a rest moves at once, then every 0.2 s.
TEST_F(HUDDebugLevelSelectionTest, HoldingTheStickRepeatsEveryFifthOfASecond)
{
    MakeSelect(kThree);
    TickX(1.0f);
    Tick();
    TickY(1.0f);
    EXPECT_EQ(S().GetSelectedLevel(), 1u);
    // Twelve ticks make up the repeat time: eleven more after the first move change nothing, and
    // the twelfth moves on. At the end, twelve ticks the other way come to one step back, from 3
    // to 2.
    TickY(1.0f, 11);
    EXPECT_EQ(S().GetSelectedLevel(), 1u);
    TickY(1.0f);
    EXPECT_EQ(S().GetSelectedLevel(), 2u);
    TickY(1.0f, 12);
    EXPECT_EQ(S().GetSelectedLevel(), 3u);
    TickY(-1.0f, 12);
    EXPECT_EQ(S().GetSelectedLevel(), 2u);
}

TEST_F(HUDDebugLevelSelectionTest, DraggingMovesTheListWithinItsBounds)
{
    MakeSelect(kThree);
    TickX(1.0f);
    // Five rows towards the end are asked for, but the first shown level stops at 2. Level 0 has
    // scrolled out of view, so the selection goes to the top row, now level 2.
    int32_t rows = -5;
    Send(mObjects.back(), ListHUD::kMsgDragHighlight, &rows);
    EXPECT_EQ(S().GetFirstShown(), 2u);
    EXPECT_EQ(S().GetHighlightedRow(), 0u);
    EXPECT_EQ(S().GetSelectedLevel(), 2u);
    EXPECT_EQ(Rows(2), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7}));
    // One row back keeps level 2 selected, since it is still in view, and its row becomes 1.
    rows = 1;
    Send(mObjects.back(), ListHUD::kMsgDragHighlight, &rows);
    EXPECT_EQ(S().GetFirstShown(), 1u);
    EXPECT_EQ(S().GetHighlightedRow(), 1u);
    EXPECT_EQ(S().GetSelectedLevel(), 2u);
}

TEST_F(HUDDebugLevelSelectionTest, ConfirmLoadsTheLevelHalfASecondLaterWithFreshSaveData)
{
    // The third level has the special checkpoint, so the two passes cover the ordinary and the
    // special dungeon.
    const std::vector<CategorySpec> categories = {{3, false, 2}};
    for (uint32_t level : {1u, 2u}) {
        SCOPED_TRACE(level);
        GOGameObj* select = MakeSelect(categories);
        SaveGameManager::SetAutoSave(true);
        SetSlot(0, true);
        for (uint32_t i = 0; i < level; ++i) {
            int32_t step = 1;
            Send(select, ListHUD::kMsgMoveHighlight, &step);
        }
        mTrace.clear();
        Input confirm;
        confirm.down.insert(Kit::kInputMenuSelect);
        Tick(confirm);
        EXPECT_EQ(Lines("sound"), std::vector<std::string>{"sound start"});
        // Nothing loads at the confirm itself. The test fires the timer by hand, sees the message
        // it posts in the trace, and then delivers that message itself.
        EXPECT_TRUE(Lines("streaming").empty());
        EXPECT_EQ(FireTimer(select, Select::kConfirmTimerId), 0);
        EXPECT_TRUE(Has("post HUDDebugLevelSelection bc5b4bd1"));
        Send(select, Select::kMsgLoadLevel, nullptr);
        EXPECT_TRUE(Has("transition ADDTRANSITIONSCREEN hold 0.10 priority 7"));
        EXPECT_TRUE(Has("save bc0c941a"));
        EXPECT_TRUE(Has("persistence clear-persistence"));
        EXPECT_TRUE(Has("streaming section " + std::to_string(level)));
        EXPECT_FALSE(SaveGameManager::smbAutoSave);
        EXPECT_EQ(SaveGameManager::smuiCurrentSaveSlot, 0u);
        EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[0].muiState, SaveGameSlot::kStateEmpty);
        EXPECT_TRUE(GameManager::smbFromDebugLevelSelect);
        EXPECT_EQ(GameManager::smuiDungeonInProgress, level == 2 ? Select::kSpecialDungeon : Select::kDebugDungeon);
        EXPECT_EQ(GameManager::smuiCurrentLevel, LevelUtil::kNoGameLevel);
        Tick();
        EXPECT_EQ(CurrentState(select), BaseObject::kNoState);
        mTrace.clear();
    }
}

// An empty category and a list whose categories are all disabled: nothing
// moves and a confirm loads nothing.
TEST_F(HUDDebugLevelSelectionTest, NothingToChooseMovesAndLoadsNothing)
{
    // An enabled category without levels, two disabled categories, and no category at all. Even
    // the last list has its four header words, so the block is found and holds a count of 0.
    const std::vector<std::vector<CategorySpec>> lists = {{{0, false}}, {{3, true}, {2, true}}, {}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        GOGameObj* select = MakeSelect(list);
        // A step up from 0 is the hard case: wrapping over a count of 0 must not run below 0.
        int32_t step = -1;
        Send(select, ListHUD::kMsgMoveHighlight, &step);
        step = 1;
        Send(select, ListHUD::kMsgMoveHighlight, &step);
        TickX(1.0f);
        EXPECT_EQ(S().GetSelectedLevel(), 0u);
        EXPECT_TRUE(Rows(0).empty());
        // Sent without a confirm, to check that the load step itself does nothing when there is no
        // level.
        Send(select, Select::kMsgLoadLevel, nullptr);
        EXPECT_TRUE(Lines("streaming").empty());
        EXPECT_FALSE(GameManager::smbFromDebugLevelSelect);
        mTrace.clear();
    }
}

TEST_F(HUDDebugLevelSelectionTest, AltStartReturnsToTheStartScreen)
{
    GOGameObj* select = MakeSelect(kThree);
    Input back;
    back.down.insert(Kit::kInputMenuAltStart);
    Tick(back);
    Tick();
    EXPECT_FALSE(select->IsActive());
    EXPECT_EQ(CurrentState(select), BaseObject::kNoState);
    EXPECT_FALSE(Visible(Select::kPanelName));
    EXPECT_TRUE(Has("start ACTIVATE"));
}

} // namespace

} // namespace HUDDebugLevelSelectionTest_cpp
