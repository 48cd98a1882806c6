// The 3D prompt: set up from a template window it shows its own object at
// the model scale in a hidden copy; the visibility messages switch object,
// window and state together; the table entry follows Activate; the first
// named prompt is kept while named ones live, and the last one gone takes
// the type-0 prompt with it.
#include "Gamelogic/BaseGameplay/HUD/HUDPrompt3D.h"

#include <cstring>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Hud/HUD3dWndParam.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUDManager.h"

namespace HUDPrompt3DTest_cpp {

namespace {

constexpr uint32_t kTemplate = 0x3D01;
// Given as the name of the type-0 prompt in the last test; a prompt built with it does not add to
// smuiObjMeRefCount.
constexpr uint32_t kUnnamed = 0xFFFFFFFFu;

class HUDPrompt3DTest : public GameplayHUDWorld {
protected:
    void TearDown() override
    {
        GameplayHUDWorld::TearDown();
        // These three are static members and outlive the fixture. Without the reset, the handle,
        // the count and the type table left by one test would be the starting point of the next.
        HUDPrompt3D::smhObjMe = kNoGameObjHandle;
        HUDPrompt3D::smuiObjMeRefCount = 0;
        HUDPrompt3D::smPromptTypeObj = HUDPrompt3D::EmptyPromptTypeTable();
    }

    static uint32_t Bits(float value)
    {
        // The parameter record is written as whole words, so the float travels as its bit pattern;
        // memcpy copies it without an aliasing cast.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    // Builds a prompt by hand, because the scale has to be in the parameter block before the logic
    // starts. Constructor, Init and PostInit then run in that order, and Deliver hands out what
    // they queued.
    GOGameObj* Prompt(float scale, uint32_t nameCrc = 0)
    {
        GOGameObj* object = Object("HUDPrompt3D");
        object->nameCrc = nameCrc;
        // The record is kept in mArgs instead of a local, so the bytes passed to Create outlast
        // this call.
        mArgs.emplace_back(4, 0);
        const romwriter::Bytes record = Words({{HUDPrompt3D::kModelScaleOffset, Bits(scale)}}, 16);
        std::memcpy(mArgs.back().data(), record.data(), record.size());
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()),
                                   Instance(object)->mpParamBlock);
        // The prompt is the current logic instance only while its Constructor runs; the push and
        // the pop must stay paired.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        Instance(object)->Constructor();
        GLLogicMgrBC::PopLogicInstance();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Deliver();
        return object;
    }

    // An overload with arguments, not the gtest hook: the fixture's own set-up is still the
    // inherited virtual one, which gtest calls through its base class. Left out, the entry is
    // kNoEntry and the prompt has no row in the HUD table.
    void SetUp(GOGameObj* prompt, uint8_t type, uint8_t entry = HUDManager::kNoEntry)
    {
        HUDPrompt3D::SetUp_MsgData setUp{type, entry, kTemplate};
        Tell(prompt, HUDPrompt3D::kMsgSetUp, &setUp);
    }

    HUDWndHandle PromptWindow(GOGameObj* prompt)
    {
        // The prompt writes its window through the pointer. Starting from kNoWindow makes a
        // message nobody answers read as no window.
        HUDWndHandle window = HUD::kNoWindow;
        Tell(prompt, HUDPrompt3D::kMsgGetWindow, &window);
        return window;
    }

