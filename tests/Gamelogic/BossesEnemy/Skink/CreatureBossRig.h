// The creature mini bosses in the enemy fight rig: a boss of a registered
// class with its own parameter blocks, the area, token and HUD prompt
// objects as recording test logics, and helpers for the records the bosses
// read (hit-damage blocks, synchronisation requests, animation events).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../BaseEnemies/NPC/EnemyFightRig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/Common/HUD/HUDManager.h"

namespace creaturebossrig {

// Step length in seconds that the Skink and Stingtail tests hand to the update methods, one
// thirtieth of a second.
constexpr float kFrame = 1.0f / 30.0f;

// Pre-order names of a tree; unnamed nodes show as "?".
inline void Dump(const BTBaseNode& node, const std::map<const BTBaseNode*, std::string>& names,
                 std::vector<std::string>& out)
{
    // Nodes are looked up by address, so the map has to hold the addresses of the very members of
    // the tree being dumped, not of copies.
    const auto found = names.find(&node);
    out.push_back(found != names.end() ? found->second : "?");
    // A node is written before its children, and siblings follow their links. The list carries no
    // depth: a root with child a and grandchild b gives the same three names as a root with
    // children a and b.
    for (const BTBaseNode* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        Dump(*child, names, out);
}

// Swaps process-wide handles and the physics call table for recording ones in SetUp and puts the
// saved values back in TearDown. A test gets its boss from ReadyBoss, drives it through Run and
// then reads mAreas, mTokens, mPrompts and the static physics state.
class CreatureBossRig : public EnemyFightRig {
public:
    // A received message cut down to its id and the first word of its payload. The comparison lets
    // a test check a whole vector of them, order included.
    struct Noted {
        uint32_t muiId;
        uint32_t muiWord;
        bool operator==(const Noted& o) const { return muiId == o.muiId && muiWord == o.muiWord; }
    };

protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use mpTokens, the object builder and
        // the current physics table.
        EnemyFightRig::SetUp();
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        mpAoe = Built("aoe");
        mhSavedAoe = AoeManager::mhMyHandle;
        // From here on, messages addressed to the area manager land in the recording object, until
        // TearDown puts the saved handle back.
        AoeManager::mhMyHandle = mpAoe->GetHandle();
        // An add-area request is copied by value, so tests can read it after the message is over.
        // Other ids are answered with 1 as well but leave no record.
        Logic(mpAoe)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == AoeManager::kMsgAddArea)
                mAreas.push_back(*static_cast<const AoeDataIn*>(data));
            return 1;
        };
        Logic(mpTokens)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            mTokens.push_back({id, Word(data)});
            return 1;
        };
        mpPreviousPhysic = gpAPIPhysic;
        // The whole table is copied first, so calls that are not replaced below still reach the
        // functions that were there before.
        mPhysic = *gpAPIPhysic;
        // The replacement functions capture nothing and keep their state in static members. Those
        // outlive a fixture, so they are reset here or one test would see the rays and physics
        // values of another.
        sbRayHits = true;
        sRays.clear();
        sPhysicParams = PSPhysicParams();
        suiContext = kStartContext;
        // Each cast is recorded and answered from sbRayHits. The output record stays untouched, so
        // no hit point or normal can be expected from it.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) -> unsigned int {
            sRays.push_back(in);
            return sbRayHits ? 1u : 0u;
        };
        // One record serves every object: the handle is ignored, so a write made for one object is
        // read back for any other.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) { out = sPhysicParams; };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) { sPhysicParams = in; };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return suiContext; };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) { suiContext = context; };
        gpAPIPhysic = &mPhysic;
        mpHudPrompts = Built("hudprompts");
        mhSavedHudPrompts = HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object;
        HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object = mpHudPrompts->GetHandle();
        Logic(mpHudPrompts)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            mPrompts.push_back({id, Word(data)});
            return 1;
        };
    }

    void TearDown() override
    {
        // The objects point into arrays owned by mGiven. The pointers are cleared while the
        // objects still exist, before the base tears down, so none is left pointing at memory that
        // goes away with the fixture.
        for (const auto& given : mGiven)
            given->mpObject->paramBlocks = nullptr;
        AoeManager::mhMyHandle = mhSavedAoe;
        gpAPIPhysic = mpPreviousPhysic;
        HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object = mhSavedHudPrompts;
        EnemyFightRig::TearDown();
    }

    // Copies four bytes, so alignment does not matter, but a non-null payload must be at least
    // that long. A float comes back as its bit pattern, and null gives 0.
    static uint32_t Word(const void* data)
    {
        uint32_t word = 0;
        if (data != nullptr)
            std::memcpy(&word, data, sizeof(word));
        return word;
    }

    // A boss of the class with the package and its own blocks, set up.
    GOGameObj* ReadyBoss(const char* className, const std::vector<Bytes>& own = {},
                         std::map<uint32_t, uint32_t> fields = {}, const std::vector<uint32_t>& after = {})
    {
        AddEnemyPackage();
        GOGameObj* object = Place(std::move(fields), after, className);
        // The blocks have to be in place before Init and PostInit, or the boss's set-up would run
        // without them.
        GiveBlocks(object, own);
        Instance(object)->Init();
        Instance(object)->PostInit();
        // Set-up may leave posted messages behind. They are delivered first and the logs and
        // records emptied afterwards, so a test sees just what it causes itself. The static ray
        // list is not emptied here.
        FlushAll();
        TakeLog();
        TakeLogicLog();
        mAreas.clear();
        mTokens.clear();
        mPrompts.clear();
        return object;
    }

    // The object's own parameter blocks, apart from every other object's.
    void GiveBlocks(GOGameObj* object, const std::vector<Bytes>& own)
    {
        // With no blocks the object keeps the paramBlocks it was placed with.
        if (own.empty())
            return;
        auto given = std::make_unique<OwnBlocks>();
        for (const Bytes& bytes : own) {
            // Bytes and blocks sit behind unique pointers, so their addresses hold when the
            // vectors grow. The blocks and mPointers refer to them by address.
            given->mBytes.push_back(std::make_unique<Bytes>(bytes));
            given->mBlocks.push_back(std::make_unique<GLParamBlock>());
            given->mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(given->mBytes.back()->data()));
            given->mPointers.push_back(given->mBlocks.back().get());
        }
        // The array is filled in after the loop because mppBlocks takes the address of the storage
        // of mPointers, which another push_back could move.
        given->mArray.muiCount = static_cast<uint32_t>(given->mPointers.size());
        // A single block is held in place.
        if (given->mPointers.size() == 1)
            given->mArray.mpBlock = given->mPointers[0];
        else
            given->mArray.mppBlocks = given->mPointers.data();
        given->mpObject = object;
        object->paramBlocks = &given->mArray;
        // Moving the unique pointer does not move the OwnBlocks it owns, so the address just given
        // to the object stays valid.
        mGiven.push_back(std::move(given));
    }

    // The cast is unchecked: T must be the class the object was placed with.
    template <class T>
    static T& Boss(GOGameObj* object)
    {
        return *static_cast<T*>(Instance(object)->GetLogic());
    }

    // Runs fn on the boss as the running logic.
    template <class T, class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        // Code that asks for the current logic finds the boss between push and pop. A failed
        // ASSERT inside fn returns from fn alone, so the pop still happens.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Boss<T>(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    // A hit-damage record: hit type, radius (second setting) and the same
    // damage at every difficulty.
    static Bytes HitDamageBlock(uint32_t hitType, float radius, int32_t damage, uint32_t element = 0,
                                uint32_t setting1 = 1)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(hitType).U32(element).U32(setting1).F32(radius).U32(0);
        // Remembers where the damage offset lies, because its value is known only once both
        // halfwords are written. The offset counts from its own field: two halfwords take 4 bytes,
        // so 4 is patched in.
        const uint32_t values = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(values, static_cast<uint16_t>(w.Pos() - values));
        // Three equal values make the lowest and highest damage the same whatever the difficulty,
        // which lets tests expect one number for both.
        for (int i = 0; i < 3; ++i)
            w.U32(static_cast<uint32_t>(damage));
        return w.Build();
    }

    // Writes, at the u16 field, the offset to the record appended at the
    // writer's end.
    static void Embed(romwriter::ArgsRecordWriter& w, uint32_t field, const Bytes& record)
    {
        // The offset is taken before the record is appended and counts from the field itself. With
        // the field at byte 40 and the writer's end at 44, it is 4. It has to fit in 16 bits.
        w.PatchU16(field, static_cast<uint16_t>(w.Pos() - field));
        w.Raw(record);
    }

    // The hero's combat-sync request payload of the type.
    struct SyncRequest {
        uint32_t muiSecond = 0;
        // Has no default, so a test must set it before sending the request.
        uint32_t muiType;
        uint32_t muiNode = 547;
        uint32_t muiPosition = 4;
        float mfSpeed = 1.0f;
    };

    static AnimEvent_MsgData Event(uint32_t id, const GLParamBlock* value = nullptr)
    {
        // The braces zero the fields that are not set below. The value block is held by pointer,
        // so the caller keeps it alive while the event is handled.
        AnimEvent_MsgData event{};
        event.muiId = id;
        event.mpValue = value;
        return event;
    }

    // The messages posted for the next flush with the id.
    std::vector<GLPostedMessage*> PostedWith(uint32_t id) const
    {
        // Only looks at the queue and delivers nothing, so it has to be called before the flush
        // that empties it.
        std::vector<GLPostedMessage*> found;
        for (GLPostedMessage* message : Posted())
            if (message->muiId == id)
                found.push_back(message);
        return found;
    }

    static constexpr uint32_t kStartContext = 3;
    static inline bool sbRayHits = true;
    static inline std::vector<PSRayIntersectionIn> sRays;
    static inline PSPhysicParams sPhysicParams;
    static inline uint32_t suiContext = kStartContext;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    GOGameObj* mpAoe = nullptr;
    GOGameObj* mpHudPrompts = nullptr;
    std::vector<AoeDataIn> mAreas;
    std::vector<Noted> mTokens;
    std::vector<Noted> mPrompts;
    GameObjHandle mhSavedAoe = kNoGameObjHandle;
    GameObjHandle mhSavedHudPrompts = kNoGameObjHandle;
    // Keeps a whole pointer chain alive together: the array refers to mPointers or to one block,
    // the pointers to mBlocks, and the blocks to mBytes.
    struct OwnBlocks {
        std::vector<std::unique_ptr<Bytes>> mBytes;
        std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
        std::vector<GLParamBlock*> mPointers;
        GLParamBlockArray mArray;
        GOGameObj* mpObject = nullptr;
    };
    std::vector<std::unique_ptr<OwnBlocks>> mGiven;
};

} // namespace creaturebossrig
