// Move lists from package data that do not hold together choose nothing
// and read nothing outside their block: short or zero stride, a count past
// the block, a node past the node sets, inputs past the input tables,
// links leading out of the block.
#include "CombatRig.h"

namespace CombatHelperMalformedListTest_cpp {

namespace {

using H = CombatHelper;
using Move = ParamDescBlocks::CombatMoveArgs;

// One way to damage a move list. The bytes come from a function, so each block is built when its
// case runs, and the name labels a failed expectation.
struct MalformedCase {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
};

class CombatHelperMalformedListTest : public CombatRig {};

// Works on its own copy, so the caller's bytes stay as they were. `at` is a byte offset from the
// start of the block, not a word index.
std::vector<uint8_t> WithWord(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    CombatMoveListBuilder::SetWord(bytes, at, value);
    return bytes;
}

// A field of the input sub-record of record 0.
size_t InputField(const std::vector<uint8_t>& bytes, uint32_t field)
{
    // The link is 16 bits wide and counts from its own place in the record, not from the block
    // start, hence at + link + field. It is copied out with memcpy because a byte offset promises
    // no alignment.
    uint16_t link;
    const size_t at = CombatMoveListBuilder::RecordField(0, Move::kInputRequirement);
    std::memcpy(&link, bytes.data() + at, sizeof(link));
    return at + link + field;
}

TEST_F(CombatHelperMalformedListTest, MalformedListsChooseNothing)
{
    // The undamaged default move can be chosen on an attack press, as
    // ArrayPastTheBlockReadsAsEmpty shows, so a refusal here comes from the damage. The builders
    // capture this vector by reference, so it has to outlive the table.
    const std::vector<CombatMoveDesc> one(1);
    const MalformedCase cases[] = {
        {"stride 0", [&] { return WithWord(CombatMoveListBuilder::Build(one), CombatMoveListBuilder::kRecordsAt, 0); }},
        {"stride 60",
         [&] { return WithWord(CombatMoveListBuilder::Build(one), CombatMoveListBuilder::kRecordsAt, 60); }},
        {"count past the block",
         [&] {
             std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(one);
             const uint16_t count = 400;
             // Byte 14 holds the 16-bit record count. The block still has one record, so a loop
             // that believed the 400 would run far past its end.
             std::memcpy(bytes.data() + 14, &count, sizeof(count));
             return bytes;
         }},
        {"node 600",
         [&] {
             return WithWord(CombatMoveListBuilder::Build(one), CombatMoveListBuilder::RecordField(0, Move::kNode),
                             600);
         }},
        {"node 547",
         [&] {
             // Nearer to the nodes in use than 600: a limit set too loosely, at 600 for instance,
             // would refuse the case above and still let this one through.
             return WithWord(CombatMoveListBuilder::Build(one), CombatMoveListBuilder::RecordField(0, Move::kNode),
                             547);
         }},
        {"input 9",
         [&] {
             std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(one);
             // The bytes are copied into WithWord, not moved: InputField reads the link from the
             // same vector in the same call, and the order in which arguments are evaluated is not
             // fixed.
             return WithWord(bytes, InputField(bytes, Move::kFirstInput), 9);
         }},
        {"second input 11",
         [&] {
             std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(one);
             return WithWord(bytes, InputField(bytes, Move::kSecondInput), 11);
         }},
        {"enemy link out of the block",
         [&] {
             std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(one);
             // Read unsigned, as InputField reads its link, this points 65520 bytes past the
             // field, far outside a block of one record.
             const uint16_t far = 0xFFF0;
             std::memcpy(bytes.data() + CombatMoveListBuilder::RecordField(0, Move::kEnemyRequirement), &far,
                         sizeof(far));
             return bytes;
         }},
        {"input link cut by the block end",
         [&] {
             std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(one);
             // The block ends in the middle of the input sub-record.
             const size_t input = InputField(bytes, 0);
             // Word 0 is the block's size. The bytes behind the new end are still in the vector,
             // so the sanitizer would not notice a read there; the refusal has to come from
             // checking against this size.
             CombatMoveListBuilder::SetWord(bytes, 0, static_cast<uint32_t>(input + 20));
             return bytes;
         }},
    };
    for (const MalformedCase& c : cases) {
        // Every case reuses the same list name, so the chooser is dropped first and Helper()
        // starts a new one on the damaged block, with no list or input left from the case before.
        mHelper.reset();
        // The block is exactly as long as built, so any read past it trips
        // the address sanitizer.
        AddBlock(kListNameBase + 22, c.build());
        Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
        // The press meets the default move's input requirement, which keeps input from being the
        // reason for the refusal.
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        Helper().CheckCombatInput();
        CombatHelperData record = RecordFor(target);
        CombatData data;
        EXPECT_FALSE(Helper().CheckCombatMove(data, record, false)) << c.name;
        EXPECT_EQ(data.mpMove, nullptr) << c.name;
        // A damaged move may leave at most the attack press in the mask. With three bits per
        // input, input 9 would land at bit 27, and input 11 would need a shift by 33, more than
        // the 32-bit word has.
        EXPECT_EQ(Helper().GetRelevantInputMask() & ~(H::kFlagPressed << 3), 0u) << c.name;
    }
}

TEST_F(CombatHelperMalformedListTest, GoodMovesOfAListSurviveABadNeighbour)
{
    std::vector<CombatMoveDesc> moves(2);
    moves[0].muiNode = 230;
    moves[1].muiNode = 231;
    std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(moves);
    // Damages the node of record 0 alone. Stride, count and record 1 stay valid, so the search has
    // to step over the bad record and carry on instead of dropping the list.
    CombatMoveListBuilder::SetWord(bytes, CombatMoveListBuilder::RecordField(0, Move::kNode), 9999);
    AddBlock(kListNameBase + 22, bytes);
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(target);
    CombatData data;
    ASSERT_TRUE(Helper().CheckCombatMove(data, record, false));
    EXPECT_EQ(data.muiCombatNode, 231u);
}

// An array leading out of the block reads as empty: no hero-state
// requirement, the move stays usable.
TEST_F(CombatHelperMalformedListTest, ArrayPastTheBlockReadsAsEmpty)
{
    std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(std::vector<CombatMoveDesc>(1));
    // An array field is two 16-bit halves, overwritten together here. Unlike the enemy link above,
    // which makes the move unusable when it leads out of the block, an array that does so counts
    // as having no entries.
    const uint16_t array[2] = {0x0100, 0x7FFF};
    std::memcpy(bytes.data() + CombatMoveListBuilder::RecordField(0, Move::kHeroStateBits), array, sizeof(array));
    AddBlock(kListNameBase + 22, bytes);
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(target);
    CombatData data;
    EXPECT_TRUE(Helper().CheckCombatMove(data, record, false));
}

TEST_F(CombatHelperMalformedListTest, TargetsOwnMoveShorterThanAMoveIsRefused)
{
    CombatMoveDesc own;
    own.muiNode = 310;
    std::vector<uint8_t> record = CombatMoveListBuilder::BuildRecord(own);
    // The first word now claims 64 bytes, less than a move needs, while the full record is still
    // in memory. The refusal therefore has to come from the stated size.
    CombatMoveListBuilder::SetWord(record, 0, 64);
    AddBlock(0x0E0E0003u, record);
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    // The target holds a bare pointer into the block, with no list around the move, so the checks
    // made on a list's stride and count do not cover it.
    target.mpOwnMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(Block(0x0E0E0003u));
    Helper().ForceBlockedAttack(target.Handle());
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData data = RecordFor(target);
    CombatData chosen;
    EXPECT_FALSE(Helper().CheckCombatMove(chosen, data, false));
}

} // namespace

} // namespace CombatHelperMalformedListTest_cpp
