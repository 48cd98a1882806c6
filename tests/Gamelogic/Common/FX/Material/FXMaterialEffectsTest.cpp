// Material effects traced through the material-animation calls they make:
// the chaining module on a moving object's own materials and the chaining
// object on an environment (play modes, end messages, seeded loop choices,
// automatic outros), the multi-material manager's sequences and the
// material swapper.
#include <gtest/gtest.h>

#include "../FXMovingFixture.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Gamelogic/Common/FX/Material/FXEnvMatAnimChaining.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimChain.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimWorld.h"
#include "Gamelogic/Common/FX/Material/FXMatSwapper.h"
#include "Gamelogic/Common/FX/Material/FXMultiMaterialsManager.h"
#include "Gamelogic/Common/FX/MovingObject/FXMovingObject.h"

namespace FXMaterialEffectsTest_cpp {

namespace {

using Chain = FXMatAnimChain;
// Entry size the chaining module accepts. The fields written here end at byte 44, yet a table with
// 52-byte entries is read as empty, so the tests need the full 56.
constexpr uint32_t kEntryStride = 56;
constexpr uint32_t kLoopStride = 20;

struct Loop {
    uint32_t anim;
    float weight;
};

// One entry of a chaining table as the tests describe it. An intro or outro of 0 means the entry
// has none, and an empty loop list sends it from the intro straight to the outro. The material is
// a small index; the builders add kMaterialBase, and the notes print the bare index again.
struct EntryData {
    uint32_t material;
    uint32_t flag1 = 0;
    uint32_t flag2 = 0;
    uint32_t intro = 0;
    uint32_t outro = 0;
    std::vector<Loop> loops;
    float outroMin = 0.0f;
    float outroMax = 0.0f;
};

} // namespace

class FXMaterialEffectsTest : public FXMovingFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the classes are then added to the test
        // class table from which MakeObject takes them by name.
        FXMovingFixture::SetUp();
        TestLogicClasses::Add("FXMovingObject", &GLInstanciateFXMovingObject);
        TestLogicClasses::Add("FXEnvMatAnimChaining", &GLInstanciateFXEnvMatAnimChaining);
        TestLogicClasses::Add("FXMultiMaterialsManager", &GLInstanciateFXMultiMaterialsManager);
        TestLogicClasses::Add("FXMatSwapper", &GLInstanciateFXMatSwapper);
    }

    // The chaining block of a moving object, entries at their own layout.
    static FXRecord ChainBlock(const std::vector<EntryData>& entries, uint32_t stride = kEntryStride)
    {
        // The 16 bytes are the fixed part, whose word at 12 refers to the entry table. The low 16
        // bits of that word are an offset counted from the word itself, which is why 12 is added
        // whenever the table is located again.
        FXRecord block(FXMatAnimChainingModule::kBlockType, 16);
        Records(block, 12, uint32_t(entries.size()), stride, [&](uint32_t at, uint32_t i) {
            const EntryData& e = entries[i];
            block.U(at + 12, e.flag1).U(at + 16, e.flag2).U(at + 20, e.intro).U(at + 24, e.outro);
            block.U(at + 28, kMaterialBase + e.material);
            // The outro times take bytes 36 to 43 of an entry, so a shorter stride must skip them
            // or they would run into the next entry.
            if (stride >= 44)
                block.F(at + 36, e.outroMin).F(at + 40, e.outroMax);
        });
        // The loop lists come after the whole entry table, because each one is hung on the
        // reference at byte 32 of its entry and that place is known only once word 12 is filled.
        // With the default stride, entry 1 has its reference at table start + 56 + 32.
        for (size_t i = 0; i < entries.size(); ++i)
            AddLoops(block, (block.W(12) & 0xFFFF) + 12 + uint32_t(i) * stride + 32, entries[i].loops);
        return block;
    }

    // Hangs a loop list on the reference word at the offset. Each 20-byte record holds the
    // animation at 12 and its weight at 16.
    static void AddLoops(FXRecord& r, uint32_t offset, const std::vector<Loop>& loops)
    {
        Records(r, offset, uint32_t(loops.size()), kLoopStride,
                [&](uint32_t at, uint32_t i) { r.U(at + 12, loops[i].anim).F(at + 16, loops[i].weight); });
    }

    // Builds a moving object whose only block is the chaining table and runs one frame of no
    // duration. The chain is not started by this; the tests send kMsgStart themselves.
    GOGameObj* Chained(const std::vector<EntryData>& entries, uint32_t stride = kEntryStride)
    {
        GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF0, 12), {ChainBlock(entries, stride)});
        Frame(object, 0.0f);
        return object;
    }

    // Tells the object that an animation on one of its materials has ended, which is what moves an
    // entry from intro to loop or outro. The message carries the bare material index, without the
    // kMaterialBase that the blocks add.
    static void End(GOGameObj* object, uint32_t material)
    {
        ANMaterialAnimEnd_MsgData end{0, material, object->GetHandle(), kNoMaterialAnimHandle};
        Send(object, ANMaterialAnim::kMsgMaterialAnimEnd, &end);
    }

    // Joins the calls noted so far, one per line, and empties the list, so each expectation covers
    // just the calls since the previous one.
    std::string TakeNotes()
    {
        std::string all;
        for (const std::string& n : mNotes)
            all += n + "\n";
        mNotes.clear();
        return all;
    }
};

