// HUD elements: immediate and animated appear/disappear, slides from and past
// each edge on unscaled time, fades that resume from the current alpha,
// ignored repeated hides, the shown/window queries and the text element.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "HUDWorld.h"
#include "support/TestLogicClasses.h"

namespace BaseHUDElementTest_cpp {

namespace {

// Drives HUD elements through their show, hide and query messages and compares the window they
// control with positions and alphas worked out by hand. The fixture swaps in an engine whose
// clamped delta time is a number chosen by the test, so a frame with a logic step of zero still
// moves the animations. State changes are often requested in one frame and carried out in the
// next, which is why many tests run an extra frame of zero length. The statics used by the
// callbacks and by CustomElement outlive a test and have to be cleared between tests.
std::vector<std::pair<HUDWndHandle, StringHandle>>& SetTexts()
{
    static std::vector<std::pair<HUDWndHandle, StringHandle>> texts;
    return texts;
}

// Has the variadic signature of the text API entry it replaces. Only the window and the text are
// kept; further arguments are ignored.
void RecordSetText(HUDWndHandle window, StringHandle text, ...)
{
    SetTexts().emplace_back(window, text);
}

// An element with its own transitions and fade time, running its states in
// slot 1 and staying active when hidden.
class CustomElement : public BaseHUDElement {
public:
    static constexpr uint32_t kSlot = 1;
    static constexpr uint32_t kStates = 4;
    // Two frames of 0.25 s add up to exactly 0.5 in binary floating point, so the comparison with
    // >= succeeds on the second frame without a tolerance.
    static constexpr float kCustomTime = 0.5f;

    explicit CustomElement(const BaseArgs* args) : BaseHUDElement(args, true, kStates, kSlot) {}
    void Init() override
    {
        // The window is set before the base initialisation, so that step already has a window to
        // work on.
        SetBaseWindow(HUD(HUDText::kWindowName).GetHandle());
        BaseHUDElement::Init();
    }
    // Reads the static at each call, so a test can change the fade time without access to the
    // constructor.
    float GetFadeTime() override { return sfFadeTime; }
    void EnterCustomIn() override { Log().push_back("enter in"); }
    // Adds up the frame times and asks for the visible state once 0.5 s is reached. The request
    // goes to the element's own slot and is carried out in the following frame, so the exit hook
    // does not run inside this update.
    void UpdateCustomIn(float dt) override
    {
        mfCustom += dt;
        Log().push_back("update in");
        if (mfCustom >= kCustomTime)
            SetNextState(STATE_VISIBLE, GetStateSlot());
    }
    void ExitCustomIn() override { Log().push_back("exit in"); }
    void EnterCustomOut() override
    {
        // The way in leaves 0.5 in the counter. Without this reset the first 0.25 s frame of the
        // way out would reach 0.75 and hide the element one frame too early.
        mfCustom = 0.0f;
        Log().push_back("enter out");
    }
    void UpdateCustomOut(float dt) override
    {
        mfCustom += dt;
        Log().push_back("update out");
        // Ends the custom way out by an immediate disappear. The state itself is left in the next
        // frame, so the log holds "end" before "exit out".
        if (mfCustom >= kCustomTime)
            Disappear(false);
    }
    void ExitCustomOut() override { Log().push_back("exit out"); }
    void EndDisappear() override { Log().push_back("end"); }
    void OnVisible() override { Log().push_back("visible"); }

    // One list shared by all instances of the class, which lets a test read it without holding the
    // element. Entries from an earlier element stay until someone clears it.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    // Static because the element is created by class name and gets no argument from the test. A
    // test that changes it must do so before the element is shown, and the fixture puts the
    // default back.
    static inline float sfFadeTime = kDefaultFadeTime;

private:
    float mfCustom = 0.0f;
};

class BaseHUDElementTest : public UtilityObjFixture {
protected:
    // The engine callback is a lambda without captures and cannot hold the fixture, so it finds
    // the running test here. The pointer is valid from SetUp to TearDown.
    static BaseHUDElementTest*& Current()
    {
        static BaseHUDElementTest* current = nullptr;
        return current;
    }