    bool Visible(HUDWndHandle window)
    {
        HUD hud;
        hud.InitFromHandle(window);
        return hud.IsVisible();
    }
};

TEST_F(HUDPrompt3DTest, SetUpShowsItsObjectAtTheModelScaleInAHiddenCopy)
{
    const HUDWndHandle source = Window(kTemplate);
    GOGameObj* prompt = Prompt(2.5f);
    EXPECT_FALSE(prompt->IsActive());
    // A frame of zero length is enough to reach the hidden state.
    Frame(prompt, 0.0f);
    EXPECT_EQ(CurrentState(prompt), HUDPrompt3D::STATE_HIDDEN);
    SetUp(prompt, 2);
    const HUDWndHandle copy = PromptWindow(prompt);
    ASSERT_NE(copy, HUD::kNoWindow);
    EXPECT_NE(copy, source);
    EXPECT_EQ(gpAPIHUD->Wnd3DGetObj(copy), prompt->GetHandle());
    EXPECT_FLOAT_EQ(gpAPIHUD->Wnd3DGetScaling(copy), 2.5f);
    EXPECT_FALSE(Visible(copy));
    HUD3dWndParam view;
    ASSERT_TRUE(gpAPIHUD->WndGetParam(copy, nullptr, nullptr, &view, nullptr));
    EXPECT_FLOAT_EQ(view.afCentre[0], 0.5f);
    EXPECT_FLOAT_EQ(view.afCentre[1], 0.5f);
    EXPECT_FLOAT_EQ(view.fReservedScale, 1.0f);
    EXPECT_FLOAT_EQ(view.fFov, 0.0f);
    EXPECT_EQ(As<HUDPrompt3D>(prompt)->GetPromptType(), 2);
    EXPECT_EQ(HUDPrompt3D::smPromptTypeObj[2], prompt->GetHandle());

    // A second set-up replaces the copy.
    SetUp(prompt, 2);
    EXPECT_NE(PromptWindow(prompt), copy);
    // The first copy must also stop naming the prompt's object; a new handle alone would not show
    // that the old window was given up.
    EXPECT_EQ(gpAPIHUD->Wnd3DGetObj(copy), kNoGameObjHandle);
}

TEST_F(HUDPrompt3DTest, VisibilityMessagesSwitchObjectWindowAndState)
{
    Window(kTemplate);
    GOGameObj* prompt = Prompt(1.0f);
    SetUp(prompt, 1);
    const HUDWndHandle copy = PromptWindow(prompt);
    struct Case {
        uint32_t id;
        bool payload;
        bool visible;
    };
    // Show and hide go by the message id alone: kMsgShow is sent with false and still shows. The
    // other two ids follow their bool. The rows alternate between visible and hidden, so each one
    // has to change what the row before it left.
    const Case cases[] = {
        {HUDPrompt3D::kMsgShow, false, true},       {HUDPrompt3D::kMsgHide, false, false},
        {HUDPrompt3D::kMsgAppear, true, true},      {HUDPrompt3D::kMsgAppear, false, false},
        {HUDPrompt3D::kMsgVisibility, true, true},  {HUDPrompt3D::kMsgVisibility, false, false},
    };
    for (const Case& c : cases) {
        bool payload = c.payload;
        Tell(prompt, c.id, &payload);
        Frame(prompt, 0.0f);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(prompt->IsActive(), c.visible);
        EXPECT_EQ(Visible(copy), c.visible);
        EXPECT_EQ(CurrentState(prompt), c.visible ? HUDPrompt3D::STATE_IDLE : HUDPrompt3D::STATE_HIDDEN);
    }
}

TEST_F(HUDPrompt3DTest, ActivateShowsItsTableEntryUnlessNone)
{
    Window(kTemplate);
    constexpr uint8_t kEntry = 7;
    GOGameObj* element = Built("element");
    HUDManager::smHudData[kEntry].object = element->GetHandle();
    // With every mask bit set, the entry is allowed whatever the current HUD state is.
    HUDManager::smHudData[kEntry].stateMask = 0xFFFFFFFFu;
    HUDManager::smuiCurrentState = 1;
    GOGameObj* prompt = Prompt(1.0f);
    bool on = true;
    // Sent before any set-up, so the prompt has no entry yet and the element must hear nothing.
    Tell(prompt, HUDPrompt3D::kMsgActivate, &on);
    Deliver();
    EXPECT_EQ(Received("element", BaseHUDElement::kMsgShow), 0u);
    SetUp(prompt, 1, kEntry);
    Tell(prompt, HUDPrompt3D::kMsgActivate, &on);
    on = false;
    Tell(prompt, HUDPrompt3D::kMsgActivate, &on);
    Deliver();
    // One show and one hide in total, so the activation before the set-up was not kept and
    // delivered late.
    EXPECT_EQ(Received("element", BaseHUDElement::kMsgShow), 1u);
    EXPECT_EQ(Received("element", BaseHUDElement::kMsgHide), 1u);
    // The HUD table and its state are static too, and TearDown resets only the prompt's own
    // statics.
    HUDManager::smHudData[kEntry] = {};
    HUDManager::smuiCurrentState = 0;
}

TEST_F(HUDPrompt3DTest, DestroyMessageTakesTheWindowAndKillsTheObject)
{
    Window(kTemplate);
    GOGameObj* prompt = Prompt(1.0f);
    SetUp(prompt, 1);
    const HUDWndHandle copy = PromptWindow(prompt);
    Tell(prompt, HUDPrompt3D::kMsgDestroy);
    // The handle is asked for again after the destruction, while the old one is kept to check that
    // it no longer leads to the object.
    EXPECT_EQ(PromptWindow(prompt), HUD::kNoWindow);
    EXPECT_EQ(gpAPIHUD->Wnd3DGetObj(copy), kNoGameObjHandle);
    EXPECT_TRUE(Killed(prompt));
}

TEST_F(HUDPrompt3DTest, TheLastNamedPromptGoneTakesTheTypeZeroPrompt)
{
    Window(kTemplate);
    GOGameObj* typeZero = Prompt(1.0f, kUnnamed);
    SetUp(typeZero, 0);
    GOGameObj* first = Prompt(1.0f, 0x11);
    GOGameObj* second = Prompt(1.0f, 0x12);
    // The unnamed type-0 prompt, built first, is not counted.
    EXPECT_EQ(HUDPrompt3D::smhObjMe, first->GetHandle());
    EXPECT_EQ(HUDPrompt3D::smuiObjMeRefCount, 2u);

    // Terminate is called directly to take the count from 2 to 1 and then to 0. The first prompt
    // is the one held in smhObjMe, yet its end leaves the type-0 prompt alone while another named
    // one lives.
    Instance(first)->Terminate();
    EXPECT_EQ(HUDPrompt3D::smuiObjMeRefCount, 1u);
    EXPECT_FALSE(Killed(typeZero));
    Instance(second)->Terminate();
    EXPECT_EQ(HUDPrompt3D::smhObjMe, kNoGameObjHandle);
    EXPECT_TRUE(Killed(typeZero));
}

} // namespace

} // namespace HUDPrompt3DTest_cpp
