// Touch buttons and their manager: the hover and click trace over two
// buttons, the registration table (latest window, full table, removal by
// moving the last entry), a lent window outliving its screen, timed and
// toggled texture effects, the forced-input actions, sounds during a load,
// forwarding to the activating sender and the in-game button's power rule.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/InGameClickButton.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "TouchButtonWorld.h"

namespace ClickableHUDTest_cpp {

namespace {

// Exercises touch buttons by moving a simulated touch over windows, sending messages and handing
// them action records. Buttons register with and leave the manager by posted messages, so a test
// calls Deliver before it reads the table or expects a touch to find a button. Effects change the
// window at once and end through a timer, which the tests fire by hand. Posted messages are
// recorded with a copy of their payload, so results such as a forced input are counted and
// unpacked from there.
constexpr uint32_t kWindowA = 0xA0A0A0A0u;
constexpr uint32_t kWindowB = 0xB0B0B0B0u;
constexpr uint32_t kWindowC = 0xC0C0C0C0u;
// The default click action of the test buttons. It is one of the ids in the forced-input table
// below and posts input 14, so a click can be counted by the record it posts.
constexpr uint32_t kSelectAction = 0x7155910Eu;
constexpr ResourceHandle kGlow = 0x51;
constexpr ResourceHandle kPlain = 0x50;

class ClickableHUDTest : public TouchButtonWorld {
protected:
    void SetUp() override
    {
        TouchButtonWorld::SetUp();
        mhA = mHudWorld->Named(kWindowA);
        mhB = mHudWorld->Named(kWindowB);
        mhC = mHudWorld->Named(kWindowC);
    }

    // These statics outlive the test. They are put back before the base fixture tears its world
    // down, so no later test starts with a load in progress, a stale audio manager or another
    // power state.
    void TearDown() override
    {
        GameStateManager::smBusyFlag.Reset();
        AudioUtil::smhAudioManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.muiPowerState = PlayerDataInfo::kStartPowerState;
        TouchButtonWorld::TearDown();
    }

    // Passing HUD::kNoWindow builds a button without a window of its own, which then depends on
    // one lent to it at activation.
    GOGameObj* Clickable(const std::string& name, uint32_t window, uint32_t clickAction = kSelectAction)
    {
        ButtonSetup setup;
        setup.ownWindow = window;
        setup.clickAction = clickAction;
        return Button("ClickableHUD", name, setup);
    }

    // An action record of id with argument words, handled by the button.
    uint32_t Act(GOGameObj* button, uint32_t id, std::vector<uint32_t> args)
    {
        // Three header words come before the arguments: the size of the record in bytes, the
        // action id and a 1. With one argument that makes four words and a size of 16. The storage
        // is a member so that the record stays valid for the whole call.
        mAction.assign(3 + args.size(), 0);
        mAction[0] = static_cast<uint32_t>(mAction.size() * sizeof(uint32_t));
        mAction[1] = id;
        mAction[2] = 1;
        for (size_t i = 0; i < args.size(); ++i)
            mAction[3 + i] = args[i];
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mAction.data());
        return Send(button, TriggerUtil::kMsgDoAction, &context);
    }

    size_t ForcedInputs() const { return PostedWith(InputManager::kMsgForceInput).size(); }

