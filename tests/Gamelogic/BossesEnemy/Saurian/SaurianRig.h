// The Saurian in the enemy fight rig: its three blocks on its object, its
// animation table, a focus object, the phase-2 goal, the phase-3 checkpoint
// at (0, 0, 10) facing +z, the two phase-3 zones, and zone tests answered
// from a list.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../BaseEnemies/NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace saurianrig {

using S = Saurian;

constexpr uint32_t kPhase1Damage = 500;
// The ids stand for object names: GiveBlocks writes them into the blocks and Ready binds each one
// to a live object's handle. Both places must use the same constant, or the Saurian's lookup finds
// no object.
constexpr uint32_t kFocusName = 0x5A0F0C05;
constexpr uint32_t kCheckpointName = 0x5A0C4EC7;
constexpr uint32_t kGoalName = 0x5A0600A1;
constexpr uint32_t kArenaName = 0x5A0A4E4A;
constexpr uint32_t kStagedZoneName = 0x5A05FA11;
constexpr uint32_t kDeathZoneName = 0x5A0DEAD0;
constexpr float kFrame = 1.0f / 30.0f;

// The Saurian with the events it is asked to take noted.
class RecordingSaurian : public Saurian {
public:
    explicit RecordingSaurian(const BaseArgs* args) : Saurian(args) {}
    void CatchEvent(BaseEnemyEvent_e event) override
    {
        // The event is noted before the base class acts on it, so the list also holds events the
        // Saurian then declines. Tests clear the list after set-up calls such as Enter to see only
        // their own events.
        mCaught.push_back(static_cast<uint32_t>(event));
        Saurian::CatchEvent(event);
    }
    std::vector<uint32_t> mCaught;
};

