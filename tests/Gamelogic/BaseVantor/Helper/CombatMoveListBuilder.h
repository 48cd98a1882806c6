// Builds move-list parameter blocks byte-exact to the move chooser's
// format: the list header with its array link at offset 12, the move
// records back to back (stride = the first record's size word), then the
// sub-records and word arrays the records link to. Knobs make malformed
// lists (short stride, a count past the block, links out of the block).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"

// Turns plain move descriptions into the byte blocks a test hands to the move chooser. A test
// fills a CombatMoveDesc, whose defaults leave its word arrays empty, and Build or BuildRecord
// writes it out through Record. The fixed-size records come first; Record then appends word arrays
// and sub-records at the end of mBytes and stores a link to each in its owner. Places are kept as
// offsets, not pointers, because growing the vector can move its storage. The total size goes into
// word 0 last, when nothing more will be appended.
struct CombatMoveDesc {
    uint32_t muiType = 1;
    uint32_t muiNode = 10;
    // Input requirement.
    uint32_t muiInputState = 1;
    uint32_t muiInput = 1;
    uint32_t muiSecondInput = 0;
    float mfMinHold = 0.0f;
    float mfMaxHold = 0.0f;
    int32_t miTaps = 0;
    // Chains.
    uint32_t muiChainNode = 0;
    uint32_t muiChainOpener = 0;
    uint32_t muiChainMove = 0;
    // Hero requirement.
    std::vector<uint32_t> mHeroStates;
    std::vector<uint32_t> mAnimSets;
    uint32_t muiHeroPositionBit = 0;
    int32_t miTargetCount = 1;
    uint32_t muiOpenerOnly = 0;
    // Enemy requirement.
    uint32_t muiEnemyPosition = 0;
    std::vector<uint32_t> mEnemyStates;
    std::vector<uint32_t> mAllowedArchetypes;
    std::vector<uint32_t> mForbiddenArchetypes;
    std::vector<uint32_t> mForbiddenStates;
    float mfMaxDistance = 100.0f;
    float mfMinDistance = 0.0f;
    uint32_t muiFlagRule = 0;
    // Upgrade requirement.
    uint32_t muiUpgradeKind = 0;
    uint32_t muiCombatUpgrade = 0;
    uint32_t muiWebRushUpgrade = 0;
    uint32_t muiWebTechUpgrade = 0;
    // Linked blocks and the rest.
    uint32_t muiMainTable = 0xFFFFFFFFu;
    uint32_t muiSecondaryTable = 0xFFFFFFFFu;
    uint32_t muiAreaTable = 0xFFFFFFFFu;
    uint32_t muiSignature = 0;
    float mfFactor = 1.0f;
};

// The static builders each work on a fresh instance and return a copy of its bytes, so no state
// passes from one built block to the next.
class CombatMoveListBuilder {
public:
    using Move = ParamDescBlocks::CombatMoveArgs;
    // Lists and word lists carry this id, sub-records this plus 1 and move records this plus 2.
    static constexpr uint32_t kListTypeId = 0xC0DE0001u;
    static constexpr uint32_t kRecordsAt = 16;

    // The whole list block.
    static std::vector<uint8_t> Build(const std::vector<CombatMoveDesc>& moves, uint32_t stride = Move::kSize)
    {
        CombatMoveListBuilder b;
        // Room for all the records is reserved before the first is written. Record appends its
        // arrays and sub-records at the end, so growing one record at a time would put them
        // between the records and break the fixed stride.
        b.Grow(kRecordsAt + moves.size() * stride);
        b.Header(0, kListTypeId);
        b.Link(ParamDescBlocks::CombatHelperListArgs::kMoves, kRecordsAt, static_cast<uint16_t>(moves.size()));
        for (size_t i = 0; i < moves.size(); ++i)
            b.Record(kRecordsAt + i * stride, stride, moves[i]);
        b.SetWord(0, static_cast<uint32_t>(b.mBytes.size()));
        return b.mBytes;
    }

    // A record standing alone (a target's own move), its size the move size.
    static std::vector<uint8_t> BuildRecord(const CombatMoveDesc& move)
    {
        CombatMoveListBuilder b;
        b.Grow(Move::kSize);
        b.Record(0, Move::kSize, move);
        // Replaces the Move::kSize that Record stored in word 0 with the length of the whole
        // block, arrays and sub-records included.
        b.SetWord(0, static_cast<uint32_t>(b.mBytes.size()));
        return b.mBytes;
    }

    // A block with a u32 array at offset 12 (blocking or exclusion lists,
    // or a parameter block with a word list).
    static std::vector<uint8_t> BuildWordList(const std::vector<uint32_t>& words)
    {
        CombatMoveListBuilder b;
        b.Grow(16);
        b.Header(0, kListTypeId);
        // For two words the array lands at 16, the link at 12 holds distance 4 and count 2, and
        // the block size becomes 24. With no words the link stays zero and the size is 16.
        b.Array(12, words);
        b.SetWord(0, static_cast<uint32_t>(b.mBytes.size()));
        return b.mBytes;
    }