    // Prepares the world before an element exists. The window needs its place and alpha first,
    // because an element takes the window's rectangle at creation as its home.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        // Kept so that TearDown can put it back; the replacement is a member of this fixture and
        // dies with it.
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        // Only the clamped delta carries the test's time and the other kinds return zero. An
        // element that animated on another clock would stand still and fail the position checks.
        // The assignment follows FillNotInit so that the fill cannot replace it.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        mWindow.InitFromHandle(mHudWorld->Named(HUDText::kWindowName));
        mWindow.SetSizeAndPos(kHome);
        mWindow.SetAlpha(1.0f, true);
        // Makes the class known by name, so that the tests can build it with
        // Game("CustomElement").
        TestLogicClasses::Add("CustomElement", &GLInstanciate<CustomElement>);
        CustomElement::Log().clear();
        CustomElement::sfFadeTime = BaseHUDElement::kDefaultFadeTime;
    }

    // Undoes SetUp in an order that matters: the engine pointer is restored while the replacement
    // still exists, and the HUD world goes after the base teardown, so its windows are still there
    // while the base fixture cleans up.
    void TearDown() override
    {
        CustomElement::Log().clear();
        CustomElement::sfFadeTime = BaseHUDElement::kDefaultFadeTime;
        gpAPIEngine = mpPreviousEngine;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // Builds a text element with the given kinds for the way in and the way out. Call it after the
    // window has its home rectangle.
    GOGameObj* Element(uint32_t in, uint32_t out)
    {
        GOGameObj* object = Game("HUDText");
        As<HUDText>(object)->SetTransitions(in, out);
        return object;
    }

    // The payload is one byte, 1 for animated and 0 for immediate. The checked return value of 1
    // means that the element handled the message.
    static void Show(GOGameObj* object, bool animate)
    {
        uint8_t flag = animate ? 1 : 0;
        EXPECT_EQ(Send(object, BaseHUDElement::kMsgShow, &flag), 1u);
    }
    static void Hide(GOGameObj* object, bool animate)
    {
        uint8_t flag = animate ? 1 : 0;
        EXPECT_EQ(Send(object, BaseHUDElement::kMsgHide, &flag), 1u);
    }
    // The answer comes back through the payload. It follows the last request and not the window:
    // during an animated hide it is already false while the window is still visible.
    static bool Shown(GOGameObj* object)
    {
        bool shown = false;
        EXPECT_EQ(Send(object, BaseHUDElement::kMsgIsShown, &shown), 1u);
        return shown;
    }
    // One frame of unscaled time with the game paused (no logic step).
    void Paused(GOGameObj* object, float unscaled)
    {
        mfUnscaled = unscaled;
        Frame(object, 0.0f);
    }
    // Looks at slot 0, where the text elements run their states. CustomElement runs in slot 1 and
    // must be asked with its own slot.
    static uint32_t State(GOGameObj* object) { return As<BaseHUDElement>(object)->GetCurrentState(0); }

    // Also added to the last time step of a slide, so that rounding cannot leave the window just
    // short of home.
    static constexpr float kTolerance = 1e-5f;
    // Left 0.2, top 0.3, width 0.4, height 0.2 in screen fractions. The start positions outside
    // the screen follow from it: minus the width is -0.4 and minus the height is -0.2.
    const BURect kHome{0.2f, 0.3f, 0.4f, 0.2f};

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    HUD mWindow;
};

TEST_F(BaseHUDElementTest, InitHidesAndKeepsTheHomeRectangle)
{
    // Made visible first, so that the hidden window below must come from creating the element.
    mWindow.SetVisible(true);
    GOGameObj* object = Element(0, 0);
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_FALSE(Shown(object));
    EXPECT_FLOAT_EQ(As<BaseHUDElement>(object)->GetHomeRect().mX, kHome.mX);
    HUDWndHandle window = HUD::kNoWindow;
    EXPECT_EQ(Send(object, BaseHUDElement::kMsgGetWindow, &window), 1u);
    EXPECT_EQ(window, mWindow.GetHandle());
}

TEST_F(BaseHUDElementTest, UnanimatedShowAndHideJumpStraightThere)
{
    // Animate false overrides any kind; kind 0 never animates.
    struct Case {
        uint32_t kind;
        bool animate;
    } const cases[] = {{BaseHUDElement::TRANSITION_LEFT, false}, {BaseHUDElement::TRANSITION_NONE, true}};
    for (const Case& c : cases) {
        GOGameObj* object = Element(c.kind, c.kind);
        // A partly transparent window shows that the jump also restores full alpha.
        mWindow.SetAlpha(0.3f, true);
        Show(object, c.animate);
        EXPECT_TRUE(mWindow.IsVisible());
        EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 1.0f);
        EXPECT_TRUE(Shown(object));
        // The window changes inside the message, the state only with the next frame. The 0.1 s
        // would also reveal a slide that had started by mistake.
        Paused(object, 0.1f);
        EXPECT_EQ(State(object), BaseHUDElement::STATE_VISIBLE);
        EXPECT_FLOAT_EQ(mWindow.GetPosX(), kHome.mX);
        Hide(object, c.animate);
        EXPECT_FALSE(mWindow.IsVisible());
        EXPECT_FALSE(Shown(object));
        Paused(object, 0.1f);
        EXPECT_EQ(State(object), BaseHUDElement::kNoState);
    }
}

TEST_F(BaseHUDElementTest, SlideInWithDurationReachesHomeOnUnscaledTime)
{
    GOGameObj* object = Element(BaseHUDElement::TRANSITION_LEFT, BaseHUDElement::TRANSITION_LEFT);
    // From the right edge at 1.0 to home at 0.2 is 0.8, so 0.5 s needs a speed of 1.6. The
    // positions below follow: 1.0 - 0.25 * 1.6 = 0.6, then 0.6 - 0.2 * 1.6 = 0.28.
    As<BaseHUDElement>(object)->SetSlideDuration(0.5f);
    Show(object, true);
    EXPECT_FALSE(mWindow.IsVisible());
    // The request alone leaves the window hidden. This frame enters the slide, which places the
    // window at its start and shows it without moving it.
    Paused(object, 0.0f);
    EXPECT_TRUE(mWindow.IsVisible());
    EXPECT_FLOAT_EQ(mWindow.GetPosX(), 1.0f);
    EXPECT_FLOAT_EQ(mWindow.GetPosY(), kHome.mY);
    EXPECT_NEAR(As<BaseHUDElement>(object)->GetSlideSpeed(), 1.6f, kTolerance);
    Paused(object, 0.25f);
    EXPECT_NEAR(mWindow.GetPosX(), 0.6f, kTolerance);
    Paused(object, 0.2f);
    EXPECT_NEAR(mWindow.GetPosX(), 0.28f, kTolerance);
    EXPECT_EQ(State(object), BaseHUDElement::STATE_TRANSIT_IN);
    // The remaining 0.08 takes 0.05 s. The small excess must not carry the window past home, where
    // it has to stop exactly.
    Paused(object, 0.05f + kTolerance);
    EXPECT_FLOAT_EQ(mWindow.GetPosX(), kHome.mX);
    Paused(object, 0.0f);
    EXPECT_EQ(State(object), BaseHUDElement::STATE_VISIBLE);
}

TEST_F(BaseHUDElementTest, EachSlideKindEntersFromItsEdgeAndLeavesPastTheOpposite)
{
    // Default speed 0.75: one 0.2 s frame moves 0.15.
    struct Case {
        uint32_t kind;
        // Sliding left starts at the right edge, 1.0, and sliding right one window width before
        // the left edge, -0.4. The vertical kinds do the same with the height.
        float startX, startY;
        // Position one frame into the hide, 0.15 from home in the slide direction: for left 0.2 -
        // 0.15 = 0.05, for down 0.3 + 0.15 = 0.45.
        float outX, outY;
    } const cases[] = {
        {BaseHUDElement::TRANSITION_LEFT, 1.0f, 0.3f, 0.05f, 0.3f},
        {BaseHUDElement::TRANSITION_RIGHT, -0.4f, 0.3f, 0.35f, 0.3f},
        {BaseHUDElement::TRANSITION_UP, 0.2f, 1.0f, 0.2f, 0.15f},
        {BaseHUDElement::TRANSITION_DOWN, 0.2f, -0.2f, 0.2f, 0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The round before has slid the window away, so it is put back before the new element
        // takes its home from it.
        mWindow.SetSizeAndPos(kHome);
        GOGameObj* object = Element(c.kind, c.kind);
        Show(object, true);
        Paused(object, 0.0f);
        EXPECT_NEAR(mWindow.GetPosX(), c.startX, kTolerance);
        EXPECT_NEAR(mWindow.GetPosY(), c.startY, kTolerance);
        // The longest way in is 0.8, six frames of 0.15. The limit of 20 only keeps a broken slide
        // from looping forever.
        for (int frame = 0; frame < 20 && State(object) != BaseHUDElement::STATE_VISIBLE; ++frame)
            Paused(object, 0.2f);
        ASSERT_EQ(State(object), BaseHUDElement::STATE_VISIBLE);
        EXPECT_NEAR(mWindow.GetPosX(), kHome.mX, kTolerance);
        EXPECT_NEAR(mWindow.GetPosY(), kHome.mY, kTolerance);

        Hide(object, true);
        EXPECT_FALSE(Shown(object));
        Paused(object, 0.2f);
        EXPECT_NEAR(mWindow.GetPosX(), c.outX, kTolerance);
        EXPECT_NEAR(mWindow.GetPosY(), c.outY, kTolerance);
        EXPECT_TRUE(mWindow.IsVisible());
        for (int frame = 0; frame < 20 && mWindow.IsVisible(); ++frame)
            Paused(object, 0.2f);
        EXPECT_FALSE(mWindow.IsVisible());
        Paused(object, 0.0f);
        EXPECT_EQ(State(object), BaseHUDElement::kNoState);
    }
}

TEST_F(BaseHUDElementTest, FadeInResumesFromAHalfFadedWindow)
{
    GOGameObj* object = Element(BaseHUDElement::TRANSITION_FADE, BaseHUDElement::TRANSITION_FADE);
    Show(object, true);
    Paused(object, 0.0f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.0f);
    Paused(object, 0.5f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.5f);
    Paused(object, 0.5f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 1.0f);
    Paused(object, 0.0f);
    EXPECT_EQ(State(object), BaseHUDElement::STATE_VISIBLE);

    Hide(object, true);
    Paused(object, 0.5f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.5f);
    // The new fade starts at the alpha of 0.5 reached so far, so 0.25 s more gives 0.75. A restart
    // from zero would give 0.25.
    Show(object, true);
    EXPECT_TRUE(Shown(object));
    Paused(object, 0.25f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.75f);
}

TEST_F(BaseHUDElementTest, SecondAnimatedHideIsIgnored)
{
    GOGameObj* object = Element(BaseHUDElement::TRANSITION_FADE, BaseHUDElement::TRANSITION_FADE);
    Show(object, false);
    Paused(object, 0.0f);
    Hide(object, true);
    Hide(object, true);
    Paused(object, 0.5f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.5f);
    // Hide is repeated before the first frame and again in mid-fade. A restart here would bring
    // the alpha to 0.75 instead of 0.25 after the next frame.
    Hide(object, true);
    Paused(object, 0.25f);
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.25f);
    // Twice the time that is left, so the alpha must stop at zero and not go below it.
    Paused(object, 0.5f);
    EXPECT_FALSE(mWindow.IsVisible());
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 0.0f);
}

