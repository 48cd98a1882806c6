// Enemies grouped into numbered squads that share what they know and are
// addressed together. The squad tables are static and live for the whole
// run; the placeable manager answers the level respawn, the combat table's
// notice and the squad action. Squad id lists come from level data and are
// checked against their record.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
class EnemyKnowledgeBank;

// The squad tables are static members, so calls on squads need no manager instance. Operations
// take a list of ids together with the record that list belongs to, because GLArgArray is read
// relative to its record; list and record must come from the same object.
class SquadManager : public BaseLogic {
public:
    // Valid squad ids run from 0 to 31. The count sizes mSquadArray and mEnemyDeathListeners, and
    // the latter spells out its 32 empty handles by hand: when the count is raised, add entries
    // there, or the extra slots will not start as kNoGameObjHandle.
    static constexpr uint32_t kSquadCount = 32;
    static constexpr uint32_t kMaxMembers = 16;
    static constexpr uint32_t kMaxSquadDeathListeners = 8;

    // The values are bit numbers, not masks: 0 used as a mask would select nothing, while bit
    // number 0 stands for mask 0x01.
    enum SquadKnowledgeFlag_e : uint32_t {
        SQUADFLAG_AWARE = 0,
    };
    static constexpr uint32_t kFlagBitCount = 32;

    static constexpr uint32_t kMsgJoinedAwareSquad = 0xA26B0AE3;
    static constexpr uint32_t kMsgMemberLost = 0x26F656C1;
    static constexpr uint32_t kMsgSquadWiped = 0xE9D2CA08;
    static constexpr uint32_t kMsgAskArchetype = 0xD58BC910; // u32 out
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgClearAware = 0x202F0C68;
    static constexpr uint32_t kActionSquadDoAction = 0x3DF7818C;
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    // The squad action's record: squad id list, then the nested action's
    // offset counted from its own field.
    static constexpr size_t kActionSquadsOffset = 12;
    // With 0x20 stored in this field, the nested action starts at 16 + 32 = 48 bytes from the
    // start of the record.
    static constexpr size_t kActionNestedOffset = 16;

    // The bank is a plain pointer that the entry does not own or free, so an enemy has to leave
    // its squads before its bank is destroyed.
    struct Member {
        GameObjHandle mhEnemy;
        EnemyKnowledgeBank* mpBank;
    };

    struct EnemySquad {
        StaticArray<Member, kMaxMembers> mMembers;
        // One byte has room for flag numbers 0 to 7. A higher number needs a wider field here and
        // a wider return type of FlagBit.
        uint8_t muiKnowledgeFlags = 0;
        // Unlike the knowledge flags, its setter takes no on or off value.
        uint8_t mbCountDecreasing = 0;
    };

    // Pairs a listener with one squad id. The eight places are shared by all squads, not given to
    // each.
    struct SquadDeathListener {
        GameObjHandle mhListener;
        uint32_t muiSquad;
    };

    explicit SquadManager(const BaseArgs* args);
    ~SquadManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Each operation reads the squad ids of squads inside record.
    static void RegisterEnemyMultipleSquad(GameObjHandle enemy, const GLArgArray<uint32_t>& squads,
                                           const BaseArgs& record, EnemyKnowledgeBank* bank);
    static void UnregisterEnemyMultipleSquad(GameObjHandle enemy, const GLArgArray<uint32_t>& squads,
                                             const BaseArgs& record, bool countDeath);
    static void BroadcastMessageMultipleSquad(uint32_t message, const GLArgArray<uint32_t>& squads,
                                              const BaseArgs& record, GameObjHandle except, void* data);
    static bool TestFlagOr(const GLArgArray<uint32_t>& squads, const BaseArgs& record, SquadKnowledgeFlag_e flag);
    static bool TestFlagAnd(const GLArgArray<uint32_t>& squads, const BaseArgs& record, SquadKnowledgeFlag_e flag);
    static bool IsSquadsEmpty(const GLArgArray<uint32_t>& squads, const BaseArgs& record, GameObjHandle except);
    static bool IsSquadsOutOfRange(const GLArgArray<uint32_t>& squads, const BaseArgs& record, float sqDistance);
    static bool IsEnemyCountDecreasing(const GLArgArray<uint32_t>& squads, const BaseArgs& record);
    static void SetEnemyCountDecreasing(const GLArgArray<uint32_t>& squads, const BaseArgs& record);
    static uint32_t GetNumberOfEnemiesInSquads(const GLArgArray<uint32_t>& squads, const BaseArgs& record);
    static uint32_t GetNumberOfEnemiesOfTypeInSquads(const GLArgArray<uint32_t>& squads, const BaseArgs& record,
                                                     uint32_t archetype, GameObjHandle except);

    // Sets or clears the flag of every listed squad.
    static void SetFlagMultipleSquad(const GLArgArray<uint32_t>& squads, const BaseArgs& record,
                                     SquadKnowledgeFlag_e flag, bool on);

    // Indexed directly by squad id, so an id from level data must be below kSquadCount before it
    // is used here. Unlike the inline statics that follow, this one needs its definition in
    // exactly one source file.
    static EnemySquad mSquadArray[kSquadCount];
    static inline GameObjHandle mEnemyDeathListeners[kSquadCount] = {
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle};
    static inline StaticArray<SquadDeathListener, kMaxSquadDeathListeners> mSquadDeathListeners;
    // Starts as no handle, so a sender can run before a manager has been placed.
    static inline GameObjHandle smhSquadManager = kNoGameObjHandle;

private:
    enum State_e : uint32_t {
        // There is no state besides the count, so no step function belongs to this class; work
        // enters through messages, actions and the static calls.
        STATE_COUNT = 0,
    };

    static bool CanChangeTables();
    static uint8_t FlagBit(SquadKnowledgeFlag_e flag);

    // The only field this class adds to each instance; the squad data is shared.
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateSquadManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
