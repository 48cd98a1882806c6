// The world of the photo screen tests: the HUD manager's table, a real HUD
// with the screens' windows named, the dynamic-texture calls, inputs and
// texture look-ups of the test, a hero that counts the closing notices, and
// the posted messages recorded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "../../Common/HUD/HUDWorld.h"
#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "support/DynamicTextureHooks.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Replaces the input, resource and logic calls with test versions and records what the screen does
// through them. The replacements are lambdas without captures, so they reach the running fixture
// through sWorld. A derived test fills mArgs, calls Build once and then sends messages or runs
// frames.
class PhotoScreenWorld : public UtilityObjFixture, public DynamicTextureHooks {
protected:
    struct Post {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // The base SetUp comes first, since the API tables copied below must be the ones it leaves in
    // place. sWorld is set before any hook that reads it is installed.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        sWorld = this;
        HUDManager::ResetStatics();
        SaveGameManager::smbAutoSave = true;
        SaveGameManager::smbSaveDisabledByCheat = false;
        mHud = std::make_unique<HUDWorld>();
        DynamicTextureHooks::Install(this);
        mpSavedInput = gpAPIInput;
        // The whole table is copied and one entry changed, so the other calls keep working as
        // before. The same is done for the resource and logic tables.
        mInput = *gpAPIInput;
        mInput.GetInput = [](uint32_t input, uint32_t) {
            const auto found = sWorld->mInputs.find(input);
            // An input the test has not set reads as a released stick, 0.0.
            return found != sWorld->mInputs.end() ? found->second : 0.0f;
        };
        gpAPIInput = &mInput;
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        // Textures are their own name.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            // Look-ups of any type other than texture fail, so a request with the wrong type shows
            // up in the recorded handles.
            return type == CM_RESOURCE_TEXTURE ? ResourceHandle{crc} : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
        mpSavedLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The payload is copied byte by byte because the sender's data may be gone when the
            // test looks at the post.
            sWorld->mPosts.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        gpAPILogic = &mLogic;
        GOGameObj* hero = Built("Hero");
        // Answers 1 to every message but counts only the closing notice, so other traffic to the
        // hero does not disturb miClosedNotices.
        Logic(hero)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            if (id == PhotoScreenMsg::kClosed)
                ++sWorld->miClosedNotices;
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
        PlayerData::smPlayerInfo.mhCameraHolder = Built("Rig")->GetHandle();
    }

    // The global tables are restored before the base teardown runs. The HUD and sWorld go last, so
    // a message that still reaches the hero during that teardown finds a valid fixture.
    void TearDown() override
    {
        mScreen = nullptr;
        gpAPIInput = mpSavedInput;
        gpAPIResource = mpSavedResource;
        gpAPILogic = mpSavedLogic;
        DynamicTextureHooks::Install(nullptr);
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        HUDManager::ResetStatics();
        // SetUp turns this flag on; it is left off here so that later tests do not inherit it.
        SaveGameManager::smbAutoSave = false;
        SaveGameManager::smbSaveDisabledByCheat = false;
        UtilityObjFixture::TearDown();
        mHud.reset();
        sWorld = nullptr;
    }

    // Replacing and restoring only record their pair, in call order, so tests can compare whole
    // lists.
    void ReplaceTexture(DynamicTextureHandle texture, ResourceHandle resource) override { mReplaced.emplace_back(texture, resource); }
    void RestoreTexture(DynamicTextureHandle texture, ResourceHandle resource) override { mRestored.emplace_back(texture, resource); }

    // A window of the HUD package, findable by name.
    HUD Window(uint32_t name)
    {
        HUD hud;
        hud.InitFromHandle(mHud->Named(name));
        return hud;
    }

    // The screen of the class built on the argument words.
    GOGameObj* Build(const char* className)
    {
        // mScreen is set before the constructor runs, so hooks and helpers can already refer to
        // the screen during construction.
        mScreen = Object(className);
        GLLogicInstance* instance = Instance(mScreen);
        // The words are read as an argument block, so mArgs must be complete, with its total size
        // in word 0, before Build is called.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        // The instance is the current one on the manager's stack through Constructor, Init and
        // PostInit, and the pop must match this push.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        return mScreen;
    }

    void RunFrame() { Frame(mScreen, 1.0f / 30.0f); }

    // Reads the state of index 0, so it is meaningful only after Build.
    uint32_t ActiveState() const { return Instance(mScreen)->GetLogic()->GetCurrentState(0); }

    // There is one pointer for the whole class, so only one such fixture can be active at a time.
    static inline PhotoScreenWorld* sWorld = nullptr;
    std::unique_ptr<HUDWorld> mHud;
    APIInput mInput{};
    APIInput* mpSavedInput = nullptr;
    APIResource mResource{};
    APIResource* mpSavedResource = nullptr;
    APILogic mLogic{};
    APILogic* mpSavedLogic = nullptr;
    // Stick and button values by input id; tests write them before RunFrame.
    std::map<uint32_t, float> mInputs;
    std::vector<Post> mPosts;
    std::vector<std::pair<uint32_t, uint32_t>> mReplaced;
    std::vector<std::pair<uint32_t, uint32_t>> mRestored;
    // Kept as a member so that the words stay alive for the whole test and not just during Build.
    std::vector<uint32_t> mArgs;
    GOGameObj* mScreen = nullptr;
    int miClosedNotices = 0;
};