    // Action arguments travel as 32-bit words, so a float is passed by its bit pattern. Copying
    // the bytes is the defined way to do this; a pointer cast would break the aliasing rules.
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    HUDWndHandle mhA = 0, mhB = 0, mhC = 0;
    std::vector<uint32_t> mAction;
};

TEST_F(ClickableHUDTest, HoverMovesFromAToBThenOffTheButtons)
{
    Clickable("A", kWindowA);
    Clickable("B", kWindowB);
    Deliver();
    ASSERT_EQ(ClickableHUDManager::smuiRegisteredHUD, 2u);

    Touch(mhA, false, 80.0f, 60.0f);
    EXPECT_EQ(mTrace, "A enter; ");
    ASSERT_FALSE(mHitAsked.empty());
    // The touch at 80, 60 must reach the hit query as fractions, which fits a screen of 320 by
    // 240.
    EXPECT_FLOAT_EQ(mHitAsked.back()[0], 0.25f);
    EXPECT_FLOAT_EQ(mHitAsked.back()[1], 0.25f);
    EXPECT_FLOAT_EQ(mHitAsked.back()[2], static_cast<float>(SCREEN_BOTTOM));
    mTrace.clear();

    // Onto B and down in the same frame.
    Touch(mhB, true);
    // The old button is left before the new one is entered, and the click comes last, so a press
    // that lands on B in the same frame goes to B alone.
    EXPECT_EQ(mTrace, "A leave; B enter; B click; ");
    EXPECT_EQ(ForcedInputs(), 1u);
    mTrace.clear();

    // A window that is no button: B is left, nobody entered.
    Touch(mhC, false);
    EXPECT_EQ(mTrace, "B leave; ");
    mTrace.clear();
    // No button is hovered any more, so staying on a plain window or moving to no window must not
    // send a second leave.
    Touch(mhC, false);
    Touch(HUD::kNoWindow, false);
    EXPECT_EQ(mTrace, "");
}

TEST_F(ClickableHUDTest, StayingOnAButtonClicksOnEachPressOnly)
{
    Clickable("A", kWindowA);
    Deliver();
    Touch(mhA, false);
    // The press that follows the hover gives one click; neither the first touch without a press
    // nor the release adds another.
    Touch(mhA, true);
    Touch(mhA, false);
    EXPECT_EQ(mTrace, "A enter; A click; ");
    Touch(HUD::kNoWindow, false);
    EXPECT_EQ(mTrace, "A enter; A click; A leave; ");
}

TEST_F(ClickableHUDTest, ManagerRunsOnlyWhileButtonsAreRegistered)
{
    GOGameObj* a = Clickable("A", kWindowA);
    Deliver();
    // The manager's change to its active state is visible after a frame has run.
    Frame(mManager, 0.0f);
    EXPECT_EQ(CurrentState(mManager), ClickableHUDManager::kStateActive);
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    Deliver();
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 0u);
    // Emptied so that the check below covers only the touch after the last button has gone. The
    // manager is then inactive and does not even ask which window was hit.
    mHitAsked.clear();
    Touch(mhA, true);
    EXPECT_EQ(CurrentState(mManager), BaseObject::kNoState);
    EXPECT_TRUE(mHitAsked.empty());
}

TEST_F(ClickableHUDTest, ActivatingAgainReplacesTheWindowOfItsOneEntry)
{
    GOGameObj* a = Clickable("A", kWindowA);
    const HUD first(kWindowB);
    const HUD second(kWindowC);
    // The button is already active from its creation, so these are the second and third
    // activations. Table entries belong to a button, hence there is still one entry and the last
    // window wins.
    As<ClickableHUD>(a)->Activate(&first);
    As<ClickableHUD>(a)->Activate(&second);
    Deliver();
    ASSERT_EQ(ClickableHUDManager::smuiRegisteredHUD, 1u);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[0].mhButton, a->GetHandle());
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[0].mhWindow, mhC);
    HUDWndHandle inUse = 0;
    Send(a, ClickableHUD::kMsgGetWindow, &inUse);
    EXPECT_EQ(inUse, mhC);
}

