/*
 * Checks when a composite object's random voice module speaks and which cue it picks. The fixture
 * seeds the shared random generator and installs a voice manager double that records scheduled
 * lines. Tests build a module from an argument block, step it in whole seconds and read the
 * recorded lines back as frame and event pairs. The seeded test compares them with a model that
 * makes the same draws in the same order, so one extra or missing draw shifts the results that
 * follow.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVORandom.h"

#include <cstring>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Common/Audio/VO/VOManagerDouble.h"
#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace CompositeObjectVORandomTest_cpp {

namespace {

using VORandom = CompositeObjectVORandom;
constexpr uint32_t kSeed = 0x1234;
constexpr uint32_t kCueSize = 36;
constexpr uint32_t kFirstEvent = 0xE000;
constexpr uint32_t kNoName = 0xFFFFFFFF;
// With one second per frame, intervals in seconds can be read directly as frame counts.
constexpr float kStep = 1.0f;

struct Fields {
    uint32_t cues = 3;
    uint32_t bone = kNoName;
    uint32_t speaker = kNoName;
    float chance = 1.0f;
    float interval = 5.0f;
    uint32_t activeAtStart = 1;
    uint32_t repeats = 0;
};

// The cue array at `at` of w: count cues with events kFirstEvent + i.
void WriteCues(romwriter::ArgsRecordWriter& w, uint32_t at, uint32_t count)
{
    // The offset counts from the header at `at`, and the cues go wherever the writer stands now.
    // An empty array keeps offset 0.
    w.PatchU16(at, count != 0 ? static_cast<uint16_t>(w.Pos() - at) : 0);
    w.PatchU16(at + 2, static_cast<uint16_t>(count));
    // A cue takes 36 bytes: five words, four 16-bit values and two more words. The two list
    // headers therefore start at bytes 20 and 24, and the event is the last word, at byte 32.
    for (uint32_t i = 0; i < count; ++i)
        w.U32(kCueSize).U32(0xC0E).U32(1).U32(0).U32(0).U16(0).U16(0).U16(0).U16(0).U32(0).U32(kFirstEvent + i);
}

class CompositeObjectVORandomTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        // The generator is shared by the whole program, so its state is kept here and put back in
        // TearDown.
        mSavedSeed = MathUtil::smRandGen.GetState();
        MathUtil::smRandGen.SetSeed(kSeed);
        mVO.Install();
    }

    void TearDown() override
    {
        mVO.Remove();
        MathUtil::smRandGen.SetSeed(mSavedSeed);
        CompositeObjectFixture::TearDown();
    }

    static std::vector<uint8_t> Block(const Fields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kVORandomBlock);
        w.U16(0).U16(0).U32(f.bone).U32(f.speaker).U32(Bits(f.chance)).U32(Bits(f.interval));
        w.U32(f.activeAtStart).U32(f.repeats);
        // The cues are written last because the array header near the start can only be patched
        // once their position is known.
        WriteCues(w, VORandom::kArgCues, f.cues);
        return w.Build();
    }

    GOGameObj* MakeVO(const Fields& fields)
    {
        mBlockLists.push_back({Block(fields)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        return object;
    }

    static VORandom* Module(GOGameObj* object) { return static_cast<VORandom*>(Modules(object).mapModules[0]); }

    void Action(GOGameObj* object, const BaseArgs* action)
    {
        ActionContext context{kNoGameObjHandle, 0};
        context.mpAction = action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    // Frame numbers (from 1) and events of the lines said over count frames.
    std::vector<std::pair<int, uint32_t>> Run(GOGameObj* object, int count)
    {
        std::vector<std::pair<int, uint32_t>> said;
        for (int frame = 1; frame <= count; ++frame) {
            // Lines scheduled by earlier runs stay in the double, so only entries added during
            // this frame are taken. Frame numbers begin at 1 again with each call.
            const size_t before = mVO.Scheduled().size();
            Frame(object, kStep);
            for (size_t i = before; i < mVO.Scheduled().size(); ++i)
                said.push_back({frame, mVO.Scheduled()[i].muiEvent});
        }
        return said;
    }

    // What the module should say, drawn from a generator of its own seeded
    // the same way: chance draw, index draw, redraws against the last line.
    static std::vector<std::pair<int, uint32_t>> Expected(const Fields& f, int count)
    {
        RandGen rand(kSeed);
        std::vector<std::pair<int, uint32_t>> said;
        int last = -1;
        float timer = 0.0f;
        for (int frame = 1; frame <= count; ++frame) {
            // The timer starts at 0, so the first frame is already due. With an interval of 2 it
            // reads 2 after frame 1, 1 after frame 2 and 0 on frame 3, which is due again because
            // only values above 0 wait.
            timer -= kStep;
            if (timer > 0.0f)
                continue;
            timer = f.interval;
            // The draw is scaled to a fraction: 16384 becomes about 0.500015 and is skipped at a
            // chance of 0.5, while 32767 stays just below 1 and passes at a chance of 1. A skipped
            // turn still uses this draw and a full interval, but no index draw.
            if (f.chance < static_cast<float>(rand.Rand()) * 3.05185e-5f)
                continue;
            const uint32_t n = f.cues < VORandom::kMaxVOs ? f.cues : VORandom::kMaxVOs;
            int index = static_cast<int>(rand.Rand() % n);
            // Without repeats, an index equal to the last one is drawn again up to five times. A
            // single cue is exempt, since no other index could come up.
            if (f.repeats == 0 && n > 1) {
                for (int i = 0; i < 5 && index == last; ++i)
                    index = static_cast<int>(rand.Rand() % n);
                // If all five redraws failed, the next index is taken. With three cues and a last
                // index of 2 this gives 3, which is out of range, so the turn stays silent and 3
                // becomes the last index.
                if (index == last)
                    ++index;
            }
            if (index < static_cast<int>(n))
                said.push_back({frame, kFirstEvent + index});
            last = index;
        }
        return said;
    }

    uint32_t mSavedSeed = 0;
    VOManagerDouble mVO;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectVORandomTest, ThirtySecondsOfLinesFollowTheSeededDraws)
{
    struct Case {
        float chance;
        uint32_t repeats;
    };
    for (const Case c : {Case{1.0f, 0}, Case{1.0f, 1}, Case{0.5f, 0}}) {
        Fields f;
        f.chance = c.chance;
        f.repeats = c.repeats;
        f.interval = 2.0f;
        // Each case starts from the seed again, as the model does, so nothing may draw from the
        // generator between here and the first frame.
        MathUtil::smRandGen.SetSeed(kSeed);
        GOGameObj* object = MakeVO(f);
        const auto said = Run(object, 30);
        EXPECT_EQ(said, Expected(f, 30)) << c.chance << " " << c.repeats;
        // An interval of 2 makes frames 1, 3, 5 up to 29 due, which is 15 turns. A chance of 0.5
        // drops some of them, so its count is left to the model.
        if (c.chance == 1.0f) {
            EXPECT_EQ(said.size(), 15u);
        }
    }
}

TEST_F(CompositeObjectVORandomTest, ChanceOneSpeaksOnTheFirstUpdateAndEveryInterval)
{
    Fields f;
    f.activeAtStart = 0;
    GOGameObj* object = MakeVO(f);
    EXPECT_TRUE(Run(object, 3).empty());
    const BaseArgs start{BaseArgs::kHeaderSize, VORandom::kActionStart, 1};
    Action(object, &start);
    const auto said = Run(object, 16);
    std::vector<int> frames;
    for (const auto& [frame, event] : said)
        frames.push_back(frame);
    // Starting makes the next update due at once; after that the interval of 5 gives 1 + 5 = 6,
    // then 11 and 16.
    EXPECT_EQ(frames, (std::vector<int>{1, 6, 11, 16}));
    ASSERT_FALSE(mVO.Scheduled().empty());
    // With no speaker named, the object itself speaks, and no bone is passed on.
    EXPECT_EQ(mVO.Scheduled()[0].mhSpeaker, object->GetHandle());
    EXPECT_EQ(mVO.Scheduled()[0].muiValue, VORandom::kNoBone);

    const BaseArgs stop{BaseArgs::kHeaderSize, VORandom::kActionStop, 1};
    Action(object, &stop);
    // Ten frames span two intervals, so a timer left running would have been heard.
    EXPECT_TRUE(Run(object, 10).empty());
}

TEST_F(CompositeObjectVORandomTest, ASingleLineRepeatsEvenWithoutRepeats)
{
    Fields f;
    f.cues = 1;
    f.interval = 1.0f;
    GOGameObj* object = MakeVO(f);
    const auto said = Run(object, 4);
    EXPECT_EQ(said, (std::vector<std::pair<int, uint32_t>>{
                        {1, kFirstEvent}, {2, kFirstEvent}, {3, kFirstEvent}, {4, kFirstEvent}}));
}

TEST_F(CompositeObjectVORandomTest, TwentyCuesKeepSixteenAndPlayIndexOutsideDoesNothing)
{
    Fields f;
    f.cues = 20;
    // Keeps the module from speaking by itself, so the lines recorded below come from the play
    // actions.
    f.activeAtStart = 0;
    GOGameObj* object = MakeVO(f);
    VORandom* module = Module(object);
    ASSERT_EQ(module->GetVOCount(), VORandom::kMaxVOs);
    EXPECT_EQ(module->GetVO(15).muiEvent, kFirstEvent + 15);
    // The cue's action lists are read in place.
    const auto* cue = reinterpret_cast<const uint8_t*>(module->GetVO(3).mpActionRecord);
    // The pointers must lie inside the cue record itself, at the header offsets WriteCues
    // produces, not in a copy.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(module->GetVO(3).mpStartActions), cue + 20);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(module->GetVO(3).mpEndActions), cue + 24);

    struct PlayRecord {
        BaseArgs header;
        uint32_t index;
    };
    // 16 is the first index past the kept cues, 19 was in the block but was dropped, and
    // 0xFFFFFFFF would be -1 if read as signed. Only 3 may speak.
    for (uint32_t index : {16u, 19u, 0xFFFFFFFFu, 3u}) {
        const PlayRecord play{{sizeof(PlayRecord), VORandom::kActionPlayIndex, 1}, index};
        Action(object, &play.header);
    }
    // A record without its index plays nothing either.
    const BaseArgs bare{BaseArgs::kHeaderSize, VORandom::kActionPlayIndex, 1};
    Action(object, &bare);
    ASSERT_EQ(mVO.Scheduled().size(), 1u);
    EXPECT_EQ(mVO.Scheduled()[0].muiEvent, kFirstEvent + 3);
}

TEST_F(CompositeObjectVORandomTest, NewCuesReplaceTheListAndSpeakOnTheNextUpdate)
{
    Fields f;
    f.cues = 4;
    // Long enough that after the first line no further one is due within the test, so a line after
    // the swap must come from the new cues.
    f.interval = 100.0f;
    GOGameObj* object = MakeVO(f);
    ASSERT_EQ(Run(object, 2).size(), 1u);
    romwriter::ArgsRecordWriter w(VORandom::kActionSetCues);
    w.U16(0).U16(0);
    WriteCues(w, VORandom::kActionPayload, 1);
    const std::vector<uint8_t> bytes = w.Build();
    // The bytes are copied into words so that the record is aligned for access as BaseArgs, and it
    // stays alive past the frame that speaks from it.
    std::vector<uint32_t> record(bytes.size() / 4);
    std::memcpy(record.data(), bytes.data(), bytes.size());
    Action(object, reinterpret_cast<const BaseArgs*>(record.data()));
    EXPECT_EQ(Module(object)->GetVOCount(), 1u);
    EXPECT_EQ(Run(object, 1), (std::vector<std::pair<int, uint32_t>>{{1, kFirstEvent}}));
}

TEST_F(CompositeObjectVORandomTest, ANamedSpeakerSpeaksFromItsBone)
{
    constexpr uint32_t kSpeakerName = 0x5BEA;
    constexpr uint32_t kMouth = 0x3077;
    GOGameObj* speaker = Built("speaker");
    // The name must be in place before MakeVO, because the speaker is expected to be resolved as
    // soon as the module is built.
    Named(speaker, kSpeakerName);
    m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
        return crc == kMouth ? 6u : GLAPI3dObj::kNoBone;
    };
    Fields f;
    f.speaker = kSpeakerName;
    f.bone = kMouth;
    GOGameObj* object = MakeVO(f);
    EXPECT_EQ(Module(object)->GetSpeaker(), speaker->GetHandle());
    Run(object, 1);
    ASSERT_EQ(mVO.Scheduled().size(), 1u);
    EXPECT_EQ(mVO.Scheduled()[0].mhSpeaker, speaker->GetHandle());
    EXPECT_EQ(mVO.Scheduled()[0].muiValue, 6u);
}

} // namespace

} // namespace CompositeObjectVORandomTest_cpp
