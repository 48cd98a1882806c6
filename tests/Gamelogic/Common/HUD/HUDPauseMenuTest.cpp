#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../Manager/SaveGame/SaveDataStatics.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDPauseMenu.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "support/DynamicTextureHooks.h"

namespace HUDPauseMenuTest_cpp {

using Menu = HUDPauseMenu;

constexpr float kFrame = 1.0f / 60.0f;
constexpr ResourceHandle kBackground = 0xB6000001u;
constexpr uint32_t kOnOpenedAction = 0xA0000011u;
constexpr uint32_t kOnContinueAction = 0xA0000012u;
constexpr uint32_t kTargetName = 0x7A26E701u;
// The texture manager played here lends from a pool of two.
constexpr uint32_t kPoolTextures[] = {7, 8};

// The pause menu with its two action lists aimed at a recorder, its links
// bound to recorders (host object, settings screen, three options), the
// texture manager as a pool of two, the screen grab and texture swaps of
// the graphics service recorded, the pad scripted per frame and the
// engine's frame time fixed. Messages the menu posts to itself wait until
// the test delivers them; one trace holds everything the menu tells others.
class HUDPauseMenuTest : public UtilityObjFixture, public DynamicTextureHooks {
protected:
    struct Post {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
        uint32_t frames;
    };

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetSaveDataStatics();
        DynamicTextureHooks::Install(this);
        mInput = *gpAPIInput;
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        mInput.IsInputDown = [](uint32_t input, uint32_t layers) {
            return Current()->mDown.count(input) != 0 && (layers & Menu::kMenuInputContext) != 0;
        };
        mInput.GetInput = [](uint32_t input, uint32_t) {
            return input == Menu::kInputMenuY ? Current()->mfStickY : 0.0f;
        };
        mEngine = *gpAPIEngine;
        mpSavedEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? kFrame : 0.0f; };
        mResource = *gpAPIResource;
        mpSavedResource = gpAPIResource;
        gpAPIResource = &mResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_TEXTURE && crc == Menu::kBackgroundTextureName ? kBackground : kNoResourceHandle;
        };
        mLogic = *gpAPILogic;
        mpSavedLogic = gpAPILogic;
        gpAPILogic = &mLogic;
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) { Current()->Record(to, id, data, length, 0); };
        mLogic.PostDelayedMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data, uint32_t length,
                                       uint32_t frames, MsgTimeDelayTypes_e, float,
                                       uint32_t) { Current()->Record(to, id, data, length, frames); };
        mLogic.GetSender = []() { return Current()->mhFrom; };

        mSender = Recorder("sender");
        mHost = Recorder("host");
        mSettings = Recorder("settings");
        mTarget = Recorder("target");
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kTargetName, mTarget->GetHandle());
        GOGameObj* textures = Recorder("textures");
        DynamicTextureManager::smhDynamicTextureManager = textures->GetHandle();
        Logic(textures)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            Current()->TextureManager(id, data);
            return 1;
        };
        SaveGameManager::smhSaveManager = Recorder("save")->GetHandle();
        LevelStreamingManager::smhLevelStreamingManager = Recorder("level")->GetHandle();
        HUDButtonHelper::smhMyHandle = Built("buttons")->GetHandle();
        CheatsManagerKVR300::smhMyID = Built("cheats")->GetHandle();
        for (uint32_t texture : kPoolTextures)
            mFree.insert(texture);
        MakeMenu();
        mTrace.clear();
    }

    void TearDown() override
    {
        mMenu = nullptr;
        gpAPIInput = mpSavedInput;
        gpAPIEngine = mpSavedEngine;
        gpAPIResource = mpSavedResource;
        gpAPILogic = mpSavedLogic;
        DynamicTextureHooks::Install(nullptr);
        DynamicTextureManager::smhDynamicTextureManager = kNoGameObjHandle;
        CheatsManagerKVR300::smhMyID = kNoGameObjHandle;
        HUDButtonHelper::smhMyHandle = kNoGameObjHandle;
        UtilityObjFixture::TearDown();
        ResetSaveDataStatics();
        Current() = nullptr;
    }

    static HUDPauseMenuTest*& Current()
    {
        static HUDPauseMenuTest* current = nullptr;
        return current;
    }

    // The graphics service's grab and texture swaps.
    bool GrabScreenshot(DynamicTextureHandle texture, GameObjHandle notify, bool hideHUD) override
    {
        EXPECT_TRUE(hideHUD);
        EXPECT_EQ(notify, mMenu->GetHandle());
        mTrace.push_back("grab " + std::to_string(texture));
        return true;
    }
    void ReplaceTexture(DynamicTextureHandle texture, ResourceHandle resource) override
    {
        EXPECT_EQ(resource, kBackground);
        mTrace.push_back("replace " + std::to_string(texture));
    }
    void RestoreTexture(DynamicTextureHandle texture, ResourceHandle resource) override
    {
        EXPECT_EQ(resource, kBackground);
        mTrace.push_back("restore " + std::to_string(texture));
    }

    void TextureManager(uint32_t id, void* data)
    {
        if (id == DynamicTextureManager::kMsgLend && data != nullptr && !mFree.empty()) {
            auto* request = static_cast<DynamicTextureManager::LendRequest*>(data);
            request->mhTexture = *mFree.begin();
            mFree.erase(mFree.begin());
            mTrace.push_back("lend " + std::to_string(request->mhTexture));
        } else if (id == DynamicTextureManager::kMsgRelease && data != nullptr) {
            const auto texture = *static_cast<const DynamicTextureHandle*>(data);
            mFree.insert(texture);
            mTrace.push_back("release " + std::to_string(texture));
        }
    }

    GOGameObj* Recorder(const char* name)
    {
        GOGameObj* object = Built(name);
        Logic(object)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            Current()->Heard(logic.mName, id, data);
            return 1;
        };
        return object;
    }

    void Heard(const std::string& name, uint32_t id, const void* data)
    {
        if (id == TriggerUtil::kMsgDoAction && data != nullptr) {
            const auto* context = static_cast<const ActionContext*>(data);
            if (context->mpAction != nullptr)
                mTrace.push_back(context->mpAction->muiTypeId == kOnOpenedAction ? "on-opened" : "on-continue");
            return;
        }
        if (name == "level") {
            mTrace.push_back("front end");
            return;
        }
        mTrace.push_back(name + " " + Hex(id));
        if (name == "host" && id == Menu::kMsgShowConfirmation && data != nullptr)
            std::memcpy(&mConfirmation, data, sizeof(mConfirmation));
    }

    void Record(GameObjHandle to, uint32_t id, const void* data, uint32_t length, uint32_t frames)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        Post post{to, id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{},
                  frames};
        if (to == CheatsManagerKVR300::smhMyID && !post.payload.empty()) {
            mTrace.push_back(post.payload[0] != 0 ? "cheats on" : "cheats off");
            return;
        }
        if (mMenu != nullptr && to == mMenu->GetHandle()) {
            mToSelf.push_back(post);
            return;
        }
        mTrace.push_back("post " + Hex(id));
    }

    static std::string Hex(uint32_t id)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", id);
        return text;
    }

    // The menu with one action in each list, aimed at the target: the
    // header, the two lists, their entries, then the two action records.
    // Offsets count from the field that holds them.
    void MakeMenu()
    {
        mArgs = {84, 0x7A26E001u, 1, (20u - 12u) | (1u << 16), (40u - 16u) | (1u << 16)};
        for (uint32_t link : {60u - 36u, 72u - 56u})
            for (uint32_t word : {20u, 0u, 1u, kTargetName, link})
                mArgs.push_back(word);
        for (uint32_t action : {kOnOpenedAction, kOnContinueAction})
            for (uint32_t word : {12u, action, 1u})
                mArgs.push_back(word);
        mMenu = Object("HUDPauseMenu");
        GLLogicInstance* instance = Instance(mMenu);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        Menu::Links links;
        links.mhHost = mHost->GetHandle();
        links.mhSettingsScreen = mSettings->GetHandle();
        M().SetLinks(links);
    }

    Menu& M() { return *As<Menu>(mMenu); }

    uint32_t ToMenu(uint32_t id, void* data = nullptr)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mMenu));
        const uint32_t answer = Send(mMenu, id, data);
        GLLogicMgrBC::PopLogicInstance();
        return answer;
    }

    // The sender opens the menu and the grab comes back; one frame enters Active.
    void Open()
    {
        GameObjHandle sender = mSender->GetHandle();
        ToMenu(Menu::kMsgActivate, &sender);
        ToMenu(Menu::kMsgScreenshotReady);
        Step();
    }

    // One frame with the inputs that went down, then the menu's own posts.
    void Step(std::set<uint32_t> down = {})
    {
        mDown = std::move(down);
        Frame(mMenu, kFrame);
        mDown.clear();
        std::vector<Post> posts;
        posts.swap(mToSelf);
        for (Post& post : posts) {
            mTrace.push_back("self " + Hex(post.id) + (post.frames != 0 ? " +" + std::to_string(post.frames) : ""));
            ToMenu(post.id, post.payload.empty() ? nullptr : post.payload.data());
        }
    }

    // Steps the stick once towards the option, then lets the repeat time run out.
    void Highlight(uint32_t option)
    {
        if (M().GetSelected() != option) {
            mfStickY = option == Menu::OPTION_SETTINGS ? 0.5f : -0.5f;
            Step();
            mfStickY = 0.0f;
        }
        ASSERT_EQ(M().GetSelected(), option);
        for (float waited = 0.0f; waited <= Menu::kRepeatDelay; waited += kFrame)
            Step();
    }

    void Answer(uint32_t answer) { ToMenu(Menu::kMsgQuitAnswer, &answer); }

    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& entry : mTrace)
            count += entry == line ? 1 : 0;
        return count;
    }

    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    APIEngine mEngine;
    APIEngine* mpSavedEngine = nullptr;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    APILogic mLogic;
    APILogic* mpSavedLogic = nullptr;
    std::set<uint32_t> mDown;
    // Who the message being delivered comes from.
    GameObjHandle mhFrom = kNoGameObjHandle;
    float mfStickY = 0.0f;
    std::set<uint32_t> mFree;
    std::vector<uint32_t> mArgs;
    std::vector<std::string> mTrace;
    std::vector<Post> mToSelf;
    Menu::Confirmation mConfirmation{};
    GOGameObj* mSender = nullptr;
    GOGameObj* mHost = nullptr;
    GOGameObj* mSettings = nullptr;
    GOGameObj* mTarget = nullptr;
    GOGameObj* mMenu = nullptr;
};