TEST_F(ClickableHUDTest, TableHolds32AndRemovalMovesTheLastIntoTheGap)
{
    ClickableHUDManager* manager = As<ClickableHUDManager>(mManager);
    // One more than the table holds. Handle 33 comes last and is turned away, while the earlier
    // entries keep their places.
    for (GameObjHandle button = 1; button <= 33; ++button)
        manager->RegisterHUD({button, 0x100 + button});
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 32u);
    for (const auto& entry : ClickableHUDManager::smhRegisteredHUD)
        EXPECT_NE(entry.mhButton, 33u);

    // The table is full at this point and has to be emptied before removal can be tried on three
    // entries.
    ClickableHUDManager::ResetStatics();
    for (GameObjHandle button = 1; button <= 3; ++button)
        manager->RegisterHUD({button, 0x100 + button});
    // Removal finds the entry by its button alone; no window is given. Entry 3 moves from index 2
    // into the gap at index 1 with its window 0x103, and the freed index 2 is cleared.
    manager->UnregisterHUD({2, HUD::kNoWindow});
    ASSERT_EQ(ClickableHUDManager::smuiRegisteredHUD, 2u);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[0].mhButton, 1u);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[1].mhButton, 3u);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[1].mhWindow, 0x103u);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[2].mhButton, kNoGameObjHandle);
    EXPECT_EQ(ClickableHUDManager::smhRegisteredHUD[2].mhWindow, HUD::kNoWindow);
}

TEST_F(ClickableHUDTest, LentWindowOutlivesTheScreenThatLentIt)
{
    GOGameObj* a = Clickable("A", HUD::kNoWindow);
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    // Allocated separately so that the test can destroy it while the button is still using the
    // window.
    auto screenWindow = std::make_unique<HUD>(kWindowB);
    Send(a, ClickableHUD::kMsgActivate, screenWindow.get());
    ClickableHUD::SetTexture_MsgData glow{kGlow, 0.5f};
    Send(a, ClickableHUD::kMsgSetTexture, &glow);
    // The screen and its window go first (a package unload).
    screenWindow->Destroy();
    screenWindow.reset();
    // The timer, the click and the deactivation all come after the lent object is freed. They can
    // work only if the button kept the window's handle and not a pointer to the lender's object.
    FireTimer(a, ClickableHUD::kTimerTexture);
    Send(a, ClickableHUD::kMsgClick, nullptr);
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    HUDWndHandle inUse = 0;
    Send(a, ClickableHUD::kMsgGetWindow, &inUse);
    EXPECT_EQ(inUse, mhB);
    EXPECT_FALSE(As<ClickableHUD>(a)->HasEffectTimer());
}

TEST_F(ClickableHUDTest, ButtonWithoutAnyWindowSwitchesItselfOff)
{
    // With neither an own nor a lent window the button is inactive straight after its creation and
    // posts no registration that reaches the table.
    GOGameObj* none = Clickable("none", HUD::kNoWindow);
    EXPECT_FALSE(GLAPIGameObj::IsActive(none->GetHandle(), nullptr));
    Deliver();
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 0u);
}

TEST_F(ClickableHUDTest, TimedTextureRefusesRequestsAndClicksUntilItsTimerEnds)
{
    GOGameObj* a = Clickable("A", kWindowA);
    // The texture the button must remember and give back when the effect ends.
    mTextures[mhA] = kPlain;
    ClickableHUD::SetTexture_MsgData glow{kGlow, 0.5f};
    Send(a, ClickableHUD::kMsgSetTexture, &glow);
    EXPECT_EQ(TextureOf(mhA), kGlow);
    ClickableHUD* button = As<ClickableHUD>(a);
    ASSERT_TRUE(button->HasEffectTimer());

    // While the timer runs, a second texture, a colour change and a click are all refused. The
    // texture stays as the first request set it, and no input is forced.
    ClickableHUD::SetTexture_MsgData other{0x77, 0.5f};
    Send(a, ClickableHUD::kMsgSetTexture, &other);
    ClickableHUD::SetColor_MsgData red{RGBA(255, 0, 0, 255), 1.0f};
    Send(a, ClickableHUD::kMsgSetColor, &red);
    Send(a, ClickableHUD::kMsgClick, nullptr);
    EXPECT_EQ(TextureOf(mhA), kGlow);
    EXPECT_EQ(ForcedInputs(), 0u);

    FireTimer(a, ClickableHUD::kTimerTexture);
    EXPECT_EQ(TextureOf(mhA), kPlain);
    EXPECT_FALSE(button->HasEffectTimer());
    Send(a, ClickableHUD::kMsgClick, nullptr);
    EXPECT_EQ(ForcedInputs(), 1u);
    // A null request is ignored.
    Send(a, ClickableHUD::kMsgSetTexture, nullptr);
    EXPECT_FALSE(button->HasEffectTimer());
}