TEST_F(FXMaterialEffectsTest, PlayModesFollowTheEntryFlags)
{
    struct Case {
        const char* name;
        EntryData entry;
        std::string expected;
    };
    // The notes print animations in decimal: 0x21 is a33, 0x22 is a34 and 0x31 is a49. An intro
    // plays in mode 4. A loop starts from mode 5, flag 1 adds 2 and flag 2 takes 1 away, giving 7,
    // 4, or 6 with both; flag 1 also turns the outro from mode 0 into 2.
    const std::vector<Case> cases = {
        {"no loops: intro then outro", {1, 0, 0, 0x21, 0x22, {}}, "play m1 a33 mode 4\nplay m1 a34 mode 0\n"},
        {"no loops, flag 1: outro mode 2", {1, 1, 0, 0x21, 0x22, {}}, "play m1 a33 mode 4\nplay m1 a34 mode 2\n"},
        {"loop, no flags", {2, 0, 0, 0x21, 0x22, {{0x31, 1.0f}}}, "play m2 a33 mode 4\nplay m2 a49 mode 5\n"},
        {"loop, flag 1", {2, 1, 0, 0x21, 0x22, {{0x31, 1.0f}}}, "play m2 a33 mode 4\nplay m2 a49 mode 7\n"},
        {"loop, flag 2", {2, 0, 1, 0x21, 0x22, {{0x31, 1.0f}}}, "play m2 a33 mode 4\nplay m2 a49 mode 4\n"},
        {"loop, both flags", {2, 1, 1, 0x21, 0x22, {{0x31, 1.0f}}}, "play m2 a33 mode 4\nplay m2 a49 mode 6\n"},
        {"no intro: straight to a loop", {3, 0, 0, 0, 0x22, {{0x31, 1.0f}}}, "play m3 a49 mode 5\n"},
        {"nothing to play: the material stops", {3, 0, 0, 0, 0, {}}, "stop m3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GOGameObj* object = Chained({c.entry});
        // Drops whatever making the object noted, so the expected text begins with the start
        // message.
        mNotes.clear();
        Send(object, Chain::kMsgStart, nullptr);
        // Only an entry with an intro needs an end message to reach its second play; without one
        // the start message already plays the loop or stops the material.
        if (c.entry.intro != 0)
            End(object, c.entry.material);
        EXPECT_EQ(TakeNotes(), c.expected);
        // Once the outro plays, its end chooses nothing more.
        if (c.entry.loops.empty()) {
            End(object, c.entry.material);
            EXPECT_EQ(TakeNotes(), "");
        }
    }
}

TEST_F(FXMaterialEffectsTest, LoopsWeightedOneAndThreeChooseTheSecondThreeTimesInFour)
{
    // No intro, so the start message chooses a loop at once and every later end of material 1
    // chooses again.
    GOGameObj* object = Chained({{1, 0, 0, 0, 0x22, {{0x31, 1.0f}, {0x32, 3.0f}}}});
    Send(object, Chain::kMsgStart, nullptr);
    // The choice made by the start message is dropped; the counts below cover only the 400 ends.
    mNotes.clear();
    constexpr int kEnds = 400;
    for (int i = 0; i < kEnds; ++i)
        End(object, 1);
    int first = 0;
    int second = 0;
    for (const std::string& n : mNotes) {
        first += n == "play m1 a49 mode 5";
        second += n == "play m1 a50 mode 5";
    }
    // The sum shows that each end played one of the two loops, and neither an outro nor nothing.
    EXPECT_EQ(first + second, kEnds);
    // Weights 1 and 3 make 300 of 400 the expected share. The exact 308 belongs to the seeded
    // random sequence, so a change in the number or order of random draws alters it even when the
    // weighting stays right.
    EXPECT_EQ(second, 308);
}

TEST_F(FXMaterialEffectsTest, AutomaticOutroTimerIdsMapBackToTheirEntries)
{
    // Equal outro bounds leave no spread in the outro time. The entries differ in material,
    // animations and flag 1, so the note tells which of them a timer id reached.
    GOGameObj* object =
        Chained({{1, 0, 0, 0x21, 0x22, {{0x31, 1.0f}}, 1.0f, 1.0f}, {2, 1, 0, 0x23, 0x24, {{0x33, 1.0f}}, 1.0f, 1.0f}});
    Send(object, Chain::kMsgStart, nullptr);
    mNotes.clear();
    // A timer id is the entry index combined with kTimerBits. Index 1 is the entry of material 2,
    // whose outro 0x24 prints as a36, in mode 2 because of flag 1.
    FireTimer(object, 1 | Chain::kTimerBits);
    EXPECT_EQ(TakeNotes(), "play m2 a36 mode 2\n");
    // An id with the bits but beyond the table plays nothing.
    FireTimer(object, 5 | Chain::kTimerBits);
    EXPECT_EQ(TakeNotes(), "");
    // The entry in its outro chooses no loop at the outro's end.
    End(object, 2);
    EXPECT_EQ(TakeNotes(), "");
}

TEST_F(FXMaterialEffectsTest, StopPlaysEachOutroOnceAndLaterEndsAreIgnored)
{
    // Entry 0 has an outro and entry 1 has none, so a stop has to treat them differently.
    GOGameObj* object = Chained({{1, 0, 0, 0x21, 0x22, {{0x31, 1.0f}}}, {2, 0, 0, 0x23, 0, {{0x33, 1.0f}}}});
    Send(object, Chain::kMsgStart, nullptr);
    // Puts entry 0 into its outro before the stop; the note of that play is cleared below.
    FireTimer(object, 0 | Chain::kTimerBits);
    mNotes.clear();
    Send(object, Chain::kMsgStop, nullptr);
    // Entry 0 already plays its outro (the timer id above asked for it);
    // entry 1 has none and stops.
    EXPECT_EQ(TakeNotes(), "stop m2\n");
    // After the stop, an end on either material must not start a loop again, although both entries
    // have one.
    End(object, 1);
    End(object, 2);
    EXPECT_EQ(TakeNotes(), "");
}

TEST_F(FXMaterialEffectsTest, EntriesShorterThanTheirFieldsMakeAnEmptyTable)
{
    // With a stride of 52 the outro times still fit, and only the last four bytes of the entry are
    // missing. That is enough for the table to count no entries and for the start message to play
    // nothing.
    GOGameObj* object = Chained({{1, 0, 0, 0x21, 0x22, {}}}, 52);
    Send(object, Chain::kMsgStart, nullptr);
    EXPECT_EQ(TakeNotes(), "");
    EXPECT_EQ(As<FXMovingObject>(object)->GetMaterialModule().GetChain().GetEntryCount(), 0u);
}

TEST_F(FXMaterialEffectsTest, EnvironmentChainingReadsItsOwnLayoutAndStopsOnDeActivate)
{
    // Here the block is the argument record of the object itself: the environment is at 12 and the
    // entry reference at 16, so offsets into the table count from 16 instead of 12.
    FXRecord args(0xF1, 20);
    args.U(12, kEnvironment);
    // The material comes first in this layout, followed by intro and outro. With the word at 36
    // set, the loop plays in mode 7 and the outro in mode 2, as flag 1 does for a moving object.
    Records(args, 16, 1, kEntryStride, [&](uint32_t at, uint32_t) {
        args.U(at + 12, kMaterialBase + 4).U(at + 16, 0x21).U(at + 20, 0x22).U(at + 36, 1).U(at + 52, 0);
    });
    AddLoops(args, (args.W(16) & 0xFFFF) + 16 + 32, {{0x31, 1.0f}});
    GOGameObj* object = MakeObject("FXEnvMatAnimChaining", args);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Chain::kMaskMaterialChaining, 0u);
    Send(object, Chain::kMsgStart, nullptr);
    End(object, 4);
    EXPECT_EQ(TakeNotes(), "env play m4 a33 mode 4\nenv play m4 a49 mode 7\n");
    // Deactivating plays the outro 0x22 (a34) of the running loop instead of cutting the material
    // off.
    Send(object, FXEnvMatAnimChaining::kMsgDeActivate, nullptr);
    EXPECT_EQ(TakeNotes(), "env play m4 a34 mode 2\n");
}