TEST_F(HUDPauseMenuTest, OpeningGrabsTheScreenAndTurnsActiveOnceItIsIn)
{
    GameObjHandle sender = mSender->GetHandle();
    ToMenu(Menu::kMsgActivate, &sender);
    EXPECT_EQ(M().GetSender(), sender);
    EXPECT_EQ(M().GetTexture(), 7);
    EXPECT_EQ(CurrentState(mMenu), Menu::kNoState);
    ToMenu(Menu::kMsgScreenshotReady);
    Step();
    EXPECT_EQ(CurrentState(mMenu), Menu::STATE_ACTIVE);
    EXPECT_TRUE(M().IsInputEnabled());
    EXPECT_EQ(M().GetSelected(), Menu::OPTION_CONTINUE);
    const std::vector<std::string> expected = {
        "lend 7", "grab 7", "replace 7", "sender " + Hex(Menu::kMsgOpened), "on-opened", "cheats on",
    };
    EXPECT_EQ(mTrace, expected);
}

// The stick moves only past 0.3, at most once every 0.2 s while held, and
// wraps both ways.
TEST_F(HUDPauseMenuTest, StickStepsPastTheThresholdEveryFifthOfASecondWithWrap)
{
    Open();
    mfStickY = 0.30f;
    for (int frame = 0; frame < 30; ++frame)
        Step();
    EXPECT_EQ(M().GetSelected(), Menu::OPTION_CONTINUE);

    mfStickY = 0.31f;
    std::vector<uint32_t> seen;
    for (int frame = 0; frame < 40; ++frame) {
        const uint32_t before = M().GetSelected();
        Step();
        if (M().GetSelected() != before)
            seen.push_back(M().GetSelected());
    }
    // 40 frames are two thirds of a second: a step at once, then one every 12 frames.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0, 1}));

    mfStickY = -0.31f;
    for (int frame = 0; frame < 12; ++frame)
        Step();
    const uint32_t from = M().GetSelected();
    seen.clear();
    for (int frame = 0; frame < 13; ++frame) {
        const uint32_t before = M().GetSelected();
        Step();
        if (M().GetSelected() != before)
            seen.push_back(M().GetSelected());
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (from + 2) % 3);
    // From Continue a negative step lands on Quit.
    while (M().GetSelected() != Menu::OPTION_CONTINUE)
        Step();
    for (int frame = 0; frame < 12; ++frame) {
        Step();
        if (M().GetSelected() != Menu::OPTION_CONTINUE)
            break;
    }
    EXPECT_EQ(M().GetSelected(), Menu::OPTION_QUIT);
}

