// The touch list: wrapping selection and scripted touches on three elements
// side by side on the lower screen, the owner applying each move it is told.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/ListHUD.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"

namespace ListHUDTest_cpp {

namespace {

constexpr GameObjHandle kOwner = 0x0A11;
constexpr GameObjHandle kTemplate = 0x7E00;
// Copies are numbered in the order they are made, so a handle minus this value is the element's
// index as long as the copy counter was zero before the list was filled.
constexpr GameObjHandle kFirstCopy = 0x7E01;
// Element i owns window kFirstWindow + i. The hit test and the reply to kMsgGetElementWindow both
// count on this numbering and have to change together.
constexpr HUDWndHandle kFirstWindow = 0x100;
constexpr uint32_t kElements = 3;
// Touch x in pixels over each element's third of the screen.
constexpr float kOver[kElements] = {50.0f, 160.0f, 270.0f};
constexpr float kOff = -1.0f;

// Runs a real ListHUD against four fake engine tables. Their entries are plain function pointers,
// so the lambdas cannot capture the fixture and reach it through Current(), which must be set for
// as long as the tables are installed.
class ListHUDTest : public ::testing::Test {
protected:
    static ListHUDTest*& Current()
    {
        static ListHUDTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        // The found template outlives a single list, so it is dropped here; otherwise a handle
        // kept from an earlier test could stand in for the lookup that this test records.
        ListHUD::ForgetTemplate();
        mpPrevious = {gpAPIGameObj, gpAPILogic, gpAPIInput, gpAPIHUD};
        mGameObj.FillNotInit();
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) {
            Current()->mFinds.push_back({type, name});
            return kTemplate;
        };
        mGameObj.Copy = [](GameObjHandle from, GetObjParams*, const BaseArgs*, unsigned int) {
            EXPECT_EQ(from, kTemplate);
            return kFirstCopy + Current()->muiCopies++;
        };
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams*) { Current()->mKilled.push_back(handle); };
        gpAPIGameObj = &mGameObj;
        mLogic.FillNotInit();
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            return Current()->Receive(to, id, data);
        };
        gpAPILogic = &mLogic;
        mInput.FillNotInit();
        mInput.GetInputMask = [] { return 0x4u; };
        // Touch is reported only for the mask that GetInputMask hands out, so a list that asks
        // with any other mask sees no press or release.
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            return index == ListHUD::kInputTouch && mask == 0x4u && Current()->mbDown;
        };
        mInput.IsInputUp = [](uint32_t index, uint32_t mask) {
            return index == ListHUD::kInputTouch && mask == 0x4u && Current()->mbUp;
        };
        // The height is fixed at 120 pixels, half of the 240-pixel lower screen, which is the 0.5
        // that the hit test insists on.
        mInput.GetInput = [](uint32_t index, uint32_t) {
            return index == ListHUD::kInputTouchX ? Current()->mfX : index == ListHUD::kInputTouchY ? 120.0f : 0.0f;
        };
        gpAPIInput = &mInput;
        mHUD.FillNotInit();
        // Three side-by-side windows filling the lower screen's middle row.
        mHUD.HitTest = [](const BUVector2& at, Screens_e screen) -> HUDWndHandle {
            if (screen != SCREEN_BOTTOM || at.x < 0.0f || at.x >= 1.0f || at.y != 0.5f)
                return HUD::kNoWindow;
            // Truncation picks the third: pixel 160 of 320 is 0.5, times 3 is 1.5, so window
            // 0x101. The bound x < 1 above keeps the index at 2 or less.
            return kFirstWindow + static_cast<HUDWndHandle>(at.x * kElements);
        };
        gpAPIHUD = &mHUD;
    }

    void TearDown() override
    {
        // Clearing kills the element copies through gpAPIGameObj, so it has to come before the
        // engine tables are put back and before Current() is reset.
        mList.ClearList();
        gpAPIGameObj = mpPrevious.gameObj;
        gpAPILogic = mpPrevious.logic;
        gpAPIInput = mpPrevious.input;
        gpAPIHUD = mpPrevious.hud;
        ListHUD::ForgetTemplate();
        Current() = nullptr;
    }

    // Plays both the elements and the owner. The two element messages are answered first, whoever
    // they are addressed to; whatever is left must be meant for the owner.
    uint32_t Receive(GameObjHandle to, uint32_t id, void* data)
    {
        if (id == ListHUD::kMsgGetElementWindow) {
            *static_cast<HUDWndHandle*>(data) = kFirstWindow + (to - kFirstCopy);
            return 1;
        }
        if (id == ListHUD::kMsgActivate) {
            mActivated.push_back(static_cast<HUD*>(data));
            return 1;
        }
        EXPECT_EQ(to, kOwner);
        if (id == ListHUD::kMsgMoveHighlight || id == ListHUD::kMsgDragHighlight) {
            const int32_t delta = *static_cast<int32_t*>(data);
            mSaid += (id == ListHUD::kMsgMoveHighlight ? "M" : "D") + std::to_string(delta) + " ";
            // Applied while the list is still inside Update(), as a step relative to the current
            // element: two "D1 " messages take the selection from 0 to 2.
            mList.SetActiveElement(delta);
        } else if (id == ListHUD::kMsgConfirm) {
            mSaid += "C ";
        }
        return 1;
    }

    void Fill(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            mList.AddElement(&mWindows[i]);
    }

    struct Previous {
        APIGameObj* gameObj;
        APILogic* logic;
        APIInput* input;
        APIHUD* hud;
    } mpPrevious{};
    APIGameObj mGameObj;
    APILogic mLogic;
    APIInput mInput;
    APIHUD mHUD;
    std::vector<std::pair<GameObjectTypes_e, unsigned int>> mFinds;
    std::vector<GameObjHandle> mKilled;
    std::vector<HUD*> mActivated;
    uint32_t muiCopies = 0;
    bool mbDown = false;
    bool mbUp = false;
    float mfX = kOff;
    std::string mSaid;
    // One more than the list accepts, so the add beyond the limit still has a valid window to
    // pass.
    HUD mWindows[ListHUD::kMaxElements + 1];
    ListHUD mList;
};