TEST_F(BaseHUDElementTest, HideDuringSlideInLeavesFromWhereItIs)
{
    GOGameObj* object = Element(BaseHUDElement::TRANSITION_LEFT, BaseHUDElement::TRANSITION_LEFT);
    Show(object, true);
    Paused(object, 0.0f);
    Paused(object, 0.4f); // 1.0 - 0.3
    EXPECT_NEAR(mWindow.GetPosX(), 0.7f, kTolerance);
    // The hide takes over at 0.7 and moves another 0.3 in the same direction to 0.4. Starting from
    // home instead would give -0.1.
    Hide(object, true);
    Paused(object, 0.4f);
    EXPECT_NEAR(mWindow.GetPosX(), 0.4f, kTolerance);
    EXPECT_TRUE(mWindow.IsVisible());
}

TEST_F(BaseHUDElementTest, TextElementSetsItsWindowText)
{
    std::vector<std::pair<HUDWndHandle, StringHandle>>& texts = SetTexts();
    // The list is static and may hold entries from another test, so it is emptied before and after
    // use.
    texts.clear();
    mHudWorld->API().TextWndSetText = &RecordSetText;
    GOGameObj* object = Game("HUDText");
    StringHandle text = 0x1234;
    EXPECT_EQ(Send(object, HUDText::kMsgSetText, &text), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, mWindow.GetHandle());
    EXPECT_EQ(texts[0].second, 0x1234u);
    texts.clear();
}