// Continue by select, start or cancel: the on-continue actions and the menu
// leaves Active; the close report then reaches the sender.
TEST_F(HUDPauseMenuTest, ContinueByEachInputLeavesActiveAndTheCloseReachesTheSender)
{
    for (uint32_t input : {Menu::kInputMenuSelect, Menu::kInputMenuStart, Menu::kInputMenuCancel}) {
        SCOPED_TRACE(input);
        Open();
        mTrace.clear();
        Step({input});
        Step();
        EXPECT_EQ(CurrentState(mMenu), Menu::kNoState);
        ToMenu(Menu::kMsgExitMenu);
        const std::vector<std::string> expected = {"on-continue", "cheats off", "sender " + Hex(Menu::kMsgExitMenu)};
        EXPECT_EQ(mTrace, expected);
    }
}

// Settings hands the screen over with the menu's handle and comes back
// Active, on Settings, when the settings screen reports its close, either
// with its closing report or, as the settings screens hand back, with
// ACTIVATE: the return neither grabs the screen again nor tells the sender
// or the level data of a new opening.
TEST_F(HUDPauseMenuTest, SettingsHandOffAndReturn)
{
    for (uint32_t back : {Menu::kMsgSettingsClosed, Menu::kMsgActivate}) {
        SCOPED_TRACE(Hex(back));
        Open();
        Highlight(Menu::OPTION_SETTINGS);
        mTrace.clear();
        Step({Menu::kInputMenuSelect});
        Step();
        EXPECT_EQ(CurrentState(mMenu), Menu::kNoState);
        EXPECT_EQ(mTrace, (std::vector<std::string>{"settings " + Hex(Menu::kMsgActivate), "cheats off"}));
        const int32_t texture = M().GetTexture();
        mTrace.clear();
        mhFrom = mSettings->GetHandle();
        ToMenu(back);
        mhFrom = kNoGameObjHandle;
        Step();
        EXPECT_EQ(CurrentState(mMenu), Menu::STATE_ACTIVE);
        EXPECT_EQ(M().GetSelected(), Menu::OPTION_SETTINGS);
        EXPECT_EQ(M().GetTexture(), texture);
        EXPECT_EQ(mTrace, (std::vector<std::string>{"cheats on"}));
        Step({Menu::kInputMenuCancel});
        ToMenu(Menu::kMsgExitMenu);
        Step();
    }
}

