// Voice-over scheduling: the property table, priorities, limits, waits,
// retains and pauses, as traces of the requests and notices each step gives.
#include "Gamelogic/Common/Audio/VO/VOManager.h"

#include <gtest/gtest.h>

#include "Gamelogic/Common/Audio/VO/VOClassAndTypeMapper.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"
#include "VOFixture.h"

namespace VOManagerTest_cpp {

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kBusA = 0xB0A;
constexpr uint32_t kBusB = 0xB0B;
constexpr uint32_t kBusC = 0xB0C;
// In a table row these stand for clearing lower priorities, clearing the same class and type and,
// after the bus, reaching the lines of all owners.
constexpr uint32_t kNo = 0;
constexpr uint32_t kYes = 1;

class VOManagerTest : public VOFixture {
protected:
    // One line of event on speaker for listener.
    static void Say(uint32_t event, GOGameObj* speaker, GOGameObj* listener)
    {
        // The listener goes in as the line's second object, the one that gets the started, skipped
        // and ended notices.
        VOManager::ScheduleVO(VO(event, speaker->GetHandle(), VO::kWholeObjectKey, listener->GetHandle()));
    }

    static uint32_t WaitingOf(GOGameObj* speaker)
    {
        auto list = VOManager::smWaitingVOs.Find(speaker->GetHandle());
        // A speaker without an entry in the map counts as having no waiting lines.
        return list != VOManager::smWaitingVOs.end() ? list->mValue.GetCount() : 0;
    }
};

} // namespace

TEST_F(VOManagerTest, InitReadsTheTableUntilARecordOutOfRange)
{
    // Class 1 type 2 on bus A, replaced by a later record; class 0 type 0 on
    // bus B; a type of 8 ends the table, so bus C stays unmapped.
    Manager({{2, 1.0f, 1, kLong, 1, kNo, kNo, kBusA, kNo},
             {0, 3.0f, 0, kLong, 2, kNo, kNo, kBusB, kNo},
             {2, 5.0f, 1, kLong, 3, kNo, kNo, kBusA, kNo},
             {8, 9.0f, 0, kLong, 1, kNo, kNo, kBusC, kNo},
             {3, 9.0f, 0, kLong, 1, kNo, kNo, kBusC, kNo}});
    // GetProperties takes the type first and then the class, while a table row has the type first
    // and the class third.
    ASSERT_NE(VOManager::GetProperties(2, 1), nullptr);
    EXPECT_EQ(VOManager::GetProperties(2, 1)->mfPriority, 5.0f);
    EXPECT_EQ(VOManager::GetProperties(2, 1)->muiMaxPlaying, 3u);
    ASSERT_NE(VOManager::GetProperties(0, 0), nullptr);
    // The row for type 3 is valid in itself but comes after the one with type 8, so it is not
    // read.
    EXPECT_EQ(VOManager::GetProperties(3, 0), nullptr);
    EXPECT_EQ(VOManager::GetProperties(8, 0), nullptr);

    const ResourceHandle a = AddEvent(0xEA, kBusA);
    const ResourceHandle c = AddEvent(0xEC, kBusC);
    Enums::VOPriorityClass_e cls;
    Enums::VOPriorityType_e type;
    VOClassAndTypeMapper::GetVOClassAndType(a, cls, type);
    EXPECT_EQ(cls, 1u);
    EXPECT_EQ(type, 2u);
    VOClassAndTypeMapper::GetVOClassAndType(c, cls, type);
    // Class 0 and type 0 are the fallback for an unmapped bus, and happen to be what bus B maps to
    // as well.
    EXPECT_EQ(cls, 0u);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(VOManager::smhMyHandle, mManager->GetHandle());
}

TEST_F(VOManagerTest, EqualPrioritiesPlayInSchedulingOrder)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    for (uint32_t event : {0xE1u, 0xE2u, 0xE3u})
        AddEvent(event, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    Say(0xE2, s, n);
    Say(0xE3, s, n);
    // The record would let four lines play, but one speaker says one line at a time, so e2 and e3
    // wait. Step lists the sound requests first and the notices after them.
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "n started e1"}));
    End(0);
    EXPECT_EQ(Step(), (Lines{"play e2 by s as 1", "n ended e1", "n started e2"}));
    End(1);
    EXPECT_EQ(Step(), (Lines{"play e3 by s as 2", "n ended e2", "n started e3"}));
    End(2);
    EXPECT_EQ(Step(), (Lines{"n ended e3"}));
    EXPECT_EQ(VOManager::smNbrPlayingVOsForClassType[0], 0u);
}