TEST_F(ClickableHUDTest, TimedColourComesBackAsSavedBytes)
{
    GOGameObj* a = Clickable("A", kWindowA);
    HUD window(kWindowA);
    window.SetColor(BXVector4(1.0f, 0.5f, 0.0f, 1.0f), false);
    // Alpha 128 of 255 becomes about 0.502 on the window, which shows that the alpha of the
    // request is applied along with the colour.
    ClickableHUD::SetColor_MsgData red{RGBA(255, 0, 0, 128), 1.0f};
    Send(a, ClickableHUD::kMsgSetColor, &red);
    EXPECT_NEAR(window.GetColor().w, 128.0f / 255.0f, 1e-6f);
    FireTimer(a, ClickableHUD::kTimerColour);
    // 0.5 * 255 truncates to 127.
    EXPECT_NEAR(window.GetColor().y, 127.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(window.GetColor().w, 1.0f);
    EXPECT_FALSE(As<ClickableHUD>(a)->HasEffectTimer());
}

TEST_F(ClickableHUDTest, ToggleTwiceSwapsAndSwapsBack)
{
    GOGameObj* a = Clickable("A", kWindowA);
    mTextures[mhA] = kPlain;
    // Works on a copy of the current table, so only the lookup changes and the other entries keep
    // working.
    APIResource resource = *gpAPIResource;
    APIResource* previous = gpAPIResource;
    resource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_TEXTURE && crc == 0x7E47 ? kGlow : kNoResourceHandle;
    };
    gpAPIResource = &resource;
    // A duration of zero swaps the texture without a timer, and it stays until the action runs
    // again. The second run puts the earlier texture back.
    EXPECT_EQ(Act(a, ClickableHUD::kActionToggleTexture, {0x7E47, Bits(0.0f)}), 1u);
    EXPECT_EQ(TextureOf(mhA), kGlow);
    EXPECT_TRUE(As<ClickableHUD>(a)->IsTextureToggled());
    EXPECT_FALSE(As<ClickableHUD>(a)->HasEffectTimer());
    EXPECT_EQ(Act(a, ClickableHUD::kActionToggleTexture, {0x7E47, Bits(0.0f)}), 1u);
    EXPECT_EQ(TextureOf(mhA), kPlain);
    EXPECT_FALSE(As<ClickableHUD>(a)->IsTextureToggled());
    // With a duration it runs on the effect timer.
    Act(a, ClickableHUD::kActionToggleTexture, {0x7E47, Bits(0.25f)});
    ASSERT_TRUE(As<ClickableHUD>(a)->HasEffectTimer());
    FireTimer(a, ClickableHUD::kTimerTexture);
    EXPECT_EQ(TextureOf(mhA), kPlain);
    // The replacement is a local variable, so the global pointer must be put back before the test
    // returns.
    gpAPIResource = previous;
}

