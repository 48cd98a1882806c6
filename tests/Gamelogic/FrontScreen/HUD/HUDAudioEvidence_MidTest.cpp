/*
 * Drives the audio evidence gallery, with a recorder standing in for the audio evidence manager.
 * The fixture builds the gallery's argument words by hand, opens it with an activate message and
 * feeds it stick and button input; the windows and the shared trace then show what it did. The
 * recorder never ends a recording by itself, so a test that reaches the viewing state has to send
 * the end notice through Ended to get back. The selection and the manager's handles are statics
 * that outlive a test, so TearDown resets them.
 */
#include <gtest/gtest.h>

#include "GalleryWorld.h"
#include "Gamelogic/FrontScreen/HUD/HUDAudioEvidence_Mid.h"

namespace HUDAudioEvidence_MidTest_cpp {

using Evidence = HUDAudioEvidence_Mid;

constexpr uint32_t kLockedTitle = 0x10C4ED10u;
constexpr uint32_t kLockedThumbnail = 0x10C4ED11u;
constexpr uint32_t kUnlockedThumbnail = 0x10C4ED12u;
constexpr uint32_t kTitleBase = 0xA2000000u;
// Recording i gets index 60 + i, so the list position 1 and the index 61 cannot be mistaken for
// each other in the trace.
constexpr uint32_t kIndexBase = 60;
constexpr uint32_t kStartTarget = 0x57A27000u;
constexpr uint32_t kEndTarget = 0xE7D00000u;
constexpr uint32_t kActionType = 0xAC710000u;

class AudioEvidenceTest : public GalleryWorld {
protected:
    static AudioEvidenceTest& A() { return static_cast<AudioEvidenceTest&>(W()); }

    void SetUp() override
    {
        GalleryWorld::SetUp();
        Evidence::smuiCurSelected = Kit::kNoSelection;
        for (uint32_t name : {Evidence::kPanelName, Evidence::kTitleName, Evidence::kLockedOverlayName})
            Window(name);
        Strip(Evidence::kCarouselNames);
        Recorder("starts", kStartTarget);
        Recorder("ends", kEndTarget);
        GOGameObj* manager = Recorder("evidence", 0xE71D0000u);
        AudioEvidenceManager::smhMyHandle = manager->GetHandle();
        // Turns the two manager messages into trace lines, such as play 61 and stop, and answers 1
        // to whatever comes in. No end notice follows from here.
        Logic(manager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == AudioEvidenceManager::kMsgPlay && data != nullptr)
                A().mTrace.push_back(
                    "play " + std::to_string(static_cast<const AudioEvidenceManager::Play_MsgData*>(data)->meIndex));
            if (id == AudioEvidenceManager::kMsgStop)
                A().mTrace.push_back("stop");
            return 1;
        };
        UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_AUDIOEVIDENCE, kIndexBase + 1);
        MakeGallery();
        mTrace.clear();
    }
    void TearDown() override
    {
        Evidence::smuiCurSelected = Kit::kNoSelection;
        AudioEvidenceManager::smhMyHandle = kNoGameObjHandle;
        AudioEvidenceManager::smhOwner = kNoGameObjHandle;
        GalleryWorld::TearDown();
    }

    // Three recordings, the second unlocked; one action fired at each start
    // and end of a recording.
    void MakeGallery()
    {
        std::vector<std::vector<uint32_t>> items;
        for (uint32_t i = 0; i < 3; ++i)
            items.push_back({kTitleBase + i, kIndexBase + i});
        // Args overwrites the first zero with the item list word, and the last two zeros leave
        // room for the action lists. Nine words come before the items, so the list word holds a
        // distance of 24 bytes and a count of 3, 0x00030018.
        mArgs = Args({0, kLockedTitle, kLockedThumbnail, kUnlockedThumbnail, 0, 0}, items);
        // An insert can move the vector's storage, so both lists are appended before Make gets the
        // words.
        AppendList(Evidence::kArgStartActions, kStartTarget);
        AppendList(Evidence::kArgEndActions, kEndTarget);
        mGallery = FrontEndWorld::Make("HUDAudioEvidence_Mid", 0x5FFB6C1Eu, &mArgs);
    }
    // A list of one action on target, linked from the field at offset.
    void AppendList(uint32_t offset, uint32_t target)
    {
        // The list word holds the distance from the field itself in its low half and the count 1
        // in its high half. Three items of five words end at word 24, so the first list starts at
        // byte 96 and, being eight words long, puts the second at byte 128.
        const uint32_t at = static_cast<uint32_t>(mArgs.size() * 4);
        mArgs[offset / 4] = (at - offset) | (1u << 16);
        mArgs.insert(mArgs.end(), {sizeof(GLActionArgs), 0x0AC7A000u, 1, target, 4u, 12, kActionType, 1});
        mArgs[0] = static_cast<uint32_t>(mArgs.size() * 4);
    }
    void Open()
    {
        SendFrom(mRecorders["extras"], mGallery, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mGallery, Evidence::STATE_ACTIVE));
        mTrace.clear();
    }
    // Needs the gallery open on the first recording; one push right then selects the second.
    void ToUnlocked()
    {
        StickX(1.0f);
        Settle();
        ASSERT_EQ(Evidence::smuiCurSelected, 1u);
        mTrace.clear();
    }
    uint32_t Ended()
    {
        uint32_t index = kIndexBase + 1;
        return SendFrom(mRecorders["evidence"], mGallery, AudioEvidenceManager::kMsgEvidenceEnded, &index);
    }

    std::vector<uint32_t> mArgs;
    GOGameObj* mGallery = nullptr;
};