// Drives the manager through its add, remove and animation end messages. The animations are
// derived from the material index, so a note shows both the sequence and its phase.
class FXMultiMaterialsManagerTest : public FXMaterialEffectsTest {
protected:
    using Manager = FXMultiMaterialsManager;

    // Requests a sequence whose intro, loop and outro are 0x40, 0x60 and 0x80 plus the material
    // index. Material 3 therefore plays a67, a99 and a131. Unless a loop time is given, the loop
    // runs until a removal.
    void Add(GOGameObj* manager, GameObjHandle object, uint32_t material, float loopTime = Manager::kEndless)
    {
        Manager::MultiMaterialsInfo info{
            object, kMaterialBase + material, 0x40 + material, 0x60 + material, 0x80 + material, loopTime, 0};
        Send(manager, Manager::kMsgAdd, &info);
    }
};

TEST_F(FXMultiMaterialsManagerTest, TheSixteenthSequenceWaitsUntilOneEnds)
{
    GOGameObj* manager = MakeObject("FXMultiMaterialsManager", FXRecord(0xF2, 12));
    GOGameObj* model = Built("Model");
    EXPECT_EQ(Manager::GetHandle(), manager->GetHandle());
    // Fills every place, using materials 0 to kMaxSequences - 1.
    for (uint32_t i = 0; i < Manager::kMaxSequences; ++i)
        Add(manager, model->GetHandle(), i);
    mNotes.clear();
    // One request too many: it plays nothing and leaves the count as it was.
    Add(manager, model->GetHandle(), Manager::kMaxSequences);
    EXPECT_EQ(TakeNotes(), "");
    EXPECT_EQ(As<Manager>(manager)->GetSequenceCount(), Manager::kMaxSequences);
    // Sequence 3: intro end starts its loop, removal plays the outro, the
    // outro's end frees its place.
    ANMaterialAnimEnd_MsgData end{0, 3, model->GetHandle(), kNoMaterialAnimHandle};
    // The same end message is sent twice, and its effect depends on the phase: the first ends the
    // intro and starts loop a99, the second ends the outro a131 and frees the place.
    Send(manager, ANMaterialAnim::kMsgMaterialAnimEnd, &end);
    Manager::MultiMaterialsRemoveInfo remove{model->GetHandle(), kMaterialBase + 3};
    Send(manager, Manager::kMsgRemove, &remove);
    Send(manager, ANMaterialAnim::kMsgMaterialAnimEnd, &end);
    EXPECT_EQ(TakeNotes(), "copy play m3 a99 mode 1\ncopy play m3 a131 mode 4\n");
    EXPECT_EQ(As<Manager>(manager)->GetSequenceCount(), Manager::kMaxSequences - 1);
    // The refused request did not start by itself when the place came free, as the notes above
    // hold only material 3. Sent again, it plays its intro, 0x40 + 15 = 79.
    Add(manager, model->GetHandle(), Manager::kMaxSequences);
    EXPECT_EQ(TakeNotes(), "copy play m15 a79 mode 4\n");
}

