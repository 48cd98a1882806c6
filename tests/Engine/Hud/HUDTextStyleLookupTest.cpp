// Text styles of text windows: the style named by the window chunk, found
// among the loaded text styles, or the default style when it names none;
// the default style takes only a loaded resource.
#include <array>

#include <gtest/gtest.h>

#include "../Resources/RZModelTestFixture.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/RZTextStyle.h"

namespace HUDTextStyleLookupTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kStyle = 0x57E1E001;
constexpr uint32_t kOther = 0x57E1E002;
constexpr uint32_t kFont = 0xF047E001;

// Restores the default style the tests set.
struct DefaultStyle : HUDTxtMgrBC {
    static void Forget() { suiDefaultStyleId = kNoResourceHandle; }
};

class HUDTextStyleLookupTest : public RZModelTest {
protected:
    void TearDown() override
    {
        DefaultStyle::Forget();
        RZModelTest::TearDown();
    }

    static std::array<uint32_t, 13> Words() { return {0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0}; }

    static ResourceHandle StyleOf(uint32_t styleCRC)
    {
        HUDTextWindow window(nullptr, HUDTextWndParam());
        window.SetPendingCRC(styleCRC, HUDTextWndParam::kNone);
        window.ResolveCRC();
        return window.GetStyleHandle();
    }
};

TEST_F(HUDTextStyleLookupTest, WindowsFindTheirStyleOrTheDefault)
{
    ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, {TextStyleRecord(kStyle, Words()), TextStyleRecord(kOther, Words())}));
    const ResourceHandle style = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kStyle, false);
    const ResourceHandle other = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kOther, false);
    ASSERT_NE(style, kNoResourceHandle);

    EXPECT_EQ(StyleOf(kStyle), style);
    EXPECT_EQ(StyleOf(0x0BAD), kNoResourceHandle) << "no style of that name";
    EXPECT_EQ(StyleOf(HUDTextWndParam::kNone), kNoResourceHandle) << "no default style yet";

    HUDTxtMgrBC::SetDefaultStyle(other);
    EXPECT_EQ(HUDTxtMgrBC::GetDefaultStyle(), other);
    EXPECT_EQ(StyleOf(HUDTextWndParam::kNone), other);
    EXPECT_EQ(StyleOf(kStyle), style) << "a named style wins";

    // -1, handles that resolve to nothing and resources of another type
    // leave the default as it is.
    Font font;
    ASSERT_TRUE(LoadLibrary(kChunkFontLibrary, {FontRecord(kFont, font)}));
    const ResourceHandle fontHandle = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_FONT, kFont, false);
    ASSERT_NE(fontHandle, kNoResourceHandle);
    HUDTxtMgrBC::SetDefaultStyle(fontHandle);
    HUDTxtMgrBC::SetDefaultStyle(kNoResourceHandle);
    HUDTxtMgrBC::SetDefaultStyle(other + 0x10000);
    EXPECT_EQ(HUDTxtMgrBC::GetDefaultStyle(), other);
}

} // namespace

} // namespace HUDTextStyleLookupTest_cpp
