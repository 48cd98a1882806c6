// Fixture of the package and section controller tests: objects of the game
// classes built from argument records, named recording objects, and a
// message log. Sent messages go through at once; posted and delayed ones
// wait in a queue that Frame() delivers (posts of the frame at its flush,
// delayed ones after their frames). Every message to a named object is
// logged as "Send name id" or "Post name id" (id in hex).
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// An argument record built word by word: fields at byte offsets, arrays and
// their elements appended behind the fields.
class ArgsRecord {
public:
    static constexpr uint32_t kActionStride = 20;
    static constexpr uint32_t kActionListType = 0xAC7;

    ArgsRecord(uint32_t typeId, uint32_t fieldBytes) : mWords(fieldBytes / 4, 0)
    {
        mWords[1] = typeId;
        mWords[2] = 1;
        Seal();
    }

    ArgsRecord& U32(uint32_t offset, uint32_t value)
    {
        mWords[offset / 4] = value;
        return *this;
    }

    // An array of sub-records, each given whole (its header included).
    ArgsRecord& Array(uint32_t offset, const std::vector<std::vector<uint32_t>>& elements)
    {
        const uint32_t at = static_cast<uint32_t>(mWords.size());
        for (const std::vector<uint32_t>& element : elements)
            mWords.insert(mWords.end(), element.begin(), element.end());
        Link(offset, at, static_cast<uint16_t>(elements.size()));
        return Seal();
    }

    // An action list of {target name, action type}.
    ArgsRecord& Actions(uint32_t offset, const std::vector<std::pair<uint32_t, uint32_t>>& actions)
    {
        const uint32_t at = static_cast<uint32_t>(mWords.size());
        for (const auto& action : actions)
            mWords.insert(mWords.end(), {kActionStride, kActionListType, 1, action.first, 0});
        for (size_t i = 0; i < actions.size(); ++i) {
            const uint32_t link = at + static_cast<uint32_t>(i) * (kActionStride / 4) + 4;
            mWords[link] = (static_cast<uint32_t>(mWords.size()) - link) * 4;
            mWords.insert(mWords.end(), {12, actions[i].second, 1});
        }
        Link(offset, at, static_cast<uint16_t>(actions.size()));
        return Seal();
    }

    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(mWords.data()); }

private:
    void Link(uint32_t offset, uint32_t at, uint16_t count)
    {
        mWords[offset / 4] = ((at - offset / 4) * 4) | (static_cast<uint32_t>(count) << 16);
    }

    ArgsRecord& Seal()
    {
        mWords[0] = static_cast<uint32_t>(mWords.size() * 4);
        return *this;
    }

    std::vector<uint32_t> mWords;
};

class StreamingObjFixture : public UtilityObjFixture {
protected:
    struct Delivery {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
        uint32_t due;
    };

    static StreamingObjFixture*& Current()
    {
        static StreamingObjFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mpPreviousLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            Current()->LogMessage("Send", target, id);
            return Current()->mpPreviousLogic->SendMessage(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) { Current()->Queue(target, id, data, length, 0); };
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data, uint32_t length,
                                       uint32_t frames, MsgTimeDelayTypes_e, float,
                                       uint32_t) { Current()->Queue(target, id, data, length, frames); };
        gpAPILogic = &mLogic;
        // Objects may name a package: an empty package table answers for it.
        mpPreviousPackages = gpPackageMgrPtr;
        mPackages = std::make_unique<PKPackageMgr>();
        gpPackageMgrPtr = mPackages.get();
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedCombatAnimSet = PlayerData::smuiCombatAnimSet;
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smuiCombatAnimSet = mSavedCombatAnimSet;
        mQueue.clear();
        // The logic family goes with the test's logic manager: restored
        // before the manager is destroyed, never pointing at it afterwards.
        gpAPILogic = mpPreviousLogic;
        UtilityObjFixture::TearDown();
        gpPackageMgrPtr = mpPreviousPackages;
        mPackages.reset();
        Current() = nullptr;
    }

    // A constructed, initialised object of the game class with the record
    // and the name.
    GOGameObj* Make(const char* className, const ArgsRecord& record, uint32_t nameCrc, const std::string& name)
    {
        GOGameObj* object = Object(className);
        Name(object, nameCrc, name);
        gpParamBlockMgrPtr->Create(record.Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    // A recording object with the name.
    GOGameObj* Recorder(const std::string& name, uint32_t nameCrc)
    {
        GOGameObj* object = Built(name.c_str());
        Instance(object)->AddFlags(GLLogicInstance::kFlagInitialised);
        Name(object, nameCrc, name);
        return object;
    }

    void Name(GOGameObj* object, uint32_t nameCrc, const std::string& name)
    {
        object->nameCrc = nameCrc;
        mGameObjMgr->SetObjectHandle(object->type, nameCrc, object->GetHandle());
        mNames[object->GetHandle()] = name;
    }

    void LogMessage(const char* how, GameObjHandle target, uint32_t id)
    {
        auto it = mNames.find(target);
        if (it == mNames.end())
            return;
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", id);
        mLog.push_back(std::string(how) + " " + it->second + " " + text);
    }

    void Queue(GameObjHandle target, uint32_t id, const void* data, uint32_t length, uint32_t frames)
    {
        LogMessage("Post", target, id);
        const auto* bytes = static_cast<const uint8_t*>(data);
        mQueue.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length), muiFrame + frames});
    }

    // Delivers what is due, including what the deliveries post.
    void Flush()
    {
        for (bool delivered = true; delivered;) {
            delivered = false;
            for (size_t i = 0; i < mQueue.size(); ++i) {
                if (mQueue[i].due > muiFrame)
                    continue;
                Delivery delivery = mQueue[i];
                mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(i));
                mpPreviousLogic->SendMessage(delivery.target, nullptr, delivery.id,
                                             delivery.payload.empty() ? nullptr : delivery.payload.data());
                delivered = true;
                break;
            }
        }
    }

    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& entry : mLog)
            count += entry == line;
        return count;
    }

    static std::string Hex(uint32_t id)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", id);
        return text;
    }

    APILogic mLogic{};
    APILogic* mpPreviousLogic = nullptr;
    std::unique_ptr<PKPackageMgr> mPackages;
    PKPackageMgr* mpPreviousPackages = nullptr;
    std::vector<Delivery> mQueue;
    std::map<GameObjHandle, std::string> mNames;
    std::vector<std::string> mLog;
    uint32_t muiFrame = 0;
    PlayerDataInfo mSavedPlayer;
    uint32_t mSavedCombatAnimSet = 0;
};