TEST_F(FXMultiMaterialsManagerTest, ALoopTimeRunsOutIntoTheOutroAndAnEmptyTableLeavesTheUpdate)
{
    GOGameObj* manager = MakeObject("FXMultiMaterialsManager", FXRecord(0xF2, 12));
    GOGameObj* model = Built("Model");
    Add(manager, model->GetHandle(), 2, 0.5f);
    ANMaterialAnimEnd_MsgData end{0, 2, model->GetHandle(), kNoMaterialAnimHandle};
    // Ends the intro, so the loop time of 0.5 starts to run with the frames that follow.
    Send(manager, ANMaterialAnim::kMsgMaterialAnimEnd, &end);
    mNotes.clear();
    Frame(manager, 0.25f);
    EXPECT_EQ(TakeNotes(), "");
    // The second quarter brings the loop to 0.25 + 0.25 = 0.5, and the outro 0x80 + 2 = 130 plays
    // without a removal request.
    Frame(manager, 0.25f);
    EXPECT_EQ(TakeNotes(), "copy play m2 a130 mode 4\n");
    Send(manager, ANMaterialAnim::kMsgMaterialAnimEnd, &end);
    EXPECT_EQ(As<Manager>(manager)->GetSequenceCount(), 0u);
    Frame(manager, 0.25f);
    // The frame after the last sequence is gone moves the manager out of its ordinary states.
    EXPECT_GE(CurrentState(manager), BaseObject::kFirstSpecialState);
    // Requests naming no object or material are ignored.
    Add(manager, kNoName, 1);
    EXPECT_EQ(As<Manager>(manager)->GetSequenceCount(), 0u);
}