// Quit asks the host for confirmation with the menu's handle and a yes/no
// question; answer 1 keeps the menu open on Quit with input enabled again.
TEST_F(HUDPauseMenuTest, AnswerOneKeepsTheMenuOpenWithInputEnabled)
{
    Open();
    Highlight(Menu::OPTION_QUIT);
    Step({Menu::kInputMenuSelect});
    EXPECT_FALSE(M().IsInputEnabled());
    ASSERT_FALSE(mTrace.empty());
    EXPECT_EQ(mTrace.back(), "host " + Hex(Menu::kMsgShowConfirmation));
    EXPECT_EQ(mConfirmation.mhRequester, mMenu->GetHandle());
    EXPECT_EQ(mConfirmation.mbDefault, 0);
    EXPECT_EQ(mConfirmation.mbYesNo, 1);
    // Input stays off: a further select asks nothing.
    Step({Menu::kInputMenuSelect});
    EXPECT_EQ(Count("host " + Hex(Menu::kMsgShowConfirmation)), 1u);
    Answer(1);
    EXPECT_TRUE(M().IsInputEnabled());
    EXPECT_EQ(CurrentState(mMenu), Menu::STATE_ACTIVE);
    EXPECT_EQ(M().GetSelected(), Menu::OPTION_QUIT);
    EXPECT_TRUE(mToSelf.empty());
}