TEST_F(ClickableHUDTest, DeactivatingDuringATextureEffectRestoresItAndKillsTheTimer)
{
    GOGameObj* a = Clickable("A", kWindowA);
    // Shown beforehand, so that the hidden window checked below is a result of the deactivation.
    HUD(kWindowA).SetVisible(true);
    mTextures[mhA] = kPlain;
    ClickableHUD::SetTexture_MsgData glow{kGlow, 0.5f};
    Send(a, ClickableHUD::kMsgSetTexture, &glow);
    ClickableHUD* button = As<ClickableHUD>(a);
    ASSERT_TRUE(button->HasEffectTimer());
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    // The texture is back as soon as the message returns, without waiting for the timer or for a
    // delivery.
    EXPECT_EQ(TextureOf(mhA), kPlain);
    EXPECT_FALSE(button->HasEffectTimer());
    EXPECT_FALSE(HUD(kWindowA).IsVisible());
    const std::vector<Posted> unregister = PostedWith(ClickableHUDManager::kMsgUnregisterHUD);
    ASSERT_EQ(unregister.size(), 1u);
    ClickableHUDManager::RegisterHUDMsg message;
    std::memcpy(&message, unregister[0].payload.data(), sizeof(message));
    EXPECT_EQ(message.mhButton, a->GetHandle());
    // The message names only the button, which is enough for the manager to find the entry.
    EXPECT_EQ(message.mhWindow, HUD::kNoWindow);
    EXPECT_EQ(unregister[0].target, mManager->GetHandle());

    // Deactivated but kept visible.
    Send(a, ClickableHUD::kMsgActivate, nullptr);
    Send(a, ClickableHUD::kMsgDeactivateKeepVisible, nullptr);
    EXPECT_TRUE(HUD(kWindowA).IsVisible());
    EXPECT_FALSE(GLAPIGameObj::IsActive(a->GetHandle(), nullptr));
}