class FXMatSwapperTest : public FXMaterialEffectsTest {
protected:
    static constexpr uint32_t kModel = 0x3D0;

    // One swap record: material 1 becomes material 2 on the model, and material 3 is animated with
    // 0x55 (a85) if the kind asks for it. The word at 20 of the arguments decides whether leaving
    // undoes the swap.
    FXRecord SwapperArgs(uint32_t kind, bool undoOnLeave)
    {
        FXRecord args(0xF3, 24);
        args.U(12, kNoName).U(20, undoOnLeave);
        Records(args, 16, 1, 40, [&](uint32_t at, uint32_t) {
            args.U(at + 12, kMaterialBase + 1).U(at + 16, kMaterialBase + 2).U(at + 20, kModel);
            args.U(at + 24, kMaterialBase + 3).U(at + 28, 0x55).U(at + 32, kind).U(at + 36, 1);
        });
        return args;
    }
};

TEST_F(FXMatSwapperTest, UndoWithoutASwapChangesNothing)
{
    const GameObjHandle model = EffectCopies::Template(kModel, GAMEOBJ_3DOBJ);
    GOGameObj* swapper =
        MakeObject("FXMatSwapper", SwapperArgs(FXMatSwapper::KIND_SWAP, true), {}, kEmitterName, false);
    mNotes.clear();
    // No frame has been run in this test, so there is no swap to take back; the model must stay
    // active and without a copy.
    As<FXMatSwapper>(swapper)->Undo();
    EXPECT_TRUE(GLAPIGameObj::IsActive(model, nullptr));
    EXPECT_TRUE(EffectCopies::Of(model).empty());
    EXPECT_EQ(TakeNotes(), "");
}