TEST_F(VOManagerTest, ClearLowerRemovesWaitingLinesOfEqualPriorityButNotThePlayingOne)
{
    // Class 1 (priority 2) clears lower or equal; class 0 (priority 1).
    Manager({{0, 2.0f, 1, kLong, 4, kYes, kNo, kBusA, kNo}, {0, 1.0f, 0, kLong, 4, kNo, kNo, kBusB, kNo}});
    AddEvent(0xE1, kBusA);
    AddEvent(0xE2, kBusA);
    AddEvent(0xE3, kBusA);
    AddEvent(0xE4, kBusB);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    // E1 finds the speaker idle and starts while it is being scheduled, so the lines after it meet
    // a playing line.
    Say(0xE1, s, n);
    Say(0xE4, s, n);
    Say(0xE2, s, n);
    // E2's clear took the lower E4 from the list.
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "n started e1", "n skipped e4"}));
    Say(0xE3, s, n);
    // The equal E2 goes; the playing E1 of equal priority is not stopped.
    EXPECT_EQ(Step(), (Lines{"n skipped e2"}));
    End(0);
    EXPECT_EQ(Step(), (Lines{"play e3 by s as 1", "n ended e1", "n started e3"}));
}

TEST_F(VOManagerTest, LowerPriorityPlayingLinesOfTheSpeakerAreSkipped)
{
    Manager({{0, 2.0f, 1, kLong, 4, kYes, kNo, kBusA, kNo}, {0, 1.0f, 0, kLong, 4, kNo, kNo, kBusB, kNo}});
    AddEvent(0xE1, kBusB);
    AddEvent(0xE2, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* other = Speaker("other");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    Say(0xE1, other, n);
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "play e1 by other as 1", "n started e1", "n started e1"}));
    // Only the speaker's own line goes (the record does not clear all
    // owners); the new line starts at once.
    Say(0xE2, s, n);
    EXPECT_EQ(Step(), (Lines{"play e2 by s as 2", "stop 0", "n started e2", "n skipped e1"}));
    // What plays now is E2 on s and the untouched E1 on the other speaker.
    EXPECT_EQ(VOManager::smPlayingVOs.GetCount(), 2u);
}