TEST_F(AudioEvidenceTest, LockedRecordingShowsTheOverlayAndConfirmDoesNothing)
{
    Open();
    EXPECT_TRUE(Visible(Evidence::kLockedOverlayName));
    EXPECT_EQ(StringOf(Evidence::kTitleName), kLockedTitle);
    Press(Kit::kInputMenuSelect);
    Settle();
    EXPECT_EQ(StateOf(mGallery), Evidence::STATE_ACTIVE);
    EXPECT_FALSE(Has("sound confirm"));
    EXPECT_TRUE(Lines("play").empty());
    ToUnlocked();
    EXPECT_FALSE(Visible(Evidence::kLockedOverlayName));
    EXPECT_EQ(StringOf(Evidence::kTitleName), kTitleBase + 1);
    const int selected = SlotAt(Evidence::kCarouselNames, kFirstX + kSpacing);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(TextureOf(Evidence::kCarouselNames.mThumbnails[selected]), kUnlockedThumbnail);
    const int next = SlotAt(Evidence::kCarouselNames, kFirstX + 2 * kSpacing);
    ASSERT_GE(next, 0);
    EXPECT_EQ(TextureOf(Evidence::kCarouselNames.mThumbnails[next]), kLockedThumbnail);
}

// Play, back stops the recording but the list waits for the manager's
// notice; the start and end actions fire once each.
TEST_F(AudioEvidenceTest, PlaybackTrace)
{
    Open();
    ToUnlocked();
    Press(Kit::kInputMenuSelect);
    ASSERT_TRUE(RunTo(mGallery, Evidence::STATE_VIEWING));
    Step();
    EXPECT_EQ(Lines("play"), std::vector<std::string>{"play " + std::to_string(kIndexBase + 1)});
    EXPECT_EQ(Count("starts " + Hex(TriggerUtil::kMsgDoAction)), 1u);
    EXPECT_FALSE(Visible(Evidence::kPanelName));
    Press(Kit::kInputMenuBack);
    Settle();
    EXPECT_EQ(Count("stop"), 1u);
    // The stop request alone must not end the viewing state: no notice has come, so the gallery
    // still waits after 40 frames.
    EXPECT_EQ(StateOf(mGallery), Evidence::STATE_VIEWING);
    EXPECT_FALSE(Has("ends " + Hex(TriggerUtil::kMsgDoAction)));
    EXPECT_EQ(Ended(), 1u);
    ASSERT_TRUE(RunTo(mGallery, Evidence::STATE_ACTIVE));
    EXPECT_TRUE(Visible(Evidence::kPanelName));
    // Counted again after the return, to catch an action or a play sent a second time.
    EXPECT_EQ(Count("starts " + Hex(TriggerUtil::kMsgDoAction)), 1u);
    EXPECT_EQ(Count("ends " + Hex(TriggerUtil::kMsgDoAction)), 1u);
    EXPECT_EQ(Count("play " + std::to_string(kIndexBase + 1)), 1u);
}

// A tap on an arrow sets a touch flag, and the confirm of that tap is not
// a play.
TEST_F(AudioEvidenceTest, ConfirmIgnoredWhileATouchFlagIsSet)
{
    struct Case {
        uint32_t value;
        bool plays;
    };
    Open();
    ToUnlocked();
    // The playing case comes last because it leaves the active state that the other two start from
    // and end in.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE(c.value);
        Touch(mGallery, c.value);
        Press(Kit::kInputMenuSelect);
        Settle();
        EXPECT_EQ(StateOf(mGallery), c.plays ? Evidence::STATE_VIEWING : Evidence::STATE_ACTIVE);
    }
}

TEST_F(AudioEvidenceTest, StrayEndNoticeOutsidePlaybackIsIgnored)
{
    // Before activation the gallery still answers 1 but stays without a state.
    EXPECT_EQ(Ended(), 1u);
    Step();
    EXPECT_EQ(StateOf(mGallery), BaseObject::kNoState);
    Open();
    EXPECT_EQ(Ended(), 1u);
    Settle();
    EXPECT_EQ(StateOf(mGallery), Evidence::STATE_ACTIVE);
}

} // namespace HUDAudioEvidence_MidTest_cpp