TEST_F(FXMatSwapperTest, ASwapReplacesTheObjectByAChildCopyAndUndoPutsItBack)
{
    const GameObjHandle model = EffectCopies::Template(kModel, GAMEOBJ_3DOBJ);
    BXVector3 at(3.0f, 1.0f, 2.0f);
    // Moves the model away from the origin, so that the copy's position of 0 below can only be
    // relative to its parent.
    GLAPIGameObj::SetPos(model, nullptr, nullptr, nullptr, &at);
    GOGameObj* swapper = MakeObject("FXMatSwapper", SwapperArgs(FXMatSwapper::KIND_SWAP_AND_ANIMATE, true));
    Frame(swapper, 0.0f);
    const std::vector<GameObjHandle> copies = EffectCopies::Of(model);
    // Stops the test here if there is no copy, since copies[0] is read next.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(TakeNotes(), "copy swap m1 m2\ncopy play m3 a85 mode 1\n");
    const EffectCopies::Placement placement = EffectCopies::PlacementOf(copies[0]);
    EXPECT_EQ(placement.mhParent, model);
    EXPECT_FLOAT_EQ(placement.mPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(placement.mUp.y, 1.0f);
    EXPECT_FLOAT_EQ(placement.mAt.z, 1.0f);
    // The original is only deactivated while the copy takes its place, which lets the undo bring
    // it back.
    EXPECT_FALSE(GLAPIGameObj::IsActive(model, nullptr));
    // A second action while done does nothing.
    Send(swapper, FXMatSwapper::kMsgRestart, nullptr);
    EXPECT_EQ(EffectCopies::Of(model).size(), 1u);
    Send(swapper, FXMatSwapper::kMsgDeActivate, nullptr);
    // The undo is checked after one more frame: the copy is gone, the model is active and the
    // swapper no longer counts as done.
    Frame(swapper, 0.0f);
    EXPECT_TRUE(EffectCopies::Of(model).empty());
    EXPECT_TRUE(GLAPIGameObj::IsActive(model, nullptr));
    EXPECT_FALSE(As<FXMatSwapper>(swapper)->IsDone());
}

class FXMatAnimWorldTest : public FXMaterialEffectsTest {
protected:
    static constexpr uint32_t kCue = 0xC0E;

    // Replaces three animation calls and the cue lookup on top of the base fixture. The other
    // animation calls are copied from the table in use, or marked as not initialised when there is
    // none.
    void SetUp() override
    {
        FXMaterialEffectsTest::SetUp();
        TestLogicClasses::Add("FXMatAnimWorld", &GLInstanciateFXMatAnimWorld);
        mSavedAnimation = gpAPIAnimation;
        if (gpAPIAnimation != nullptr)
            mAnimation = *gpAPIAnimation;
        else
            mAnimation.FillNotInit();
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle) {};
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& node,
                                    const AnimCuePlayParams* params) {
            char line[80];
            std::snprintf(line, sizeof(line), "cue play node %x flags %u cue %x", node.muiNameCRC,
                          params != nullptr ? params->muiFlags : 0u, params != nullptr ? params->muiCue : 0u);
            // The lambdas are stored as plain functions and cannot capture the test, so they reach
            // it through Self().
            static_cast<FXMatAnimWorldTest*>(Self())->Note(line);
            return 1u;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& node) {
            char line[40];
            std::snprintf(line, sizeof(line), "cue stop node %x", node.muiNameCRC);
            static_cast<FXMatAnimWorldTest*>(Self())->Note(line);
        };
        gpAPIAnimation = &mAnimation;
        // Only the cue kCue of the cue type is found. Its CRC also serves as the handle, so the
        // note prints c0e.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_ANIMATION_CUE && crc == kCue ? crc : kNoResourceHandle;
        };
    }

    void TearDown() override
    {
        // The global pointer must leave mAnimation before the fixture is destroyed, as the table
        // is a member of it.
        gpAPIAnimation = mSavedAnimation;
        FXMaterialEffectsTest::TearDown();
    }

    APIAnimation* mSavedAnimation = nullptr;
    APIAnimation mAnimation{};
};

TEST_F(FXMatAnimWorldTest, StartPlaysTheEnvironmentLoopsWithTheCueAndDeActivateStopsBoth)
{
    FXRecord args(0xF8, 24);
    args.U(FXMatAnimWorld::kArgCue, kCue).U(FXMatAnimWorld::kArgZone, kNoName);
    // Both entries are well formed, but only the first names an existing environment. It plays
    // 0x70 (a112) on material 5; the second must be passed over without disturbing the first or
    // the cue.
    Records(args, FXMatAnimWorld::kArgEntries, 2, 24, [&](uint32_t at, uint32_t i) {
        args.U(at + 12, kMaterialBase + 5 + i).U(at + 16, 0x70 + i).U(at + 20, i == 0 ? kEnvironment : 0xBAD);
    });
    GOGameObj* world = MakeObject("FXMatAnimWorld", args);
    EXPECT_EQ(GLAPIGameObj::GetGroupMask(world->GetHandle(), nullptr) & FXMatAnimWorld::kMaskGroups,
              FXMatAnimWorld::kMaskGroups);
    mNotes.clear();
    Send(world, FXMatAnimWorld::kMsgActivate, nullptr);
    // The second entry names no environment there is.
    EXPECT_EQ(TakeNotes(), "env play m5 a112 mode 1\ncue play node 5e26d394 flags 1 cue c0e\n");
    Send(world, FXMatAnimWorld::kMsgDeActivate, nullptr);
    // Only what was started is stopped: there is no stop for material 6 of the entry that was
    // passed over.
    EXPECT_EQ(TakeNotes(), "env stop m5\ncue stop node 5e26d394\n");
    EXPECT_FALSE(GLAPIGameObj::IsActive(world->GetHandle(), nullptr));
}

} // namespace FXMaterialEffectsTest_cpp
