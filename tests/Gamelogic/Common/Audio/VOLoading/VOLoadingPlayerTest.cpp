// The loading-screen voice list: lines one after the other with their
// pauses, nothing once the persistent record says it was played, and the
// record written at a checkpoint.
#include "Gamelogic/Common/Audio/VOLoading/VOLoadingPlayer.h"

#include <gtest/gtest.h>

#include "../VO/VOFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"

namespace VOLoadingPlayerTest_cpp {

namespace {

using Lines = std::vector<std::string>;
using VLP = VOLoadingPlayer;

// The name Loader() gives the voice list; both persistence queries must carry it as their key.
constexpr uint32_t kName = 0x10AD;

class VOLoadingPlayerTest : public VOFixture {
protected:
    void SetUp() override
    {
        VOFixture::SetUp();
        Self() = this;
        mpSavedGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // The lambda captures nothing and finds the fixture through Self(), so Self() has to be
        // set before a timer is asked for. It notes the id and the seconds but runs no timer; the
        // tests fire timers themselves.
        mGameObj.TimerSingleShot = [](GameObjHandle, GetObjParams*, unsigned int id, float seconds, bool) {
            Self()->mNotes.push_back("timer " + Hex(id) + " " + Float(seconds));
            return 1u;
        };
        gpAPIGameObj = &mGameObj;
        mhSavedPersistence = PersistanceManager::smhMyHandle;
        GOGameObj* persistence = Built("persistence");
        PersistanceManager::smhMyHandle = persistence->GetHandle();
        // Plays the part of the persistence manager with one record. Reading the committed memory
        // yields null until the record has been asked for once through kMsgGetMemory, and that
        // request is what counts as storing it.
        Logic(persistence)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == PersistanceManager::kMsgGetCommittedMemory) {
                auto* query = static_cast<PersistanceManager::GetCommittedMemory_MsgData*>(data);
                EXPECT_EQ(query->muiKey, kName);
                query->mpData = mbStored ? &mRecord : nullptr;
                return 1u;
            }
            if (id == PersistanceManager::kMsgGetMemory) {
                auto* query = static_cast<PersistanceManager::GetMemory_MsgData*>(data);
                EXPECT_EQ(query->muiKey, kName);
                EXPECT_EQ(query->muiSize, VLP::kRecordSize);
                mbStored = true;
                query->mpData = &mRecord;
                return 1u;
            }
            return logic.BaseLogic::HandleMessage(id, data);
        };
        // 0xE2 is left out on purpose, so that a list can name an event that does not exist.
        AddEvent(0xE1);
        AddEvent(0xE3);
    }

    void TearDown() override
    {
        // The global points at a member of this fixture, so it must be put back before the fixture
        // goes away.
        gpAPIGameObj = mpSavedGameObj;
        PersistanceManager::smhMyHandle = mhSavedPersistence;
        VOFixture::TearDown();
        Self() = nullptr;
    }

    static VOLoadingPlayerTest*& Self()
    {
        static VOLoadingPlayerTest* self = nullptr;
        return self;
    }

    // Entries {event, pause}; the player initialised and started.
    GOGameObj* Loader(const std::vector<std::pair<uint32_t, float>>& entries)
    {
        // Four header words, the last describing the array whose entries begin at word 4. An entry
        // is five words, hence its leading size of 20 bytes.
        std::vector<uint32_t> words = {0, 0x4A5C, 1, ArrayWord(3, 4, static_cast<uint32_t>(entries.size()))};
        for (const auto& [event, pause] : entries)
            words.insert(words.end(), {20, 0xE17, 1, event, Word(pause)});
        mLoader = Make("VOLoadingPlayer", words, kName);
        mNames[mLoader->GetHandle()] = "loader";
        Instance(mLoader)->PostInit();
        return mLoader;
    }

    void EndLine(uint32_t sound)
    {
        // The argument counts the sounds played so far from 0, matching the number at the end of
        // each "play" line.
        ADSoundEnded_MsgData ended{0, SoundNumber(sound), mLoader->GetHandle()};
        Send(mLoader, ADSoundEnded_MsgData::kMsgSoundEnded, &ended);
    }

    bool Finished()
    {
        // The answer comes back through the byte, not the return value; if nobody writes it, the
        // list counts as unfinished.
        uint8_t finished = 0;
        Send(mLoader, VLP::kMsgIsFinished, &finished);
        return finished != 0;
    }

    APIGameObj mGameObj{};
    APIGameObj* mpSavedGameObj = nullptr;
    GameObjHandle mhSavedPersistence = kNoGameObjHandle;
    GOGameObj* mLoader = nullptr;
    // The record and its flag outlive a single loader, so a second Loader() call in the same test
    // meets what the first one stored.
    uint32_t mRecord = 0;
    bool mbStored = false;
};

} // namespace

TEST_F(VOLoadingPlayerTest, LinesFollowEachOtherWithTheirPauses)
{
    // The second entry's event does not exist: it is passed over.
    Loader({{0xE1, 0.0f}, {0xE2, 3.0f}, {0xE3, 1.5f}, {0xE1, 0.0f}});
    EXPECT_EQ(Step(), (Lines{"play e1 by loader as 0"}));
    EndLine(0);
    EXPECT_EQ(Step(), (Lines{"play e3 by loader as 1"})) << "no pause after the first line";
    EndLine(1);
    // A pause belongs to the line before it: the 1.5 of e3 is waited out after e3 ends. The 3.0 of
    // the skipped e2 entry never became a timer.
    EXPECT_EQ(Step(), (Lines{"timer a507ccbf 1.5"}));
    EXPECT_EQ(FireTimer(mLoader, 0x1234), 0u);
    EXPECT_EQ(Step(), Lines{}) << "another timer";
    FireTimer(mLoader, VLP::kTimerNextLine);
    EXPECT_EQ(Step(), (Lines{"play e1 by loader as 2"}));
    EXPECT_FALSE(Finished());
    // The last entry has no pause, so the end of its sound finishes the list without another
    // timer.
    EndLine(2);
    EXPECT_EQ(Step(), Lines{});
    EXPECT_TRUE(Finished());
}

TEST_F(VOLoadingPlayerTest, APlayedListDoesNotPlayAgainAndACheckpointMarksIt)
{
    Loader({{0xE1, 0.0f}});
    Step();
    // Starting a line does not touch the record; only the checkpoint message does.
    EXPECT_FALSE(mbStored);
    EXPECT_EQ(Send(mLoader, VLP::kMsgCheckpoint, nullptr), 1u);
    EXPECT_TRUE(mbStored);
    // The low byte alone is checked, as the played mark.
    EXPECT_EQ(mRecord & 0xFF, 1u);

    // A new player with the same name finds the committed record, so it plays nothing and is
    // finished from the start.
    Loader({{0xE1, 0.0f}});
    EXPECT_EQ(Step(), Lines{});
    EXPECT_TRUE(Finished());
}

} // namespace VOLoadingPlayerTest_cpp