TEST_F(ListHUDTest, ElementsAreTemplateCopiesActivatedWithTheirWindowUpToSixteen)
{
    // The last add is over the limit and must leave no trace: no extra count, copy or activation
    // message.
    Fill(ListHUD::kMaxElements + 1);
    EXPECT_EQ(mList.GetCount(), ListHUD::kMaxElements);
    ASSERT_EQ(mActivated.size(), ListHUD::kMaxElements);
    EXPECT_EQ(mActivated[3], &mWindows[3]);
    EXPECT_EQ(mList.GetElement(3), kFirstCopy + 3);
    // A single lookup serves all the copies, since the template is remembered after the first one.
    ASSERT_EQ(mFinds.size(), 1u);
    EXPECT_EQ(mFinds[0].first, GAMEOBJ_ALL);
    EXPECT_EQ(mFinds[0].second, ListHUD::kElementTemplate);
    mList.ClearList();
    EXPECT_EQ(mKilled.size(), ListHUD::kMaxElements);
    EXPECT_EQ(mList.GetCount(), 0u);
    EXPECT_EQ(mList.GetElement(0), kNoGameObjHandle);
}

TEST_F(ListHUDTest, SelectionWrapsAndAnEmptyListIgnoresIt)
{
    struct Case {
        uint32_t count;
        uint32_t active;
        int delta;
        uint32_t expected;
    } const cases[] = {{3, 2, -2, 0}, {3, 2, 1, 0}, {3, 0, 2, 2},
                       // (0 - 1) as an unsigned sum is 2^32 - 1, which modulo 3 is 0.
                       {3, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, -3, 0}};
    for (const Case& c : cases) {
        mList.ClearList();
        Fill(c.count);
        mList.ResetActiveElement();
        // SetActiveElement adds to the current index, so the reset before it is what makes this
        // step land on c.active.
        mList.SetActiveElement(static_cast<int>(c.active));
        mList.SetActiveElement(c.delta);
        EXPECT_EQ(mList.GetActiveElement(), c.expected) << c.count << " " << c.active << " " << c.delta;
    }
    mList.ClearList();
    Fill(3);
    mList.SetLastElementActive();
    EXPECT_EQ(mList.GetActiveElement(), 2u);
}

// Each script rebuilds the list and plays one Update() per frame. Pressing another element moves
// the highlight at once and the release confirms; sliding onto other elements sends drags instead,
// and the release after that confirms nothing. A press or release beside the list still ends in a
// confirm.
TEST_F(ListHUDTest, TouchScripts)
{
    // One frame: the touch state and where it is, then what the owner heard.
    struct Frame {
        // Set only on the frame of the press, as up is only on that of the release; while a finger
        // is held, both are false, as in the middle of the drag script.
        bool down;
        bool up;
        float x;
        const char* said;
    };
    struct Script {
        const char* name;
        uint32_t active;
        std::vector<Frame> frames;
        uint32_t finalActive;
    } const scripts[] = {
        {"tap the highlighted element", 1, {{true, false, kOver[1], ""}, {false, true, kOver[1], "C "}}, 1},
        {"tap another element", 0, {{true, false, kOver[2], "M2 "}, {false, true, kOver[2], "C "}}, 2},
        {"drag across two elements",
         0,
         {{true, false, kOver[0], ""},
          {false, false, kOver[1], "D1 "},
          {false, false, kOver[2], "D1 "},
          {false, false, kOver[2], ""},
          {false, true, kOver[2], ""}},
         2},
        {"press beside the list, release over it", 0, {{true, false, kOff, ""}, {false, true, kOver[0], "C "}}, 0},
        {"release beside the list", 0, {{true, false, kOver[0], ""}, {false, true, kOff, "C "}}, 0},
        {"no touch at all", 0, {{false, false, kOver[1], ""}}, 0},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        mList.ClearList();
        mList.SetOwner(kOwner);
        // Restarts the handles at kFirstCopy. Without it the second script's elements would report
        // windows from 0x103 on, which the hit test never returns.
        muiCopies = 0;
        Fill(kElements);
        // Also a relative step, so it relies on the rebuilt list starting at element 0 even when
        // the script before ended on 2.
        mList.SetActiveElement(static_cast<int>(script.active));
        for (const Frame& frame : script.frames) {
            mbDown = frame.down;
            mbUp = frame.up;
            mfX = frame.x;
            // Emptied before each update so that a frame is compared with its own messages only,
            // and a silent frame must leave the text empty.
            mSaid.clear();
            mList.Update();
            EXPECT_EQ(mSaid, frame.said);
        }
        EXPECT_EQ(mList.GetActiveElement(), script.finalActive);
        mbDown = mbUp = false;
    }
}

} // namespace

} // namespace ListHUDTest_cpp