TEST_F(VOManagerTest, SameClassAndTypeClearSkipsThePlayingLine)
{
    Manager({{1, 1.0f, 2, kLong, 4, kNo, kYes, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    AddEvent(0xE2, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "n started e1"}));
    Say(0xE2, s, n);
    // The skip is posted to the manager and runs at the flush; the new line
    // has started already.
    EXPECT_EQ(Step(), (Lines{"play e2 by s as 1", "stop 0", "n started e2", "n skipped e1"}));
    // The end of the skipped sound changes nothing.
    End(0);
    EXPECT_EQ(Step(), Lines{});
    // The counts are indexed by type plus 8 times class, here 1 + 2 * 8 = 17. The skip already
    // took the first line off the count, so its late end must not lower it again.
    EXPECT_EQ(VOManager::smNbrPlayingVOsForClassType[1 + 2 * 8], 1u);
}

TEST_F(VOManagerTest, ANinthLineOfOneSpeakerIsDropped)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    for (uint32_t e = 0; e < 10; ++e)
        AddEvent(0xE0 + e, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    for (uint32_t e = 0; e < 10; ++e)
        Say(0xE0 + e, s, n);
    // Of the ten lines the first plays at once, the next eight fill the speaker's list and the
    // tenth finds no room.
    EXPECT_EQ(WaitingOf(s), 8u);
    Step();
    // Sounds 0 to 8 are the events e0 to e8, so the end of sound n starts event e1 + n, and the
    // end of sound 8 starts nothing.
    for (uint32_t sound = 0; sound < 9; ++sound) {
        End(sound);
        const Lines lines = Step();
        ASSERT_FALSE(lines.empty());
        if (sound < 8)
            EXPECT_EQ(lines[0], "play " + Hex(0xE1 + sound) + " by s as " + std::to_string(sound + 1));
        else
            EXPECT_EQ(lines, (Lines{"n ended e8"})) << "e9 was dropped";
    }
}

TEST_F(VOManagerTest, FourLinesPlayAtOnceAndAThirtyThirdSpeakerIsDropped)
{
    // The record allows 40 lines, far above the general limit of four, so that limit is the one
    // that takes effect.
    Manager({{0, 1.0f, 0, kLong, 40, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    GOGameObj* n = Listener("n");
    // With life paused first, nothing starts and each line stays on its speaker's list, which lets
    // the test fill the map of speakers.
    EXPECT_EQ(Send(mManager, VOManager::kMsgPauseAllLife, nullptr), 1u);
    std::vector<GOGameObj*> speakers;
    for (int i = 0; i < 33; ++i) {
        speakers.push_back(Speaker("s" + std::to_string(i)));
        Say(0xE1, speakers.back(), n);
    }
    EXPECT_EQ(VOManager::smWaitingVOs.GetCount(), 32u);
    EXPECT_EQ(Step(), Lines{}) << "nothing starts while life is paused";

    EXPECT_EQ(Send(mManager, VOManager::kMsgResumeAllLife, nullptr), 1u);
    // The resume starts lines while its message is handled, before the flush in Step.
    EXPECT_EQ(VOManager::smPlayingVOs.GetCount(), 4u);
    Lines lines = Step();
    EXPECT_EQ(lines.size(), 8u);
    // A speaker whose last waiting line starts leaves the map: 32 - 4 = 28.
    EXPECT_EQ(VOManager::smWaitingVOs.GetCount(), 28u);
    // A fifth speaker starts when one of the four ends.
    End(0);
    lines = Step();
    // One request to play, one notice of the end and one of the start.
    ASSERT_EQ(lines.size(), 3u);
    // Which speaker comes next is left open, so just the start of the line is compared.
    EXPECT_EQ(lines[0].substr(0, 8), "play e1 ");
    EXPECT_EQ(VOManager::smPlayingVOs.GetCount(), 4u);
    EXPECT_EQ(WaitingOf(speakers[32]), 0u);
}

TEST_F(VOManagerTest, AClassAtItsMostPlayingIsPassedOver)
{
    // Class 0 plays one at a time; class 1 more.
    Manager({{0, 5.0f, 0, kLong, 1, kNo, kNo, kBusA, kNo}, {0, 1.0f, 1, kLong, 4, kNo, kNo, kBusB, kNo}});
    AddEvent(0xA1, kBusA);
    AddEvent(0xA2, kBusA);
    AddEvent(0xB1, kBusB);
    GOGameObj* s1 = Speaker("s1");
    GOGameObj* s2 = Speaker("s2");
    GOGameObj* n = Listener("n");
    Say(0xA1, s1, n);
    Say(0xA2, s2, n);
    Say(0xB1, s2, n);
    // s2's higher class-0 line waits behind s1's; its class-1 line plays.
    EXPECT_EQ(Step(), (Lines{"play a1 by s1 as 0", "play b1 by s2 as 1", "n started a1", "n started b1"}));
    End(1);
    // A2 is next for s2, but the one place of class 0 is still taken by A1 on the other speaker.
    EXPECT_EQ(Step(), (Lines{"n ended b1"}));
    End(0);
    // The limit counts across speakers, so an end on s1 lets a line of s2 start.
    EXPECT_EQ(Step(), (Lines{"play a2 by s2 as 2", "n ended a1", "n started a2"}));
}

TEST_F(VOManagerTest, ALineOlderThanItsWaitIsSkippedAndTheNextTriedAtOnce)
{
    Manager({{0, 1.0f, 0, 2.0f, 4, kNo, kNo, kBusA, kNo}});
    for (uint32_t event : {0xE1u, 0xE2u, 0xE3u})
        AddEvent(event, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    Say(0xE2, s, n);
    At(5.0f);
    Say(0xE3, s, n);
    // E2 is 5 s old here, past its wait of 2 s, but no skip appears yet: the age is looked at when
    // the speaker is free for the next line. E3 was scheduled at 5 s and is still fresh.
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "n started e1"}));
    // E2's skip is posted to the manager and reaches the listener last.
    End(0);
    EXPECT_EQ(Step(), (Lines{"play e3 by s as 1", "n ended e1", "n started e3", "n skipped e2"}));
}

TEST_F(VOManagerTest, RetainsClearOnceHoldLinesAndTheLastReleaseStartsThem)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    for (uint32_t event : {0xE1u, 0xE2u, 0xE3u})
        AddEvent(event, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    Say(0xE2, s, n);
    Step();
    VOManager::RetainActivities();
    // The first retain stops the playing line and drops the waiting one, and the listener hears of
    // both as skipped.
    EXPECT_EQ(Step(), (Lines{"stop 0", "n skipped e1", "n skipped e2"}));
    VOManager::RetainActivities();
    Say(0xE3, s, n);
    EXPECT_EQ(Step(), Lines{}) << "the nested retain clears nothing and holds the line";
    VOManager::ReleaseActivities();
    // The count goes from 2 to 1, so E3 is still held; the next release brings it to 0 and starts
    // the line.
    EXPECT_EQ(Step(), Lines{});
    VOManager::ReleaseActivities();
    EXPECT_EQ(Step(), (Lines{"play e3 by s as 1", "n started e3"}));
    // One release more than there were retains leaves the count at 0 instead of making it
    // negative.
    VOManager::ReleaseActivities();
    EXPECT_EQ(VOManager::smiRetainCount, 0);
}

TEST_F(VOManagerTest, ClassThreeLinesAreSpokenByThePlayer)
{
    Manager({{0, 1.0f, 3, kLong, 4, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    GOGameObj* hero = Speaker("hero");
    // Class 3 replaces the given speaker with this hero, so the handle has to be set before the
    // line is scheduled.
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    EXPECT_EQ(Step(), (Lines{"play e1 by hero as 0", "n started e1"}));
    EXPECT_TRUE(VOManager::IsVOPlaying(0xE1));
}

TEST_F(VOManagerTest, LinesWithoutRecordOrEventDoNothing)
{
    Manager({{0, 1.0f, 1, kLong, 4, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusB);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    // Bus B is unmapped: class 0 type 0, which has no record.
    Say(0xE1, s, n);
    VOManager::ScheduleVO(VO(VO::kNoEvent, s->GetHandle()));
    // The listener of E1 gets no skipped notice either: a line without a record is dropped before
    // it is queued.
    EXPECT_EQ(Step(), Lines{});
    EXPECT_EQ(VOManager::smWaitingVOs.GetCount(), 0u);
}

TEST_F(VOManagerTest, ClearVOSkipsThePlayingAndTheFirstWaitingCopy)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    AddEvent(0xE2, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    Say(0xE1, s, n);
    Say(0xE1, s, n);
    Say(0xE2, s, n);
    Step();
    // The line passed in has no listener, so the match does not depend on it; the notices go to
    // the listener stored with the lines found.
    VOManager::ClearVO(VO(0xE1, s->GetHandle()));
    EXPECT_EQ(Step(), (Lines{"stop 0", "n skipped e1", "n skipped e1"}));
    // E2 is left waiting: the clear frees the speaker but starts no line by itself.
    EXPECT_EQ(WaitingOf(s), 1u);
    EXPECT_EQ(VOManager::smNbrPlayingVOsForClassType[0], 0u);
}

TEST_F(VOManagerTest, ALineStartedDuringALoadOnABusNotAllowedIsPausedAndHandedOver)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    // An audio manager with an empty bus list, so bus A is not among the buses allowed to play
    // during a load.
    GOGameObj* audio = Make("AudioManager", {0, 0x4A5C, 1, ArrayWord(3, 4, 0)});
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    BeginLoad();
    Say(0xE1, s, n);
    // The line starts as usual, notice included, and is paused right after; the audio manager then
    // counts it as paused.
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "pause 0", "n started e1"}));
    EXPECT_EQ(As<AudioManager>(audio)->GetPausedCount(), 1u);
    EndLoad();
}

TEST_F(VOManagerTest, CallsFromAnInitialisationArePostedToTheManager)
{
    Manager({{0, 1.0f, 0, kLong, 4, kNo, kNo, kBusA, kNo}});
    AddEvent(0xE1, kBusA);
    GOGameObj* s = Speaker("s");
    GOGameObj* n = Listener("n");
    TestLogic::sOnConstruct = nullptr;
    GOGameObj* caller = Built("caller");
    // Run inside the caller's initialisation.
    GLLogicInstance* instance = Instance(caller);
    // The flag and the push together make this instance the current one and mark it as
    // initialising, which is what the manager's calls react to. Both are undone before the checks.
    instance->AddFlags(GLLogicInstance::kFlagInInit);
    GLLogicMgrBC::PushLogicInstance(instance);
    Say(0xE1, s, n);
    VOManager::ClearAllVOs(true);
    GLLogicMgrBC::PopLogicInstance();
    instance->RemoveFlags(GLLogicInstance::kFlagInInit);
    // Neither call has touched the lists or made a request yet, since both are waiting as messages
    // until Step flushes them in order.
    EXPECT_EQ(VOManager::smWaitingVOs.GetCount(), 0u);
    EXPECT_EQ(mRequests.size(), 0u);
    // Scheduled, then cleared at once when the messages arrive.
    EXPECT_EQ(Step(), (Lines{"play e1 by s as 0", "stop 0", "n started e1", "n skipped e1"}));
}

} // namespace VOManagerTest_cpp
