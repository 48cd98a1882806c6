// Fixture of the currency, photo challenge, photo subject and photo manager
// tests: managers built from argument words, named recorder objects that log
// what they get (the reward display, the unlockables manager, challenge
// objects), a HUD family that answers a text's hash with itself, a
// formatter that writes "<text>:<value>" (" x<count>" after it when there is
// one), save slot 0 as the current slot, and every static the managers and
// the tests touch saved and put back.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"

class RewardManagersFixture : public UtilityObjFixture {
protected:
    // One message a recorder got: its words as far as the test asked, and
    // for a reward line its text.
    struct Got {
        std::string to;
        uint32_t id;
        std::vector<uint32_t> words;
        std::string text;
    };

    // A text the formatter makes longer than the given number of characters.
    struct LongText {
        StringHandle text;
        uint32_t length;
    };

    static RewardManagersFixture*& Current()
    {
        static RewardManagersFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedSlot = SaveGameManager::smuiCurrentSaveSlot;
        mSavedSlotData = std::make_unique<AllGameSaveData>(SaveGameManager::smSaveGameData.mSlots[0].mData);
        mSavedLevel = GameManager::smuiCurrentLevel;
        for (uint32_t type = 0; type < UnlockablesManager::kTypeCount; ++type)
            mSavedUnlocked[type] = UnlockablesManager::mUnlockedItems[type];
        SaveGameManager::smuiCurrentSaveSlot = 0;
        SaveGameManager::smSaveGameData.mSlots[0].mData = AllGameSaveData{};
        PlayerData::smPlayerInfo = PlayerDataInfo{};
        ResetStatics();

        mpPreviousHUD = gpAPIHUD;
        mHUD.FillNotInit();
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        gpAPIHUD = &mHUD;
        mpPreviousString = gpAPIString;
        mString.FillNotInit();
        mString.GenerateCRC = [](const char* text) { return BUCRCGenerate(text); };
        mString.FormatWString = &Format;
        gpAPIString = &mString;
    }

    void TearDown() override
    {
        for (GOGameObj* object : mManagers)
            Instance(object)->Terminate();
        mManagers.clear();
        gpAPIHUD = mpPreviousHUD;
        gpAPIString = mpPreviousString;
        UtilityObjFixture::TearDown();
        ResetStatics();
        PlayerData::smPlayerInfo = mSavedPlayer;
        SaveGameManager::smuiCurrentSaveSlot = mSavedSlot;
        SaveGameManager::smSaveGameData.mSlots[0].mData = *mSavedSlotData;
        GameManager::smuiCurrentLevel = mSavedLevel;
        for (uint32_t type = 0; type < UnlockablesManager::kTypeCount; ++type)
            UnlockablesManager::mUnlockedItems[type] = mSavedUnlocked[type];
        Current() = nullptr;
    }

    virtual void ResetStatics()
    {
        CurrencyManager::smhMyHandle = kNoGameObjHandle;
        CurrencyManager::smbCombatOver = false;
        SaveDataManager::smhPhotoManager = kNoGameObjHandle;
        Managers::smManagers[Managers::MANAGER_CURRENCY] = kNoGameObjHandle;
    }

    static uint32_t Format(char16_t* out, uint32_t capacity, StringHandle text, ...)
    {
        va_list args;
        va_start(args, text);
        const uint32_t value = va_arg(args, uint32_t);
        const uint32_t count = va_arg(args, uint32_t);
        va_end(args);
        std::string line = std::to_string(text) + ":" + std::to_string(value);
        if (count != 0)
            line += " x" + std::to_string(count);
        for (const LongText& entry : Current()->mLongTexts)
            if (entry.text == text)
                line = std::string(entry.length, 'x');
        if (line.size() + 1 > capacity)
            return 0;
        for (size_t i = 0; i < line.size(); ++i)
            out[i] = static_cast<char16_t>(line[i]);
        out[line.size()] = 0;
        return static_cast<uint32_t>(line.size() + 1);
    }

    // A constructed, initialised manager from its argument words (the
    // header is added), its first states entered.
    GOGameObj* Manager(const char* className, std::vector<uint32_t> fields = {}, bool postInit = true)
    {
        std::vector<uint32_t> words = {0, 0xA465, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        if (postInit)
            Instance(object)->PostInit();
        Instance(object)->HandleStateTransition();
        mManagers.push_back(object);
        return object;
    }

    // A named object of the type that logs every message it gets, with the
    // payload's first words when the test gave their number for the id.
    GameObjHandle Recorder(uint32_t nameCrc, const std::string& name, GameObjectTypes_e type = GAMEOBJ_BASE)
    {
        GOGameObj* object = new GOGameObj(nameCrc, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        mGameObjMgr->SetObjectHandle(type, nameCrc, object->GetHandle());
        instance->Constructor();
        Logic(object)->mName = name;
        Logic(object)->mOnMessage = [name](TestLogic&, uint32_t id, void* data) -> uint32_t {
            Current()->Record(name, id, data);
            return 1;
        };
        return object->GetHandle();
    }

    void Record(const std::string& name, uint32_t id, const void* data)
    {
        Got got{name, id, {}, {}};
        if (data != nullptr && (id == CurrencyManager::kMsgAddXP || id == CurrencyManager::kMsgAddTP)) {
            const auto* line = static_cast<const CurrencyManager::AddXP_MsgData*>(data);
            got.words = {line->muiValue, line->muiLength};
            for (uint32_t i = 0; i < line->muiLength; ++i)
                got.text += static_cast<char>(line->mpText[i]);
        } else if (data != nullptr && mWordCounts.count(id) != 0) {
            got.words.resize(mWordCounts[id]);
            std::memcpy(got.words.data(), data, got.words.size() * sizeof(uint32_t));
        }
        mGot.push_back(got);
    }

    std::vector<Got> GotBy(const std::string& name) const
    {
        std::vector<Got> got;
        for (const Got& message : mGot)
            if (message.to == name)
                got.push_back(message);
        return got;
    }

    // Delivers the posted messages, and those they post in turn.
    void FlushAll()
    {
        for (int round = 0; round < kFlushRounds; ++round)
            for (EngineStates_e phase :
                 {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
                mLogicMgr->ProcessPostedMessages(phase);
    }

    static constexpr int kFlushRounds = 3;

    PlayerDataInfo mSavedPlayer;
    uint32_t mSavedSlot = 0;
    std::unique_ptr<AllGameSaveData> mSavedSlotData;
    uint32_t mSavedLevel = 0;
    UnlockablesManager::ItemSet mSavedUnlocked[UnlockablesManager::kTypeCount];
    APIHUD mHUD{};
    APIHUD* mpPreviousHUD = nullptr;
    APIString mString{};
    APIString* mpPreviousString = nullptr;

    std::vector<LongText> mLongTexts;
    std::map<uint32_t, size_t> mWordCounts;
    std::vector<Got> mGot;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::vector<GOGameObj*> mManagers;
};
