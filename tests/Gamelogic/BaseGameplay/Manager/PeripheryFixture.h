// Fixture of the flow-command, interval-activator, cooldown, rat,
// force-field and petty-crime tests: the damage managers' fixture (logged
// sends, held posts, named recorder objects) with zones that hold the
// objects the test puts in them, objects the test makes visible, the
// sender of a message chosen by the test, strings whose handle is their
// name hash, HUD window flags logged, and argument records with nested
// records and value lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "DamageManagersFixture.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"

// An argument record built word by word; offsets are from the record's
// start, its 12-byte header included.
class PeripheryArgs {
public:
    // A nested record: its size, u32 fields and u32 lists by offset.
    struct Record {
        uint32_t mBytes;
        std::vector<std::pair<uint32_t, uint32_t>> mFields;
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mLists;
    };

    explicit PeripheryArgs(uint32_t bytes) : mWords(bytes / 4, 0) {}

    PeripheryArgs& U32(uint32_t offset, uint32_t value)
    {
        mWords[offset / 4] = value;
        return *this;
    }

    PeripheryArgs& F32(uint32_t offset, float value) { return U32(offset, Bits(value)); }

    PeripheryArgs& Values(uint32_t offset, const std::vector<uint32_t>& values)
    {
        Link(offset / 4, Append(values), values.size());
        return *this;
    }

    PeripheryArgs& Records(uint32_t offset, const std::vector<Record>& records)
    {
        const uint32_t at = Size();
        for (const Record& record : records) {
            const uint32_t start = Size();
            mWords.resize(start + record.mBytes / 4, 0);
            mWords[start] = record.mBytes;
            mWords[start + 1] = kSubRecordType;
            mWords[start + 2] = 1;
            for (const auto& field : record.mFields)
                mWords[start + field.first / 4] = field.second;
        }
        uint32_t start = at;
        for (const Record& record : records) {
            for (const auto& list : record.mLists)
                Link(start + list.first / 4, Append(list.second), list.second.size());
            start += record.mBytes / 4;
        }
        Link(offset / 4, at, records.size());
        return *this;
    }

    // The words after the header, as the fixture's Manager takes them.
    std::vector<uint32_t> Fields() const { return std::vector<uint32_t>(mWords.begin() + 3, mWords.end()); }

    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

private:
    static constexpr uint32_t kSubRecordType = 0x5B;

    uint32_t Size() const { return static_cast<uint32_t>(mWords.size()); }

    uint32_t Append(const std::vector<uint32_t>& values)
    {
        const uint32_t at = Size();
        mWords.insert(mWords.end(), values.begin(), values.end());
        return at;
    }

    // A self-relative {u16 offset, u16 count} at the field word.
    void Link(uint32_t field, uint32_t at, size_t count)
    {
        mWords[field] = ((at - field) * 4) | (static_cast<uint32_t>(count) << 16);
    }

    std::vector<uint32_t> mWords;
};

class PeripheryFixture : public DamageManagersFixture {
protected:
    struct WindowFlags {
        HUDWndHandle window;
        uint32_t flags;
        bool added;
    };

    static PeripheryFixture* Periphery() { return static_cast<PeripheryFixture*>(Current()); }

    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        HUDWindowManager::ResetStatics();
        mSavedZone = gpAPIZone;
        mSavedHUD = gpAPIHUD;
        mZone = *gpAPIZone;
        mZone.IsObjInZone = [](GameObjHandle zone, GetObjParams*, GameObjHandle object, GetObjParams*) {
            return Periphery()->mZoneContents[zone].count(object) != 0;
        };
        gpAPIZone = &mZone;
        m3dObj.IsVisible = [](GameObjHandle object, GetObjParams*) { return Periphery()->mVisible.count(object) != 0; };
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Periphery()->mRenderMasks.push_back({object, mask});
        };
        m3dObj.InstanciateFrom = [](GameObjHandle object, GetObjParams*, GameObjHandle model, GetObjParams*) {
            Periphery()->mInstances.push_back({object, model});
            return 1u;
        };
        mLogic.GetSender = []() { return Periphery()->mhSender; };
        mHUD = *gpAPIHUD;
        mHUD.FindStringFromCRC = [](uint32_t name) -> StringHandle { return name; };
        mHUD.WndAddFlags = [](HUDWndHandle window, uint32_t flags) {
            Periphery()->mWindowFlags.push_back({window, flags, true});
        };
        mHUD.WndRemoveFlags = [](HUDWndHandle window, uint32_t flags) {
            Periphery()->mWindowFlags.push_back({window, flags, false});
        };
        gpAPIHUD = &mHUD;
    }

    // The saved families belong to the base fixture's engine: they go back
    // before it tears down, so nothing is left pointing into its freed memory.
    void TearDown() override
    {
        gpAPIZone = mSavedZone;
        gpAPIHUD = mSavedHUD;
        HUDWindowManager::ResetStatics();
        DamageManagersFixture::TearDown();
    }

    // A recorder object found by its name hash among objects of the type.
    GameObjHandle Named(const char* name, GameObjectTypes_e type, uint32_t hash, const BXVector3& pos = BXVector3())
    {
        const GameObjHandle h = Target(name, pos, false);
        mNamed[{type, hash}] = h;
        return h;
    }

    // The manager built from a record, post-initialised.
    GOGameObj* BuiltManager(const char* className, const PeripheryArgs& args)
    {
        GOGameObj* object = Manager(className, args.Fields());
        Instance(object)->PostInit();
        return object;
    }

    // Sends as the sender would.
    uint32_t SendFrom(GameObjHandle sender, GOGameObj* to, uint32_t id, void* data = nullptr)
    {
        mhSender = sender;
        const uint32_t result = Send(to, id, data);
        mhSender = kNoGameObjHandle;
        return result;
    }

    // Every send and post to the target, ids in order.
    std::vector<uint32_t> IdsTo(GameObjHandle target) const
    {
        std::vector<uint32_t> ids;
        for (const Message& m : mSends)
            if (m.target == target)
                ids.push_back(m.id);
        for (const Message& m : mAllPosts)
            if (m.target == target)
                ids.push_back(m.id);
        return ids;
    }

    APIZone* mSavedZone = nullptr;
    APIHUD* mSavedHUD = nullptr;
    APIZone mZone{};
    APIHUD mHUD{};
    std::map<GameObjHandle, std::set<GameObjHandle>> mZoneContents;
    std::set<GameObjHandle> mVisible;
    std::vector<std::pair<GameObjHandle, uint32_t>> mRenderMasks;
    std::vector<std::pair<GameObjHandle, GameObjHandle>> mInstances;
    std::vector<WindowFlags> mWindowFlags;
    GameObjHandle mhSender = kNoGameObjHandle;
};