// Quit confirmed: commit, a save when saving is on (none when it is off or
// disabled by a cheat), Closing ten frames later, and once no save runs a
// single close report and a single front-end return.
TEST_F(HUDPauseMenuTest, QuitCommitsSavesWhenAllowedAndReturnsToTheFrontEndOnce)
{
    struct Case {
        bool autoSave;
        bool cheat;
        size_t saves;
    };
    for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.autoSave << c.cheat);
        ResetSaveDataStatics();
        SaveGameManager::smhSaveManager = Recorder("save")->GetHandle();
        SaveGameManager::smbAutoSave = c.autoSave;
        SaveGameManager::smbSaveDisabledByCheat = c.cheat;
        GameManager::smbCameraXAxisInverted = true;
        Open();
        Highlight(Menu::OPTION_QUIT);
        Step({Menu::kInputMenuSelect});
        mTrace.clear();
        const unsigned int saving = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_SAVEGAME);
        Answer(0);
        EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[0].mData.mGameSaveData.mbCameraXAxisInverted, 1);
        EXPECT_EQ(Count("save " + Hex(SaveGameManager::kMsgSave)), c.saves);
        ASSERT_EQ(mToSelf.size(), 1u);
        EXPECT_EQ(mToSelf[0].id, Menu::kMsgStartClosing);
        EXPECT_EQ(mToSelf[0].frames, Menu::kClosingDelayFrames);
        Step();
        Step();
        EXPECT_EQ(CurrentState(mMenu), Menu::STATE_CLOSING);
        // While the save runs nothing closes.
        for (int frame = 0; frame < 5; ++frame)
            Step();
        EXPECT_EQ(Count("front end"), 0u);
        GameStateManager::RemoveBusyFlag(saving);
        for (int frame = 0; frame < 10; ++frame)
            Step();
        EXPECT_EQ(Count("front end"), 1u);
        EXPECT_EQ(Count("sender " + Hex(Menu::kMsgExitMenu)), 1u);
        EXPECT_EQ(Count("self " + Hex(Menu::kMsgSaveFinished)), 1u);
        EXPECT_EQ(CurrentState(mMenu), Menu::kNoState);
    }
}

// Each opening borrows one texture and gives back the one it held: with a
// pool of two, five open/close rounds by the Continue path never run dry.
TEST_F(HUDPauseMenuTest, ReopeningGivesTheHeldTextureBackFirst)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Open();
        ASSERT_NE(M().GetTexture(), Menu::kNoTexture);
        EXPECT_EQ(CurrentState(mMenu), Menu::STATE_ACTIVE);
        Step({Menu::kInputMenuCancel});
        ToMenu(Menu::kMsgExitMenu);
        Step();
    }
    EXPECT_EQ(Count("restore 7"), 4u);
    EXPECT_EQ(Count("release 7"), 4u);
    EXPECT_EQ(mFree.size(), 1u);
}

// The level-data close gives the background back, releases the texture and
// posts the close to the sender; destruction releases a held texture too.
TEST_F(HUDPauseMenuTest, CloseActionAndDestructionReleaseTheTexture)
{
    Open();
    mTrace.clear();
    const uint32_t action[] = {12, Menu::kActionClose, 1};
    ActionContext context(mSender->GetHandle(), 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action);
    ToMenu(TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"restore 7", "release 7", "post " + Hex(Menu::kMsgExitMenu)}));
    EXPECT_EQ(M().GetTexture(), Menu::kNoTexture);

    Open();
    mTrace.clear();
    Instance(mMenu)->Terminate();
    EXPECT_EQ(Count("restore 7"), 1u);
    EXPECT_EQ(Count("release 7"), 1u);
    EXPECT_EQ(mFree.size(), 2u);
}

} // namespace HUDPauseMenuTest_cpp