// Deactivated during a timed colour change, the button gets its saved colour
// back as the timer's end would give it, and keeps it as its colour when it
// is activated again.
TEST_F(ClickableHUDTest, DeactivatingDuringAColourEffectRestoresTheSavedColour)
{
    GOGameObj* a = Clickable("A", kWindowA);
    HUD window(kWindowA);
    window.SetColor(BXVector4(1.0f, 0.5f, 0.0f, 1.0f), false);
    ClickableHUD::SetColor_MsgData red{RGBA(255, 0, 0, 128), 1.0f};
    Send(a, ClickableHUD::kMsgSetColor, &red);
    ASSERT_TRUE(As<ClickableHUD>(a)->HasEffectTimer());
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    EXPECT_FALSE(As<ClickableHUD>(a)->HasEffectTimer());
    EXPECT_FLOAT_EQ(window.GetColor().x, 1.0f);
    // 0.5 * 255 truncates to 127.
    EXPECT_NEAR(window.GetColor().y, 127.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(window.GetColor().w, 1.0f);

    // Activated again, the next change ends on the same colour.
    Send(a, ClickableHUD::kMsgActivate, nullptr);
    // This change saves a colour that was already cut to 127 of 255. Ending on 127 again shows
    // that repeated effects do not darken the button step by step.
    Send(a, ClickableHUD::kMsgSetColor, &red);
    FireTimer(a, ClickableHUD::kTimerColour);
    EXPECT_NEAR(window.GetColor().y, 127.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(window.GetColor().w, 1.0f);
}

TEST_F(ClickableHUDTest, EachForcedInputActionPostsItsRecord)
{
    GOGameObj* a = Clickable("A", kWindowA);
    // Action id, the logic input it must force and the value. Inputs 10 and 11 appear twice, once
    // with 1 and once with -1, so they work as the two directions of an axis.
    struct Case {
        uint32_t action;
        uint32_t input;
        float value;
    } const cases[] = {
        {0x8D5355CE, 5, 1.0f},   {0xA6E07555, 10, 1.0f}, {0xE78EF611, 10, -1.0f}, {0x81168142, 11, 1.0f},
        {0x4B628370, 11, -1.0f}, {0x7155910E, 14, 1.0f}, {0xF027D04E, 15, 1.0f},  {0x0783CA1B, 17, 1.0f},
        {0xE143ABF0, 19, 1.0f},  {0xEF83688C, 20, 1.0f}, {0x340192F7, 21, 1.0f},  {0xAD08C34D, 22, 1.0f},
        {0xD921E961, 28, 1.0f},  {0x3292E2C9, 32, 1.0f}, {0x69D6665B, 57, 1.0f},  {0xAC62737C, 61, 1.0f},
        {0xCE1E44DA, 64, 1.0f},  {0x7C71AD05, 69, 1.0f}, {0xE69C6EB1, 70, 1.0f},  {0x63442027, 80, 1.0f},
    };
    for (const Case& c : cases) {
        // Emptied in each round, so the count of one below belongs to the current action alone.
        mPosted.clear();
        EXPECT_EQ(Act(a, c.action, {}), 1u) << std::hex << c.action;
        const std::vector<Posted> forced = PostedWith(InputManager::kMsgForceInput);
        ASSERT_EQ(forced.size(), 1u) << std::hex << c.action;
        // The size is checked before the bytes are copied into the struct, so a payload of another
        // length stops the test and is not read past its end.
        ASSERT_EQ(forced[0].payload.size(), sizeof(ForceInputData));
        ForceInputData data;
        std::memcpy(&data, forced[0].payload.data(), sizeof(data));
        EXPECT_EQ(data.muiLogicInput, c.input);
        EXPECT_EQ(data.muiPlayer, 0u);
        EXPECT_EQ(data.muiMap, 0u);
        EXPECT_EQ(data.muiFlags, 2u);
        EXPECT_FLOAT_EQ(data.mfValue, c.value);
        EXPECT_FLOAT_EQ(data.mfTime, 0.0f);
        EXPECT_EQ(data.mucSet, 1u);
        EXPECT_EQ(data.mucFrames, 1u);
    }
    mPosted.clear();
    // An unknown id is reported as not handled and posts nothing.
    EXPECT_EQ(Act(a, 0x12345678, {}), 0u);
    EXPECT_EQ(ForcedInputs(), 0u);
}

TEST_F(ClickableHUDTest, ForwardGoesToTheActivatingSenderOnly)
{
    GOGameObj* screen = Built("screen");
    std::vector<uint32_t> seen;
    // The list is captured by reference and is local, so the screen must not get such a message
    // after the test body ends.
    Logic(screen)->mOnMessage = [&seen](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == ClickableHUD::kMsgForwarded)
            seen.push_back(*static_cast<const uint32_t*>(data));
        return 1;
    };
    GOGameObj* a = Clickable("A", kWindowA);
    // The button was activated without a sender, so there is nobody to forward to and the action
    // counts as not handled.
    EXPECT_EQ(Act(a, ClickableHUD::kActionForwardToSender, {0xF00D}), 0u);
    Send(a, ClickableHUD::kMsgDeActivate, nullptr);
    // Messages sent from here on carry the screen as their sender. The activation for a sender
    // stores it as the target of later forwards, and the next deactivation drops it again.
    mhSender = screen->GetHandle();
    Send(a, ClickableHUD::kMsgActivateForSender, nullptr);
    EXPECT_EQ(Act(a, ClickableHUD::kActionForwardToSender, {0xF00D}), 1u);
    EXPECT_EQ(seen, std::vector<uint32_t>{0xF00D});
    Send(a, ClickableHUD::kMsgDeactivateKeepVisible, nullptr);
    EXPECT_EQ(Act(a, ClickableHUD::kActionForwardToSender, {0xF00D}), 0u);
}

// Adds a recording audio interface and an object that plays the audio manager. The manager's
// answer to whether a bus may play during a load is set by the test.
class ClickableHUDSoundTest : public ClickableHUDTest {
protected:
    // The audio callbacks are lambdas without captures and reach the running test through this
    // pointer, so it is set before they are installed.
    static ClickableHUDSoundTest*& Sound()
    {
        static ClickableHUDSoundTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        ClickableHUDTest::SetUp();
        Sound() = this;
        // Both interfaces are saved before they are replaced, as the replacements live inside this
        // fixture.
        mpPreviousAudio = gpAPIAudio2;
        mpPreviousResource = gpAPIResource;
        mAudio.FillNotInit();
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t key, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            Sound()->mTriggered.push_back({key, event});
            return kSound;
        };
        mAudio.GetDestinationBusForEvent = [](ResourceHandle) -> uint32_t { return kBus; };
        mAudio.PauseHandle = [](bool pause, AudioHandle handle, float, ADAPICurveInterpolation curve) {
            Sound()->mPaused.push_back({pause ? 1u : 0u, handle, static_cast<uint32_t>(curve)});
        };
        gpAPIAudio2 = &mAudio;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Knows a single audio event; another name or another resource type gives no resource.
            return type == CM_RESOURCE_AUDIO_EVENT && crc == kEventName ? kEvent : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
        GOGameObj* audio = Built("audio");
        Logic(audio)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == ClickableHUD::kMsgBusMayPlay) {
                // The question and its answer share one struct: the bus is read from it and the
                // permission is written back into it before the message returns.
                auto* ask = static_cast<ClickableHUD::BusMayPlay_MsgData*>(data);
                Sound()->mAskedBus.push_back(ask->muiBus);
                ask->mucAllowed = Sound()->mbMayPlay ? 1 : 0;
            }
            return 1;
        };
        // Set once the object exists and its message handler is in place, since this handle is
        // where the button sends its questions and its resume requests.
        AudioUtil::smhAudioManager = audio->GetHandle();
    }

    void TearDown() override
    {
        // The pointers go back before the base teardown, so nothing that runs there can call into
        // this fixture's recorders. The audio manager handle is reset by the base class.
        gpAPIAudio2 = mpPreviousAudio;
        gpAPIResource = mpPreviousResource;
        Sound() = nullptr;
        ClickableHUDTest::TearDown();
    }

    static constexpr uint32_t kEventName = 0x50D;
    static constexpr ResourceHandle kEvent = 0x3E;
    static constexpr AudioHandle kSound = 0x99;
    static constexpr uint32_t kBus = 7;

    APIAudio2 mAudio;
    APIAudio2* mpPreviousAudio = nullptr;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    std::vector<std::array<uint32_t, 2>> mTriggered;
    // Each record holds the pause flag as 1 or 0, the sound handle and the curve.
    std::vector<std::array<uint32_t, 3>> mPaused;
    std::vector<uint32_t> mAskedBus;
    bool mbMayPlay = false;
};

