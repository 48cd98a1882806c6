// The cutscene caption: shown as written even with '%' in it, cut at 259
// characters when the sender's text has no terminator, its other message
// accepted and its half-second fade.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Gamelogic/Common/HUD/HUDTempCutscene.h"
#include "HUDWorld.h"

namespace HUDTempCutsceneTest_cpp {

namespace {

// Recorded captions live in a function-local static because RecordSetString is installed as a
// plain function pointer and so cannot reach the fixture. The list outlives a test, which is why
// SetUp and TearDown both clear it.
std::vector<std::pair<HUDWndHandle, std::string>>& Shown()
{
    static std::vector<std::pair<HUDWndHandle, std::string>> shown;
    return shown;
}

void RecordSetString(HUDWndHandle window, const char* format, ...)
{
    // Twice the caption size, so a caption that was not cut would be recorded at its greater
    // length and fail the comparison.
    char text[2 * HUDTempCutscene::kCaptionBytes];
    va_list args;
    va_start(args, format);
    // Formatting as the real call would is what tests the '%' case: a caption passed as the format
    // itself would come out changed.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Shown().emplace_back(window, text);
}

class HUDTempCutsceneTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mHudWorld = std::make_unique<HUDWorld>();
        mHudWorld->Named(HUDTempCutscene::kWindowName);
        mhText = mHudWorld->Named(HUDTempCutscene::kTextWindowName);
        mHudWorld->API().TextWndSetString = &RecordSetString;
        Shown().clear();
    }
    void TearDown() override
    {
        Shown().clear();
        // The base fixture is torn down while the HUD world still exists, so nothing that runs
        // there finds the HUD API gone.
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    HUDWndHandle mhText = HUD::kNoWindow;
};

TEST_F(HUDTempCutsceneTest, CaptionIsShownAsWrittenAndCutAtItsLastByte)
{
    GOGameObj* caption = Game("HUDTempCutscene");
    const std::string full(HUDTempCutscene::kCaptionBytes, 'x');
    const struct {
        std::string sent;
        std::string shown;
    } cases[] = {
        {"50% done %s %n", "50% done %s %n"},
        {full, full.substr(0, HUDTempCutscene::kCaptionBytes - 1)},
    };
    for (const auto& c : cases) {
        char record[HUDTempCutscene::kCaptionBytes] = {};
        // std::string::copy adds no terminator. The short caption ends at the zeroed rest of the
        // record, while the full one fills it to the last byte and leaves none.
        c.sent.copy(record, sizeof(record));
        EXPECT_EQ(Send(caption, HUDTempCutscene::kMsgSetCaption, record), 1u);
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back().first, mhText);
        EXPECT_EQ(Shown().back().second, c.shown);
    }
    EXPECT_EQ(Send(caption, HUDTempCutscene::kMsgIgnored, nullptr), 1u);
    // The count is still one per case, so the ignored message was answered with 1 without setting
    // any text.
    EXPECT_EQ(Shown().size(), std::size(cases));
    EXPECT_FLOAT_EQ(As<HUDTempCutscene>(caption)->GetFadeTime(), HUDTempCutscene::kFadeTime);
    EXPECT_EQ(caption->pausableMask, 0u);
}

} // namespace

} // namespace HUDTempCutsceneTest_cpp
