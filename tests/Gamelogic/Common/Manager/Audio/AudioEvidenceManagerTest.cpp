/*
 * Drives the evidence manager with play calls, stop calls and dialogue notices, and checks which
 * dialogue requests leave it and what the owner hears back. SetUp builds the manager from a
 * hand-made block of six entries and places two recording objects around it, one under the
 * dialogue manager's handle and one as the owner. Dialogue requests are read from the log after
 * FlushAll. The recording dialogue object never answers a request, so a test has to send the
 * finished or stopped notice that moves the manager on. The playing state sits in statics of the
 * manager class.
 */
#include "Gamelogic/Common/Manager/Audio/AudioEvidenceManager.h"

#include <gtest/gtest.h>

#include "../../Audio/GameAudioFixture.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"

namespace AudioEvidenceManagerTest_cpp {

namespace {

using AEM = AudioEvidenceManager;

// Holds the four words that differ between entries, in the order SetUp writes them into the block.
struct Entry {
    uint32_t text;
    uint32_t list;
    uint32_t index;
    uint32_t dialogue;
};

// List 1 has five entries, more than the three records a query can take, and list 2 has one. The
// position in this array is what smbPlayIndex reports, and the last entry has no dialogue.
const Entry kEntries[] = {
    {0x7E1, 1, 10, 0xD10}, {0x7E2, 2, 11, 0xD11}, {0x7E3, 1, 12, 0xD12},
    {0x7E4, 1, 13, 0xD13}, {0x7E5, 1, 14, 0xD14}, {0x7E6, 1, 15, 0xFFFFFFFF},
};

class AudioEvidenceManagerTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        mpSavedHUD = gpAPIHUD;
        mHUD = APIHUD{};
        mHUD.FillNotInit();
        // The added 0x10000 makes a looked-up string differ from its key: text 0x7E1 must come
        // back as 0x107E1.
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc + 0x10000; };
        gpAPIHUD = &mHUD;

        GOGameObj* dialogues = Built("Dialogues");
        Logic(dialogues)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) {
            // The cast is made for any message, but the words are read only inside the two
            // matching branches, so other payloads may be null or shorter.
            const uint32_t* words = static_cast<const uint32_t*>(data);
            if (id == AudioManager::kMsgStartDialogue)
                mDialogues.push_back("start " + Hex(words[0]) + " for " + Hex(words[1]));
            if (id == AudioManager::kMsgStopDialogue)
                mDialogues.push_back("stop " + Hex(words[0]));
            return logic.BaseLogic::HandleMessage(id, data);
        };
        DialogManager::smhMyHandle = dialogues->GetHandle();
        mOwner = Built("Screen");
        Logic(mOwner)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) {
            if (id == AEM::kMsgEvidenceEnded)
                mEnded.push_back(*static_cast<const uint32_t*>(data));
            return logic.BaseLogic::HandleMessage(id, data);
        };

        std::vector<uint32_t> words = Header();
        // The array word sits at word 3 and its elements start at word 4, right behind it.
        words.push_back(ArrayWord(3, 4, static_cast<uint32_t>(std::size(kEntries))));
        for (const Entry& e : kEntries)
            words.insert(words.end(), {28u, 0xE7E7u, 1u, e.text, e.list, e.index, e.dialogue});
        mManager = Make("AudioEvidenceManager", words);
    }

    void TearDown() override
    {
        // mHUD dies with the fixture, so the global must stop pointing at it here.
        gpAPIHUD = mpSavedHUD;
        GameAudioFixture::TearDown();
    }

    // The payload is the address of the parameter and is valid only during this call.
    void Notice(uint32_t id, uint32_t dialogue) { Send(mManager, id, &dialogue); }

    APIHUD mHUD{};
    APIHUD* mpSavedHUD = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mOwner = nullptr;
    std::vector<std::string> mDialogues;
    std::vector<uint32_t> mEnded;
};

} // namespace

TEST_F(AudioEvidenceManagerTest, OneEvidencePlaysAtATimeAndItsEndIsToldToTheOwner)
{
    EXPECT_EQ(AEM::smhMyHandle, mManager->GetHandle());
    const std::string self = Hex(mManager->GetHandle());
    AEM::PlayAudioEvidences(12, mOwner->GetHandle());
    FlushAll();
    EXPECT_EQ(AEM::smbPlaying, 1);
    // Evidence index 12 is the third entry of kEntries, hence position 2.
    EXPECT_EQ(AEM::smbPlayIndex, 2u);

    // Another while one plays only stops the current one.
    AEM::PlayAudioEvidences(13, mOwner->GetHandle());
    FlushAll();
    EXPECT_EQ(AEM::smbPlayIndex, 2u);
    // A notice for another dialogue changes nothing; the stop notice of
    // the playing one ends it.
    Notice(AEM::kMsgDialogueFinished, 0xD13);
    // The earlier stop request was merely recorded, so the playing state ends with this notice.
    Notice(AEM::kMsgDialogueStopped, 0xD12);
    // The owner is told the evidence index 12, not the dialogue 0xD12.
    EXPECT_EQ(mEnded, (std::vector<uint32_t>{12}));
    EXPECT_EQ(AEM::smbPlaying, 0);

    // The second call now starts the new one; the stop request stops it.
    AEM::PlayAudioEvidences(13, mOwner->GetHandle());
    AEM::StopPlayingAudioEvidence();
    FlushAll();
    EXPECT_EQ(mDialogues,
              (std::vector<std::string>{"start d12 for " + self, "stop d12", "start d13 for " + self, "stop d13"}));

    // No entry with the index: nothing plays.
    Notice(AEM::kMsgAllDialoguesStopped, 0xD13);
    mDialogues.clear();
    AEM::PlayAudioEvidences(99, mOwner->GetHandle());
    FlushAll();
    EXPECT_EQ(AEM::smbPlaying, 0);
    // An entry without a dialogue plays (silently) until stopped.
    AEM::PlayAudioEvidences(15, mOwner->GetHandle());
    FlushAll();
    EXPECT_EQ(AEM::smbPlaying, 1);
    EXPECT_TRUE(mDialogues.empty());
}

TEST_F(AudioEvidenceManagerTest, TheListQueryFillsAtMostThreeRecordsOfItsList)
{
    AEM::ListQuery_MsgData query{};
    query.muiListKey = 1;
    Send(mManager, AEM::kMsgListQuery, &query);
    // List 1 matches indices 10, 12, 13, 14 and 15. The first three in block order fill the
    // records, and 14 and 15 are left out.
    const AEM::ListRecord expected[] = {{0x107E1, 1, 10, 0xD10}, {0x107E3, 1, 12, 0xD12}, {0x107E4, 1, 13, 0xD13}};
    for (uint32_t i = 0; i < AEM::kQueryRecordCount; ++i) {
        EXPECT_EQ(query.maRecords[i].muiText, expected[i].muiText) << i;
        EXPECT_EQ(query.maRecords[i].muiIndex, expected[i].muiIndex) << i;
        EXPECT_EQ(query.maRecords[i].muiDialogue, expected[i].muiDialogue) << i;
        EXPECT_EQ(query.maRecords[i].muiListKey, 1u) << i;
    }
    AEM::ListQuery_MsgData other{};
    other.muiListKey = 2;
    Send(mManager, AEM::kMsgListQuery, &other);
    EXPECT_EQ(other.maRecords[0].muiIndex, 11u);
    // List 2 has a single match; the query started zeroed, so index 0 marks the second record as
    // unfilled.
    EXPECT_EQ(other.maRecords[1].muiIndex, 0u);
}

} // namespace AudioEvidenceManagerTest_cpp