TEST_F(ClickableHUDSoundTest, SoundPlaysAndDuringALoadWaitsWhenItsBusIsRefused)
{
    GOGameObj* a = Clickable("A", kWindowA);
    EXPECT_EQ(Act(a, ClickableHUD::kActionPlaySound, {kEventName}), 1u);
    ASSERT_EQ(mTriggered.size(), 1u);
    EXPECT_EQ(mTriggered[0][0], 255u);
    EXPECT_EQ(mTriggered[0][1], kEvent);
    // Outside a load the button plays the sound without asking the audio manager.
    EXPECT_TRUE(mAskedBus.empty());

    // From here on a level counts as streaming, so each sound must first be cleared for its bus.
    // The returned index is needed to remove the flag again.
    const unsigned int loading = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_LEVELSTREAMING);
    mbMayPlay = true;
    Act(a, ClickableHUD::kActionPlaySound, {kEventName});
    EXPECT_EQ(mAskedBus, std::vector<uint32_t>{kBus});
    EXPECT_TRUE(mPaused.empty());

    mbMayPlay = false;
    Act(a, ClickableHUD::kActionPlaySound, {kEventName});
    ASSERT_EQ(mPaused.size(), 1u);
    EXPECT_EQ(mPaused[0], (std::array<uint32_t, 3>{1u, kSound, static_cast<uint32_t>(AD_CURVE_CONSTANT)}));
    // A refused sound is already triggered and then paused. Its handle goes to the audio manager
    // in a posted message, so that the sound can be resumed later.
    const std::vector<Posted> resume = PostedWith(ClickableHUD::kMsgResumeLater);
    ASSERT_EQ(resume.size(), 1u);
    EXPECT_EQ(resume[0].target, AudioUtil::smhAudioManager);
    ASSERT_EQ(resume[0].payload.size(), sizeof(AudioHandle));
    AudioHandle paused = 0;
    std::memcpy(&paused, resume[0].payload.data(), sizeof(paused));
    EXPECT_EQ(paused, kSound);

    // A missing event plays nothing.
    Act(a, ClickableHUD::kActionPlaySound, {0xBAD});
    // Three is the count from the plays above: one without a load, one allowed and one refused.
    // The missing event adds none.
    EXPECT_EQ(mTriggered.size(), 3u);
    GameStateManager::RemoveBusyFlag(loading);
}

