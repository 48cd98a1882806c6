// Subtitle messages to the subtitle object, the renderer's list of drawn
// texts and the default text style.
#include <bit>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "Engine/Audio2/ADSubtitleInfos2.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "HUDTestStrings.h"

namespace HUDTxtMgrImpTest_cpp {

namespace {

// Publishes a logic manager and a text manager of its own through the engine's global pointers, so
// that what the text manager posts lands in a list that Posted() can read back.
class HUDTxtSubtitleTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        // The object is only remembered here. Each test hands it to the text manager itself, so
        // the state without a subtitle object can be tested too.
        mpSubtitles = Listed();
        mStrings = std::make_unique<HUDTestStrings>();
        // Package 6, table 0: string 0 has two timed parts, string 1 none.
        romwriter::StringTable table = HUDTestStrings::Table({u"One", u"Two"});
        table.strings[0].subs = {{0, 1.5f, 2.5f}, {4, 2.5f, 4.0f}};
        table.strings[1].subs = {};
        // The package number stands above bit 20 of a string handle: 6 << 20 is 0x00600000, string
        // 0, and 0x00600001 is string 1.
        mStrings->Enter(6, {table});
    }
    void TearDown() override
    {
        // Goes in the reverse order of SetUp, and each global pointer is cleared before the
        // manager behind it is destroyed.
        mStrings.reset();
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
        GOGameObjTestFixture::TearDown();
    }

    // The posted subtitle messages of the first flush point.
    std::vector<HUDSubtitleMsgData> Posted() const
    {
        std::vector<HUDSubtitleMsgData> out;
        for (const GLPostedMessage* m = mLogicMgr->GetPhaseList(0).GetHead(); m != nullptr; m = m->mpNext) {
            // These are EXPECT and not ASSERT checks because ASSERT returns without a value, which
            // a function that returns a vector cannot do.
            EXPECT_EQ(m->muiId, HUDSubtitleMsgData::kMessageId);
            EXPECT_EQ(m->mhTarget, mpSubtitles->GetHandle());
            EXPECT_EQ(m->muiLength, sizeof(HUDSubtitleMsgData));
            HUDSubtitleMsgData msg;
            // Copied out as bytes, so the result does not depend on the payload's alignment or on
            // how long the message stays in the list.
            std::memcpy(&msg, m->mpPayload, sizeof msg);
            out.push_back(msg);
        }
        return out;
    }

    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    std::unique_ptr<HUDTestStrings> mStrings;
    GOGameObj* mpSubtitles = nullptr;
};

TEST_F(HUDTxtSubtitleTest, SoundSubtitleIsPostedWithTheFirstPartsTimes)
{
    const ADSubtitleInfos2 info{0x00600000, 0x5EC0};
    mTexts->CheckForSubtitle2(info, 0xA0D10, 0x00070001, 9);
    EXPECT_TRUE(Posted().empty()) << "no subtitle object yet";

    mTexts->SetSubtitleObject(mpSubtitles);
    mTexts->CheckForSubtitle2(info, 0xA0D10, 0x00070001, 9);
    mTexts->CheckForSubtitle2({0x00600001, 1}, 2, 3, 4);
    // Of the five calls made with a subtitle object, this one (-1) and the next (9 << 20, package
    // 9) are dropped. The handles 0x00600000, 0x00600001 and 0 remain, which makes three messages.
    mTexts->CheckForSubtitle2({0xFFFFFFFFu, 1}, 2, 3, 4);
    mTexts->CheckForSubtitle2({0x00900000, 1}, 2, 3, 4);
    mTexts->CheckForSubtitle2({0, 1}, 2, 3, 4);
    const std::vector<HUDSubtitleMsgData> posted = Posted();
    ASSERT_EQ(posted.size(), 3u) << "string -1 and an unloaded package send nothing";
    const HUDSubtitleMsgData& first = posted[0];
    EXPECT_EQ(first.muiAudio, 0xA0D10u);
    EXPECT_EQ(first.muiResource, 0x00070001u);
    EXPECT_EQ(first.mhString, 0x00600000u);
    EXPECT_EQ(first.muiSubStringCount, 2u);
    EXPECT_EQ(first.muiMovieValue, 0u);
    EXPECT_EQ(first.mfStart, 1.5f);
    EXPECT_EQ(first.mfEnd, 2.5f);
    EXPECT_EQ(first.muiInfoOrTime, 0x5EC0u);
    EXPECT_EQ(first.muiSoundValue, 9u);
    EXPECT_EQ(first.muiZero, 0u);
    EXPECT_EQ(posted[1].muiSubStringCount, 0u);
    EXPECT_EQ(posted[1].mfStart, 0.0f);
    EXPECT_EQ(posted[2].mhString, 0u) << "handle 0 gives no times";
    EXPECT_EQ(posted[2].muiSubStringCount, 0u);
}