    // Also patches a block that is already built, for example at an offset from RecordField. There
    // is no bounds check: at + 4 must not pass the end of bytes.
    static void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        std::memcpy(bytes.data() + at, &value, sizeof(value));
    }

    // Offset of field `offset` of record i of a built list.
    static size_t RecordField(uint32_t i, uint32_t offset, uint32_t stride = Move::kSize)
    {
        // The stride must be the one the list was built with. Record 2 starts at 16 + 2 * stride.
        return kRecordsAt + size_t{i} * stride + offset;
    }

    std::vector<uint8_t> mBytes;

    // New bytes are zero, so a field that is never written reads as 0 and an unset link as
    // distance 0, count 0.
    void Grow(size_t size) { mBytes.resize(size, 0); }
    void SetWord(size_t at, uint32_t value) { SetWord(mBytes, at, value); }
    void SetFloat(size_t at, float value) { std::memcpy(mBytes.data() + at, &value, sizeof(value)); }
    // Leaves the size word at offset 0 alone; the callers write it themselves.
    void Header(size_t at, uint32_t typeId)
    {
        SetWord(at + 4, typeId);
        SetWord(at + 8, 1);
    }
    void Link(size_t field, size_t target, uint16_t count = 0)
    {
        // The distance counts from the link field itself, not from the start of the block or
        // record. Both halves are 16 bits wide, so a target must lie after its field and less than
        // 65536 bytes away.
        const uint16_t words[2] = {static_cast<uint16_t>(target - field), count};
        std::memcpy(mBytes.data() + field, words, sizeof(words));
    }
    // Appends a sub-record of size bytes; returns its offset.
    size_t Sub(uint32_t size)
    {
        const size_t at = mBytes.size();
        Grow(at + size);
        SetWord(at, size);
        Header(at, kListTypeId + 1);
        return at;
    }
    void Array(size_t field, const std::vector<uint32_t>& words)
    {
        // No words means no link: the field keeps the zeros from Grow.
        if (words.empty())
            return;
        const size_t at = mBytes.size();
        Grow(at + words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            SetWord(at + i * 4, words[i]);
        Link(field, at, static_cast<uint16_t>(words.size()));
    }

    void Record(size_t at, uint32_t size, const CombatMoveDesc& m)
    {
        // Build passes its stride here, so the first record's size word always agrees with the
        // spacing of the records.
        SetWord(at, size);
        Header(at, kListTypeId + 2);
        SetWord(at + Move::kAttackType, m.muiType);
        SetWord(at + Move::kChainNode, m.muiChainNode);
        SetWord(at + Move::kChainOpener, m.muiChainOpener);
        SetWord(at + Move::kChainMove, m.muiChainMove);
        SetWord(at + Move::kAreaTableName, m.muiAreaTable);
        SetWord(at + Move::kMainDamageTableName, m.muiMainTable);
        SetWord(at + Move::kSecondaryDamageTableName, m.muiSecondaryTable);
        SetWord(at + Move::kHeroPositionBit, m.muiHeroPositionBit);
        SetWord(at + Move::kArchetypeFlagRule, m.muiFlagRule);
        SetWord(at + Move::kSignatureMove, m.muiSignature);
        SetFloat(at + Move::kMoveFactor, m.mfFactor);
        SetWord(at + Move::kNode, m.muiNode);
        Array(at + Move::kHeroStateBits, m.mHeroStates);
        Array(at + Move::kAnimSets, m.mAnimSets);

        // Each requirement follows the same order: append the sub-record, fill it at its own
        // offset, then link it from the record. The link needs the offset that Sub returns.
        const size_t input = Sub(36);
        SetWord(input + Move::kInputState, m.muiInputState);
        SetWord(input + Move::kFirstInput, m.muiInput);
        SetWord(input + Move::kSecondInput, m.muiSecondInput);
        SetFloat(input + Move::kMinHold, m.mfMinHold);
        SetFloat(input + Move::kMaxHold, m.mfMaxHold);
        // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
        SetWord(input + Move::kTapCount, static_cast<uint32_t>(m.miTaps));
        Link(at + Move::kInputRequirement, input);

        const size_t enemy = Sub(36);
        SetWord(enemy + Move::kEnemyPosition, m.muiEnemyPosition);
        Array(enemy + Move::kEnemyStateBits, m.mEnemyStates);
        Array(enemy + Move::kAllowedArchetypes, m.mAllowedArchetypes);
        Array(enemy + Move::kForbiddenArchetypes, m.mForbiddenArchetypes);
        Array(enemy + Move::kForbiddenEnemyStateBits, m.mForbiddenStates);
        // The distance limits sit one level deeper: this sub-record is linked from the enemy
        // requirement, not from the move record.
        const size_t distance = Sub(20);
        SetFloat(distance + Move::kMaxDistance, m.mfMaxDistance);
        SetFloat(distance + Move::kMinDistance, m.mfMinDistance);
        Link(enemy + Move::kDistance, distance);
        Link(at + Move::kEnemyRequirement, enemy);

        // Only the target count and the opener flag live here. The hero states, animation sets and
        // position bit were written to the move record itself above.
        const size_t hero = Sub(28);
        SetWord(hero + Move::kTargetCount, static_cast<uint32_t>(m.miTargetCount));
        SetWord(hero + Move::kOpenerOnly, m.muiOpenerOnly);
        Link(at + Move::kHeroRequirement, hero);

        const size_t upgrade = Sub(28);
        SetWord(upgrade + Move::kWebRushUpgrade, m.muiWebRushUpgrade);
        SetWord(upgrade + Move::kCombatUpgrade, m.muiCombatUpgrade);
        SetWord(upgrade + Move::kWebTechUpgrade, m.muiWebTechUpgrade);
        SetWord(upgrade + Move::kUpgradeKind, m.muiUpgradeKind);
        Link(at + Move::kUpgradeRequirement, upgrade);
    }
};