class SaurianRig : public EnemyFightRig {
public:
    // Pairs of zone and object for which the zone test answers yes. The list is static because the
    // lambda that reads it captures nothing and so cannot reach the fixture.
    static inline std::vector<std::pair<GameObjHandle, GameObjHandle>> sInZone;

protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        TestLogicClasses::Add("RecordingSaurian", &GLInstanciate<RecordingSaurian>);
        // The checkpoint index is a static of the game manager and outlives the test, so it is
        // saved here and put back in TearDown. Zero makes the fight start in phase 1 unless a test
        // sets another value before Ready.
        mSavedCheckpoint = GameManager::smuiCheckpointIndex;
        GameManager::smuiCheckpointIndex = 0;
        // The boss frames nothing while the hero's rush selector is up.
        PlayerData::mbIsWebRushSelectorActive = false;
        mpPreviousZone = gpAPIZone;
        // The current zone table is copied and only IsObjInZone is replaced, so the other entries
        // keep their behaviour. With no table installed the copy starts from an empty one.
        mZone = gpAPIZone != nullptr ? *gpAPIZone : APIZone{};
        mZone.IsObjInZone = [](GameObjHandle zone, GetObjParams*, GameObjHandle object, GetObjParams*) -> bool {
            for (const auto& [z, o] : sInZone)
                if (z == zone && o == object)
                    return true;
            return false;
        };
        // The global now points into this fixture, so TearDown has to restore the old pointer
        // before the fixture is destroyed.
        gpAPIZone = &mZone;
        sInZone.clear();
    }

    void TearDown() override
    {
        // The object's paramBlocks points at mArray, a member of this fixture. It is detached
        // before the base class tears down, so nothing there can follow it.
        if (mpWithBlocks != nullptr)
            mpWithBlocks->paramBlocks = nullptr;
        gpAPIZone = mpPreviousZone;
        GameManager::smuiCheckpointIndex = mSavedCheckpoint;
        EnemyFightRig::TearDown();
    }

    // A table block of entries {animation i, channel 0x100 + i}.
    static Bytes TableBlock(uint32_t count)
    {
        // The list field sits right after the 12-byte header: a 16-bit offset counted from the
        // field itself, then a 16-bit count. The entries start at byte 16, so the offset is 16 -
        // 12 = 4. A count of 0 leaves both halves zero. An entry is five 32-bit words, which gives
        // the 20 bytes of kEntrySize.
        constexpr uint32_t kListAt = 12;
        constexpr uint32_t kEntrySize = 20;
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0);
        if (count != 0) {
            w.PatchU16(kListAt, static_cast<uint16_t>(w.Pos() - kListAt));
            w.PatchU16(kListAt + 2, static_cast<uint16_t>(count));
        }
        for (uint32_t i = 0; i < count; ++i)
            w.U32(kEntrySize).U32(kPlainType).U32(1).U32(AnimName(i)).U32(0x100 + i);
        return w.Build();
    }
    // Gives every index its own recognisable value, so a test can tell which entry was read:
    // AnimName(9) is 0xA0009.
    static constexpr uint32_t AnimName(uint32_t i) { return 0xA0000 + i; }

    void AddTable(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            mAnimCues.insert(AnimName(i));
        // The table is the second block of the resource; the first one is empty and only holds its
        // place.
        AddResource(S::kAnimTableResource, {Block(kPlainType, {}), TableBlock(count)});
    }

    // The object's own blocks: phase 1 (76 bytes), 2 (28) and 3 (52).
    void GiveBlocks(GOGameObj* object)
    {
        // The vectors hold the words after the 12-byte header, so 16, 4 and 10 words make blocks
        // of 76, 28 and 52 bytes. A field at byte offset n is word (n - 12) / 4: offset 12 is word
        // 0 and offset 48 is word 9.
        std::vector<uint32_t> p1(16, 0), p2(4, 0), p3(10, 0);
        p1[(S::kP1FocusObject - 12) / 4] = kFocusName;
        p1[(S::kP1Damage - 12) / 4] = kPhase1Damage;
        p2[(S::kP2Goal - 12) / 4] = kGoalName;
        p1[(S::kP1ArenaCentre - 12) / 4] = kArenaName;
        p3[(S::kP3Checkpoint - 12) / 4] = kCheckpointName;
        p3[(S::kP3StagedFallZone - 12) / 4] = kStagedZoneName;
        p3[(S::kP3FallDeathZone - 12) / 4] = kDeathZoneName;
        // A test's extra fields come after the defaults and so can override them. An offset must
        // be a multiple of 4 from 12 to 48, because p3 has just its ten fixed words at this point.
        for (const auto& [offset, word] : mP3Fields)
            p3[(offset - 12) / 4] = word;
        AppendPlatforms(p3);
        // The order must match S::kBlockKinds, since the same index picks the words, the type and
        // the minimum size.
        const std::vector<uint32_t>* words[] = {&p1, &p2, &p3};
        for (uint32_t kind = 0; kind < S::BLOCK_COUNT; ++kind) {
            // Each block is allocated on its own because the GLParamBlock keeps a view of its
            // bytes; growing the outer vector then moves the pointers and not the blocks.
            mOwnBlocks.push_back(std::make_unique<Bytes>(Block(S::kBlockKinds[kind].muiType, *words[kind])));
            ASSERT_GE(mOwnBlocks.back()->size(), S::kBlockKinds[kind].muiSize);
            mParamBlocks.push_back(std::make_unique<GLParamBlock>());
            mParamBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(mOwnBlocks.back()->data()));
            mBlockPointers.push_back(mParamBlocks.back().get());
        }
        mArray.muiCount = S::BLOCK_COUNT;
        // Taken only after the loop, as push_back can move the pointer array while it grows.
        mArray.mppBlocks = mBlockPointers.data();
        object->paramBlocks = &mArray;
        mpWithBlocks = object;
    }

    // The phase-3 platform list: records of {size, type, 1, name} after
    // the block's fixed fields.
    void AppendPlatforms(std::vector<uint32_t>& p3) const
    {
        if (mP3Platforms.empty())
            return;
        constexpr uint32_t kFixedEnd = 52;
        const uint32_t offset = kFixedEnd - S::kP3Platforms;
        // The low 16 bits hold the distance from this field to the first record, the high 16 bits
        // the number of records. Two platforms give 0x20000 plus the offset. The records begin at
        // byte 52 because p3 still has exactly ten words when they are appended.
        p3[(S::kP3Platforms - 12) / 4] = offset | (static_cast<uint32_t>(mP3Platforms.size()) << 16);
        for (uint32_t name : mP3Platforms)
            p3.insert(p3.end(), {S::kPlatformEntrySize, kPlainType, 1, name});
    }

    // Builds the whole scene and returns the Saurian after Init and PostInit. The checkpoint
    // index, mP3Fields and mP3Platforms have to be set before the call, since the blocks are
    // written and the start phase is chosen in here.
    GOGameObj* Ready(uint32_t tableCount = S::kAnimTableCount)
    {
        AddTable(tableCount);
        // A mini boss needs the human navigation block.
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
        mpFocus = Built("focus");
        mpCheckpoint = Built("checkpoint");
        mpGoal = Built("goal");
        mpArena = Built("arena");
        // Binds the names written in the blocks to the objects just built. This is done before
        // Init, so the names can be resolved from then on.
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kArenaName, mpArena->GetHandle());
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kGoalName, mpGoal->GetHandle());
        mpStagedZone = Zone(kStagedZoneName);
        mpDeathZone = Zone(kDeathZoneName);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kFocusName, mpFocus->GetHandle());
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kCheckpointName, mpCheckpoint->GetHandle());
        // The checkpoint at (0, 0, 10), facing +z.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where(0.0f, 0.0f, 10.0f);
        GLAPIGameObj::SetPos(mpCheckpoint->GetHandle(), nullptr, &up, &at, &where);
        GOGameObj* object = Place({}, {}, "RecordingSaurian");
        // The blocks are attached between placing the object and Init, so the Saurian has them
        // when its set-up runs.
        GiveBlocks(object);
        Instance(object)->Init();
        Instance(object)->PostInit();
        // Delivers what set-up queued and throws both logs away, so a test sees only the messages
        // it causes itself.
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    static GOGameObj* Zone(uint32_t name)
    {
        auto* zone = new GOGameObj(name, GAMEOBJ_ZONE);
        zone->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(zone);
        // Zones are bound under GAMEOBJ_ZONE, while the other named objects of the rig are bound
        // under GAMEOBJ_BASE.
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_ZONE, name, zone->GetHandle());
        return zone;
    }

    static RecordingSaurian& Boss(GOGameObj* object)
    {
        // The cast is unchecked and holds only for an object placed with the RecordingSaurian
        // logic, as Ready does.
        return *static_cast<RecordingSaurian*>(Instance(object)->GetLogic());
    }
    // Makes the object's instance the current one while fn runs, then removes it again. Code that
    // calls into the boss directly goes through here so that it runs in the right logic context.
    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Boss(object));
        GLLogicMgrBC::PopLogicInstance();
    }
    // Calls the state's enter handler directly, as if there were no earlier state. No exit handler
    // of another state runs.
    static void Enter(GOGameObj* object, uint32_t state)
    {
        Run(object, [state](RecordingSaurian& boss) {
            const BaseObjectStateEntry* entry = boss.GetStateEntry(state);
            (boss.*(entry->mEnter))(BaseObject::kNoState);
        });
    }
    // Calls one state's update handler and nothing else: a state requested by it shows up in
    // GetNextState but is not entered. The test has to call Enter for it.
    static void Update(GOGameObj* object, uint32_t state, float dt = kFrame)
    {
        Run(object, [state, dt](RecordingSaurian& boss) {
            const BaseObjectStateEntry* entry = boss.GetStateEntry(state);
            (boss.*(entry->mUpdate))(dt);
        });
    }

    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    uint32_t mSavedCheckpoint = 0;
    // The object reaches its data through a chain: mArray, mBlockPointers, mParamBlocks and
    // finally these bytes. All four must live as long as the object has its blocks.
    std::vector<std::unique_ptr<Bytes>> mOwnBlocks;
    std::vector<std::unique_ptr<GLParamBlock>> mParamBlocks;
    std::vector<GLParamBlock*> mBlockPointers;
    GLParamBlockArray mArray;
    GOGameObj* mpWithBlocks = nullptr;
    // Extra phase-3 fields by offset, and the platforms' names.
    std::map<uint32_t, uint32_t> mP3Fields;
    std::vector<uint32_t> mP3Platforms;
    GOGameObj* mpFocus = nullptr;
    GOGameObj* mpCheckpoint = nullptr;
    GOGameObj* mpGoal = nullptr;
    GOGameObj* mpArena = nullptr;
    GOGameObj* mpStagedZone = nullptr;
    GOGameObj* mpDeathZone = nullptr;
};

} // namespace saurianrig