TEST_F(ClickableHUDTest, InGameButtonFollowsCutscenesDeathAndThePowerState)
{
    ButtonSetup setup;
    setup.ownWindow = kWindowA;
    // With this rule a request to become visible is decided by the player's power state and not by
    // the value in the message.
    setup.rule = InGameClickButton::kRuleFollowPowerState;
    GOGameObj* button = Button("InGameClickButton", "game", setup);
    // Unlike a plain button with its own window, this one starts inactive and registers only after
    // the respawn message.
    EXPECT_FALSE(GLAPIGameObj::IsActive(button->GetHandle(), nullptr));
    EXPECT_NE(GLAPIGameObj::GetGroupMask(button->GetHandle(), nullptr) & InGameClickButton::kGroupMask, 0u);
    Deliver();
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 0u);

    Send(button, InGameClickButton::kMsgPostRespawn, nullptr);
    Deliver();
    EXPECT_TRUE(GLAPIGameObj::IsActive(button->GetHandle(), nullptr));
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 1u);
    EXPECT_TRUE(HUD(kWindowA).IsVisible());

    struct Case {
        uint8_t power;
        bool before;
        // The request asks for visible in each case. States 0 and 3 hide the button, 1, 2 and 4
        // show it, and 7 leaves it as it was, which takes two rows with different starting values
        // to prove.
        bool after;
    } const cases[] = {{3, true, false}, {0, true, false}, {1, false, true}, {2, false, true},
                       {4, false, true}, {7, true, true},  {7, false, false}};
    for (const Case& c : cases) {
        HUD(kWindowA).SetVisible(c.before);
        PlayerData::smPlayerInfo.muiPowerState = c.power;
        uint8_t visible = 1;
        Send(button, InGameClickButton::kMsgSetVisible, &visible);
        EXPECT_EQ(HUD(kWindowA).IsVisible(), c.after) << int(c.power);
    }

    Send(button, InGameClickButton::kMsgDeathTransition, nullptr);
    Deliver();
    // The death message takes effect on the button at once, while its entry leaves the table
    // through the posted message delivered above.
    EXPECT_FALSE(GLAPIGameObj::IsActive(button->GetHandle(), nullptr));
    EXPECT_FALSE(HUD(kWindowA).IsVisible());
    EXPECT_EQ(ClickableHUDManager::smuiRegisteredHUD, 0u);
}

TEST_F(ClickableHUDTest, InGameButtonWithoutTheRuleTakesTheValueAsItIs)
{
    ButtonSetup setup;
    setup.ownWindow = kWindowA;
    GOGameObj* button = Button("InGameClickButton", "game", setup);
    // Power state 3 would hide the button under the rule. It is set here to show that without the
    // rule the byte in the message decides alone, in both directions.
    PlayerData::smPlayerInfo.muiPowerState = 3;
    uint8_t visible = 1;
    Send(button, InGameClickButton::kMsgSetVisible, &visible);
    EXPECT_TRUE(HUD(kWindowA).IsVisible());
    visible = 0;
    Send(button, InGameClickButton::kMsgSetVisible, &visible);
    EXPECT_FALSE(HUD(kWindowA).IsVisible());
}

} // namespace

} // namespace ClickableHUDTest_cpp