TEST_F(HUDTxtSubtitleTest, MovieSubtitleIsSentOnlyForALoadedPackage)
{
    mTexts->SetSubtitleObject(mpSubtitles);
    GLLogicInstance* logic = AddLogic(mpSubtitles);
    (void)logic;
    // A global handle is read as a package handle: package 0 is not loaded.
    const StringHandle ignored[] = {0, 0xFFFFFFFFu, 5, 0x00900000};
    // The handles 0 and 5 both have package number 0, as 5 >> 20 is 0. The sound path differs:
    // there handle 0 is still posted, without times.
    for (StringHandle handle : ignored)
        mTexts->CheckForSubtitleInMovie(handle, 3, 1.25f);
    EXPECT_EQ(mLogic.Count("SendMessage"), 0u);

    mTexts->CheckForSubtitleInMovie(0x00600000, 3, 1.25f);
    ASSERT_EQ(mLogic.Count("SendMessage"), 1u);
    EXPECT_EQ(mLogic.mCalls.back().id, HUDSubtitleMsgData::kMessageId);
    EXPECT_TRUE(Posted().empty()) << "sent at once, not posted";
}

TEST(HUDTxtMgrImpTest, InactiveTextsLeaveTheList)
{
    auto texts = std::make_unique<HUDTxtMgrImp>();
    HUDDrawnTextLink a;
    HUDDrawnTextLink b;
    HUDDrawnTextLink c;
    texts->AddDrawnText(&a, 100);
    texts->AddDrawnText(&b, 69);
    texts->AddDrawnText(&c, 70);
    // The stamp goes back from 100 to 69. That the text is dropped below shows that the newest
    // stamp counts, not the highest.
    texts->AddDrawnText(&a, 69);
    EXPECT_EQ(texts->GetDrawnTextCount(), 3u) << "a listed text is only stamped again";

    // At frame 100: 69 lies 31 frames behind, 70 exactly 30.
    texts->RemoveInactiveHUDTexts(100);
    // More than 30 frames behind means removal, so both texts stamped 69 go and the one stamped 70
    // stays.
    EXPECT_EQ(texts->GetDrawnTextCount(), 1u);
    EXPECT_EQ(texts->GetFirstDrawnText(), &c);
    EXPECT_FALSE(a.mbInList);
    EXPECT_FALSE(b.mbInList);
    EXPECT_TRUE(c.mbInList);
    EXPECT_EQ(c.mpPrev, nullptr);
    EXPECT_EQ(c.mpNext, nullptr);

    // The frame counter wraps.
    HUDDrawnTextLink d;
    texts->AddDrawnText(&d, 0xFFFFFFF0u);
    // Counted modulo 2^32, frame 5 comes 21 frames after 0xFFFFFFF0 (16 up to the wrap, then 5),
    // so the text stays. Frame 0x1F comes 47 after it and drops the text.
    texts->RemoveInactiveHUDTexts(5);
    EXPECT_TRUE(d.mbInList);
    texts->RemoveInactiveHUDTexts(0x1F);
    EXPECT_FALSE(d.mbInList);
    // The links were declared after the manager and would be destroyed before it, so it is
    // destroyed here while they still exist.
    texts.reset();
    EXPECT_FALSE(c.mbInList) << "the manager unlinks what is left";
}

TEST(HUDTxtMgrImpTest, DefaultStyleTakesOnlyALoadedResource)
{
    // The style is reached through the class and not through an object, so this first check holds
    // only if nothing earlier in the process has set one.
    EXPECT_EQ(HUDTxtMgrBC::GetDefaultStyle(), kNoResourceHandle);
    HUDTxtMgrBC::SetDefaultStyle(kNoResourceHandle);
    HUDTxtMgrBC::SetDefaultStyle(0x00120034);
    EXPECT_EQ(HUDTxtMgrBC::GetDefaultStyle(), kNoResourceHandle) << "a handle that resolves to nothing";
}

} // namespace

} // namespace HUDTxtMgrImpTest_cpp