TEST_F(BaseHUDElementTest, ZeroFadeTimeShowsAndHidesAtOnce)
{
    // With no time to fade, an animated request has to act like an immediate one: full alpha and
    // visible inside the message, without waiting for a frame.
    CustomElement::sfFadeTime = 0.0f;
    GOGameObj* object = Game("CustomElement");
    As<BaseHUDElement>(object)->SetTransitions(BaseHUDElement::TRANSITION_FADE, BaseHUDElement::TRANSITION_FADE);
    mWindow.SetAlpha(0.2f, true);
    Show(object, true);
    EXPECT_TRUE(mWindow.IsVisible());
    EXPECT_FLOAT_EQ(mWindow.GetAlpha(), 1.0f);
    Paused(object, 0.0f);
    EXPECT_EQ(As<BaseHUDElement>(object)->GetCurrentState(CustomElement::kSlot), BaseHUDElement::STATE_VISIBLE);
    Hide(object, true);
    EXPECT_FALSE(mWindow.IsVisible());
}

TEST_F(BaseHUDElementTest, CustomTransitionsRunTheSubclassHooksInTheirSlot)
{
    GOGameObj* object = Game("CustomElement");
    BaseHUDElement* element = As<BaseHUDElement>(object);
    element->SetTransitions(BaseHUDElement::TRANSITION_CUSTOM, BaseHUDElement::TRANSITION_CUSTOM);
    // Drops what building the element may have logged, so the expected list starts with the show.
    CustomElement::Log().clear();
    Show(object, true);
    Paused(object, 0.25f);
    EXPECT_EQ(element->GetCurrentState(CustomElement::kSlot), BaseHUDElement::STATE_TRANSIT_IN);
    EXPECT_EQ(element->GetCurrentState(0), BaseHUDElement::kNoState);
    Paused(object, 0.25f);
    // Carries out the change requested by the second update. It adds "exit in" and "visible" to
    // the log but no further "update in".
    Paused(object, 0.0f);
    EXPECT_EQ(element->GetCurrentState(CustomElement::kSlot), BaseHUDElement::STATE_VISIBLE);
    Hide(object, true);
    Paused(object, 0.25f);
    Paused(object, 0.25f);
    EXPECT_FALSE(mWindow.IsVisible());
    Paused(object, 0.0f);
    EXPECT_EQ(element->GetCurrentState(CustomElement::kSlot), BaseHUDElement::kNoState);
    EXPECT_EQ(CustomElement::Log(),
              (std::vector<std::string>{"enter in", "update in", "update in", "exit in", "visible", "enter out",
                                        "update out", "update out", "end", "exit out"}));
}

} // namespace

} // namespace BaseHUDElementTest_cpp
