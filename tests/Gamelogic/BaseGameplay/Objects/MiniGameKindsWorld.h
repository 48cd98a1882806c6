// A world for the mini-game kinds: the front-end world's HUD, recorders and
// frame stepping, with the kinds' parameter blocks served by name and index,
// argument records with action lists aimed at recorders, MENUBACK read in
// any input mask and the 2D window parameters recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../FrontScreen/FrontEndWorld.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"

// An argument record or parameter block built word by word: fixed fields
// first, lists and their elements appended behind them.
class MiniGameRecord {
public:
    static constexpr uint32_t kType = 0x6A3E7000u;
    static constexpr uint32_t kActionType = 0x6A3E7001u;
    static constexpr uint32_t kElementType = 0x6A3E7002u;

    // A record whose fixed part ends at byte end.
    explicit MiniGameRecord(uint32_t end) : mWords(end / 4, 0)
    {
        mWords[1] = kType;
        mWords[2] = 1;
    }
    MiniGameRecord& Word(uint32_t offset, uint32_t value)
    {
        mWords[offset / 4] = value;
        return *this;
    }
    MiniGameRecord& Float(uint32_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return Word(offset, bits);
    }
    // An action list with one action aimed at the object named target.
    MiniGameRecord& Actions(uint32_t offset, uint32_t target)
    {
        Tail(offset, 1);
        // Element {header, target, link to the action record right behind it}.
        const uint32_t element[] = {20, kElementType, 1, target, 4};
        mWords.insert(mWords.end(), std::begin(element), std::end(element));
        const uint32_t action[] = {12, kActionType, 1};
        mWords.insert(mWords.end(), std::begin(action), std::end(action));
        return *this;
    }
    // A list of 4-byte values.
    MiniGameRecord& Array(uint32_t offset, const std::vector<uint32_t>& values)
    {
        Tail(offset, static_cast<uint32_t>(values.size()));
        mWords.insert(mWords.end(), values.begin(), values.end());
        return *this;
    }
    // A list of elements holding two words each after their header.
    MiniGameRecord& Pairs(uint32_t offset, const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        Tail(offset, static_cast<uint32_t>(pairs.size()));
        for (const auto& [first, second] : pairs) {
            const uint32_t element[] = {20, kElementType, 1, first, second};
            mWords.insert(mWords.end(), std::begin(element), std::end(element));
        }
        return *this;
    }
    std::vector<uint32_t> Done() const
    {
        std::vector<uint32_t> words = mWords;
        words[0] = static_cast<uint32_t>(words.size() * 4);
        return words;
    }

private:
    // Points the list field at offset to the end of the record.
    void Tail(uint32_t offset, uint32_t count)
    {
        const uint32_t at = static_cast<uint32_t>(mWords.size() * 4);
        mWords[offset / 4] = (at - offset) | (count << 16);
    }

    std::vector<uint32_t> mWords;
};

class MiniGameKindsWorld : public FrontEndWorld {
protected:
    static constexpr ResourceHandle kFirstBlockResource = 0x7B000000u;
    // Names of the recorders the action lists aim at.
    static constexpr uint32_t kActionTargetBase = 0xAC700000u;
    static constexpr float kStep = 1.0f / 16.0f;

    static MiniGameKindsWorld& K() { return static_cast<MiniGameKindsWorld&>(W()); }

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        smFind = mResource.FindResourceFromCRC;
        smGetBlock = mResource.GetParamBlock;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK) {
                const auto& names = K().mBlockNames;
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == crc)
                        return kFirstBlockResource + static_cast<ResourceHandle>(i);
            }
            return smFind(type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            const size_t which = resource - kFirstBlockResource;
            if (resource >= kFirstBlockResource && which < K().mBlockNames.size()) {
                const auto found = K().mBlocks.find({K().mBlockNames[which], index});
                return found != K().mBlocks.end() ? found->second.get() : nullptr;
            }
            return smGetBlock(resource, index);
        };
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t) { return K().mInput.down.count(index) != 0; };
        APIHUD& hud = mHudWorld->API();
        hud.WndGetParam = [](HUDWndHandle window, HUDWndParam*, HUD2dWndParam* picture, HUD3dWndParam*,
                             HUDTextWndParam*) {
            if (picture != nullptr)
                *picture = K().mPictures[window];
            return picture != nullptr;
        };
        hud.WndSetParam = [](HUDWndHandle window, const HUDWndParam*, const HUD2dWndParam* picture,
                             const HUD3dWndParam*, const HUDTextWndParam*) {
            if (picture != nullptr)
                K().mPictures[window] = *picture;
            return picture != nullptr;
        };
        mfDelta = kStep;
    }

    void TearDown() override
    {
        for (auto& [key, block] : mBlocks)
            block->mpData = nullptr;
        FrontEndWorld::TearDown();
        mBlocks.clear();
    }

    // Block index of the parameter-block resource named name.
    void Block(uint32_t name, uint32_t index, const std::vector<uint32_t>& words)
    {
        bool known = false;
        for (uint32_t it : mBlockNames)
            known = known || it == name;
        if (!known)
            mBlockNames.push_back(name);
        // The block does not own the words it shows.
        if (mBlocks.count({name, index}) != 0)
            mBlocks[{name, index}]->mpData = nullptr;
        mBlockWords[{name, index}] = words;
        auto block = std::make_unique<GLParamBlock>();
        block->mpData = reinterpret_cast<BaseArgs*>(mBlockWords[{name, index}].data());
        mBlocks[{name, index}] = std::move(block);
    }

    // A recorder per action list, named after it: target kActionTargetBase + i.
    void ActionRecorders(const std::vector<std::string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i)
            Recorder(names[i], kActionTargetBase + static_cast<uint32_t>(i));
    }
    // The action lists of the fields from first on, one per recorder.
    static void AllActions(MiniGameRecord& record, uint32_t first, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            record.Actions(first + 4 * i, kActionTargetBase + i);
    }
    size_t Fired(const std::string& list) const { return Count(list + " " + Hex(TriggerUtil::kMsgDoAction)); }

    // Runs until the play state (or another state) is current.
    bool RunToState(GOGameObj* game, uint32_t state, int limit = 400)
    {
        for (int i = 0; i < limit; ++i) {
            if (StateOf(game) == state)
                return true;
            Step();
        }
        return StateOf(game) == state;
    }
    void TouchCode(GOGameObj* game, unsigned int code) { SendFrom(nullptr, game, MiniGame::kMsgInput, &code); }
    void Begin(GOGameObj* game, GOGameObj* starter) { SendFrom(starter, game, MiniGame::kMsgBeginMiniGame); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    static inline decltype(APIResource::FindResourceFromCRC) smFind = nullptr;
    static inline decltype(APIResource::GetParamBlock) smGetBlock = nullptr;

    std::vector<uint32_t> mBlockNames;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> mBlockWords;
    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<GLParamBlock>> mBlocks;
    std::map<HUDWndHandle, HUD2dWndParam> mPictures;
};
