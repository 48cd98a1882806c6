// The button helper: the lowest layer with content is shown at its
// priority, the text line lists every set flag once, icons are centred
// under it (at most four), touch buttons are copied over the icons that
// have a template and given back on the next refresh, titles, the marker,
// and refused flag and layer bytes.
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "HUDWorld.h"

namespace HUDButtonHelperTest_cpp {

namespace {

using Helper = HUDButtonHelper;

// Feeds a button helper with add, clear, title, refresh and init messages, then reads back window
// state, recorded strings and a log of calls. SetUp swaps the string, game object and logic tables
// and some HUD functions for recorders that find the fixture through Current(), and only then
// constructs the helper, so that its first calls already meet them. Flag strings read as their
// numbers and text widths come from a map. Touch button copies are bare handles counted up from
// kFirstCopy, and messages to them are logged instead of delivered.
constexpr GameObjHandle kFirstCopy = 0x7C000001;

class HUDButtonHelperTest : public UtilityObjFixture {
protected:
    // The replaced API entries are captureless functions and have no other way to the running
    // fixture; it is null outside SetUp to TearDown.
    static HUDButtonHelperTest*& Current()
    {
        static HUDButtonHelperTest* current = nullptr;
        return current;
    }

    // Each flag's string reads as its name here: "F<flag>".
    static std::u16string FlagText(uint32_t crc)
    {
        // A reverse search through the helper's own hash table: the lowest flag with this hash
        // gives the name, and a hash that is not in the table reads as "?".
        for (uint32_t flag = 0; flag < Helper::kFlagCount; ++flag)
            if (Helper::kuiBtnHelpstringsCRCs[flag] == crc) {
                const std::string name = "F" + std::to_string(flag);
                return std::u16string(name.begin(), name.end());
            }
        return u"?";
    }

    static uint32_t FormatFlag(char16_t* out, uint32_t capacity, StringHandle text, ...)
    {
        // With mLongTexts set every flag reads as 300 letters, which lets a few flags overflow the
        // line.
        const std::u16string value = Current()->mLongTexts ? std::u16string(300, u'L') : FlagText(text);
        // One unit is kept for the terminator, so capacity must be at least 1; a longer text is
        // cut and the cut length returned.
        const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(value.size()), capacity - 1);
        std::memcpy(out, value.data(), length * sizeof(char16_t));
        out[length] = 0;
        return length;
    }

    // The line's string is "[%s]" with a wide argument.
    static uint32_t FormatLine(char16_t* out, uint32_t capacity, StringHandle text, ...)
    {
        // String handles equal name hashes in this fixture, so the handle can be compared with the
        // class's name constant directly.
        EXPECT_EQ(text, Helper::kLineStringName);
        va_list args;
        va_start(args, text);
        const std::u16string value = u"[" + std::u16string(va_arg(args, const char16_t*)) + u"]";
        va_end(args);
        // Keeps the argument without its brackets and before any cut to capacity, so a test sees
        // the line just as the helper built it: "[F2  ]" has 6 units, and the 4 from index 1 are
        // "F2  ".
        Current()->mLastLineArgument = value.substr(1, value.size() - 2);
        const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(value.size()), capacity - 1);
        std::memcpy(out, value.data(), length * sizeof(char16_t));
        out[length] = 0;
        return length;
    }

    // The title's handle is recorded beside its text, so a test can check which string was chosen
    // without going through the flag names.
    static void SetTitle(HUDWndHandle window, StringHandle text, va_list)
    {
        Current()->mStrings[window] = u"#" + FlagText(text);
        Current()->mTitles[window] = text;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        HUDManager::ResetStatics();
        mHudWorld = std::make_unique<HUDWorld>();
        // The windows carry the names the helper class exposes and exist before the helper is
        // built; the marker, line and titles are children of the base window.
        mhBase = mHudWorld->Named(Helper::kWindowName, HUDWindowBC::kLowerRoot);
        mhMarker = mHudWorld->Named(Helper::kMarkerName, mhBase);
        mhLine = mHudWorld->Named(Helper::kTextLineName, mhBase);
        mhTitle1 = mHudWorld->Named(Helper::kTitle1Name, mhBase);
        mhTitle2 = mHudWorld->Named(Helper::kTitle2Name, mhBase);
        mHudWorld->Named(Helper::kIconTemplateName);
        APIHUD& hud = mHudWorld->API();
        // Handing the hash back as the handle is what lets FlagText and FormatLine recognise
        // strings.
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndSetFormatedString = [](HUDWndHandle window, const char16_t* text, uint32_t length) {
            Current()->mStrings[window] = std::u16string(text, length);
        };
        hud.TextWndSetTextVA = &SetTitle;
        // Widths are looked up by the complete formatted text, brackets included; a text with no
        // entry measures 0.05.
        hud.TextWndGetStringWidth = [](HUDWndHandle, const char16_t* text) -> float {
            const auto found = Current()->mWidths.find(text);
            return found != Current()->mWidths.end() ? found->second : 0.05f;
        };
        mpPreviousString = gpAPIString;
        mString.FillNotInit();
        mString.GenerateCRC = [](const char* text) { return BUCRCGenerate(text); };
        mString.FormatWString = &FormatFlag;
        mString.FormatString = &FormatLine;
        gpAPIString = &mString;
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // The original function is kept in a static because the lambda below cannot capture it.
        smFind = mGameObj.FindGameObjFromCRC;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            // Names listed in mTemplates are answered from there and all others go to the original
            // lookup. Testing with count first keeps a miss from adding an entry to the map.
            if (Current()->mTemplates.count(name) != 0)
                return Current()->mTemplates[name];
            return smFind(type, name);
        };
        // Successive calls return kFirstCopy, kFirstCopy + 1 and so on. No object is created for
        // them, which is why Kill and SendMessage are replaced as well.
        mGameObj.Copy = [](GameObjHandle from, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            Current()->mLog.push_back("copy " + std::to_string(from));
            return kFirstCopy + Current()->muiCopies++;
        };
        // Logged as an index, so the first copy reads "kill 0"; nothing is passed on to the real
        // function.
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams*) {
            Current()->mLog.push_back("kill " + std::to_string(handle - kFirstCopy));
        };
        gpAPIGameObj = &mGameObj;
        mpPreviousLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Only the first 64 copy handles are caught. The payload is read as a HUD icon inside
            // this branch alone, since other targets receive other data.
            if (target >= kFirstCopy && target < kFirstCopy + 64) {
                const HUD* icon = static_cast<const HUD*>(data);
                const std::string what = id == Helper::kMsgActivate     ? "activate"
                                         : id == Helper::kMsgDeActivate ? "deactivate"
                                                                        : std::to_string(id);
                // The icon's name is looked up while the message is being sent, so a message sent
                // after its icon was released would be logged as "gone".
                Current()->mLog.push_back(what + " " + std::to_string(target - kFirstCopy) + " " +
                                          Current()->IconName(icon->GetHandle()));
                return 1;
            }
            return smSend(target, params, id, data);
        };
        gpAPILogic = &mLogic;

        mHelper = Object("HUDButtonHelper");
        // Constructor, Init and PostInit run in this order, after all the tables are in place.
        Instance(mHelper)->Constructor();
        Instance(mHelper)->Init();
        Instance(mHelper)->PostInit();
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIString = mpPreviousString;
        gpAPIGameObj = mpPreviousGameObj;
        gpAPILogic = mpPreviousLogic;
        UtilityObjFixture::TearDown();
        // The handle is a class static and would otherwise still name this test's helper when the
        // next one starts.
        Helper::smhMyHandle = kNoGameObjHandle;
        HUDManager::ResetStatics();
        mHudWorld.reset();
        Current() = nullptr;
    }

    // Which icon slot a window is, for the log.
    std::string IconName(HUDWndHandle window) const
    {
        const Helper* helper = As<Helper>(mHelper);
        // Validity is tested before the handles are compared, so an empty slot can never match.
        for (uint32_t slot = 0; slot < Helper::kIconSlots; ++slot)
            if (helper->GetIcon(slot).IsValid() && helper->GetIcon(slot).GetHandle() == window)
                return "icon" + std::to_string(slot);
        return "gone";
    }

    void Add(uint32_t flag, uint32_t layer) { Helper::AddButton(flag, static_cast<HUDButtonHelperLayer_e>(layer)); }
    void Clear(uint32_t layer) { Helper::ClearButtons(static_cast<HUDButtonHelperLayer_e>(layer)); }
    void Titles(StringHandle first, StringHandle second, uint8_t layer)
    {
        Helper::Titles_MsgData titles{first, second, 0, layer};
        Send(mHelper, Helper::kMsgTitles, &titles);
    }

    // Indexing adds a missing entry, so a line that was never written reads as empty.
    std::u16string Line() { return mStrings[mhLine]; }
    bool Visible(HUDWndHandle window) { return (mHudWorld->API().WndGetFlags(window) & HUD::kFlagVisible) != 0; }
    uint32_t Priority() { return mHudWorld->API().WndGetPriority(mhBase); }
    uint32_t Icons() const
    {
        uint32_t count = 0;
        // Each valid slot adds 1, the bool being converted to a number.
        for (uint32_t slot = 0; slot < Helper::kIconSlots; ++slot)
            count += As<Helper>(mHelper)->GetIcon(slot).IsValid();
        return count;
    }

    static inline decltype(APIGameObj::FindGameObjFromCRC) smFind = nullptr;
    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    std::unique_ptr<HUDWorld> mHudWorld;
    HUDWndHandle mhBase = 0, mhMarker = 0, mhLine = 0, mhTitle1 = 0, mhTitle2 = 0;
    APIString mString;
    APIString* mpPreviousString = nullptr;
    APIGameObj mGameObj;
    APIGameObj* mpPreviousGameObj = nullptr;
    APILogic mLogic;
    APILogic* mpPreviousLogic = nullptr;
    GOGameObj* mHelper = nullptr;
    std::map<HUDWndHandle, std::u16string> mStrings;
    std::map<HUDWndHandle, StringHandle> mTitles;
    std::map<std::u16string, float> mWidths;
    std::map<uint32_t, GameObjHandle> mTemplates;
    uint32_t muiCopies = 0;
    std::vector<std::string> mLog;
    bool mLongTexts = false;
    std::u16string mLastLineArgument;
};

TEST_F(HUDButtonHelperTest, ConstructionRegistersEntryTwoAndStartsEmpty)
{
    EXPECT_EQ(Helper::smhMyHandle, mHelper->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[Helper::kHUDEntry].object, mHelper->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[Helper::kHUDEntry].stateMask, ~Helper::kHiddenInState);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(mHelper->GetHandle(), nullptr) & Helper::kGroupMask, 0u);
    EXPECT_FALSE(Visible(mhMarker));
    EXPECT_FALSE(Visible(mhBase));
    // Flags 7 and 39 share one template, while 30 and 45, right beside 31 and 44, have none and
    // answer 0.
    EXPECT_EQ(Helper::TouchTemplate(7), 0x2B989EF7u);
    EXPECT_EQ(Helper::TouchTemplate(39), 0x2B989EF7u);
    EXPECT_EQ(Helper::TouchTemplate(31), 0x6FF0127Au);
    EXPECT_EQ(Helper::TouchTemplate(30), 0u);
    EXPECT_EQ(Helper::TouchTemplate(44), 0x0E4F8EF2u);
    EXPECT_EQ(Helper::TouchTemplate(45), 0u);
}

TEST_F(HUDButtonHelperTest, LowestLayerWithContentIsShownAtItsPriority)
{
    // The higher layer is filled first, so seeing F5 shows that the layer number decides and not
    // the order of arrival.
    Add(3, 2);
    Add(5, 1);
    EXPECT_TRUE(Visible(mhBase));
    EXPECT_EQ(Priority(), 2500u);
    EXPECT_EQ(Line(), u"[F5  ]");
    Clear(1);
    EXPECT_EQ(Priority(), 1990u);
    EXPECT_EQ(Line(), u"[F3  ]");
    // Layer 0 takes over from layer 2 at once; the priorities seen are 2510, 2500 and 1990 for
    // layers 0, 1 and 2.
    Add(9, 0);
    EXPECT_EQ(Priority(), 2510u);
    Clear(0);
    Clear(2);
    EXPECT_FALSE(Visible(mhBase));
    EXPECT_FALSE(Visible(mhMarker));

    // A layer with only a title is shown.
    Titles(Helper::kuiBtnHelpstringsCRCs[49], 0xFFFFFFFFu, 1);
    EXPECT_TRUE(Visible(mhBase));
    EXPECT_EQ(Priority(), 2500u);
    EXPECT_TRUE(Visible(mhTitle1));
    EXPECT_EQ(mTitles[mhTitle1], Helper::kuiBtnHelpstringsCRCs[49]);
    // The second title was passed as 0xFFFFFFFF, which leaves its window hidden and without text.
    EXPECT_FALSE(Visible(mhTitle2));
    EXPECT_EQ(mStrings[mhTitle2], u"");
    // A null titles payload is tolerated.
    Send(mHelper, Helper::kMsgTitles, nullptr);
}

TEST_F(HUDButtonHelperTest, FlagsAreListedOnceInFlagOrderAndTheDefaultFlagHidesTheMarker)
{
    // Flag 50 goes in before 2, and 2 goes in twice, so both sorting and merging show in the line.
    // Each entry is followed by two spaces.
    Add(50, 0);
    Add(2, 0);
    Add(2, 0);
    EXPECT_EQ(Line(), u"[F2  F50  ]");
    EXPECT_TRUE(Visible(mhMarker));
    // Text-only flags make no icon.
    EXPECT_EQ(Icons(), 1u);
    // Flag 0 gets a text entry and an icon like flag 2, but also hides the marker.
    Add(0, 0);
    EXPECT_EQ(Line(), u"[F0  F2  F50  ]");
    EXPECT_FALSE(Visible(mhMarker));
    EXPECT_EQ(Icons(), 2u);
}

TEST_F(HUDButtonHelperTest, IconsAreCentredUnderTheLine)
{
    // Each entry is measured by itself through the bracketed line string, so the keys hold one
    // flag each. The joined text has no entry here and would measure 0.05.
    mWidths[u"[F1  ]"] = 0.1f;
    mWidths[u"[F2  ]"] = 0.2f;
    Add(1, 0);
    Add(2, 0);
    const Helper* helper = As<Helper>(mHelper);
    ASSERT_EQ(Icons(), 2u);
    // The entries are 0.1 + 0.2 = 0.3 wide together. Centred on 0.5 they begin at 0.5 - 0.15 =
    // 0.35, and the second icon follows at 0.35 + 0.1 = 0.45.
    EXPECT_NEAR(helper->GetIcon(0).GetPosX(), 0.35f, 1e-6f);
    EXPECT_NEAR(helper->GetIcon(1).GetPosX(), 0.45f, 1e-6f);
    EXPECT_NEAR(helper->GetIcon(0).GetWidth(), 0.1f, 1e-6f);
    EXPECT_NEAR(helper->GetIcon(1).GetWidth(), 0.2f, 1e-6f);
    EXPECT_EQ(helper->GetIcon(0).GetParent().GetHandle(), mhLine);
    EXPECT_TRUE(helper->GetIcon(0).IsVisible());
}

TEST_F(HUDButtonHelperTest, TouchTemplatesAreCopiedOverIconsAndGivenBackOnRefresh)
{
    // This is the hash TouchTemplate gives for flag 7; the handle on the right is what the lookup
    // answers for it.
    mTemplates[0x2B989EF7u] = 0x7E01;
    Add(7, 0);
    EXPECT_EQ(mLog, (std::vector<std::string>{"copy " + std::to_string(0x7E01), "activate 0 icon0"}));
    EXPECT_EQ(As<Helper>(mHelper)->GetTouchButton(0), kFirstCopy);
    mLog.clear();
    Send(mHelper, Helper::kMsgRefreshA, nullptr);
    // More entries may follow, because the refresh also makes a new copy. What counts is the
    // order: the button is deactivated while its icon is still valid, and killed after that.
    ASSERT_GE(mLog.size(), 2u);
    EXPECT_EQ(mLog[0], "deactivate 0 icon0");
    EXPECT_EQ(mLog[1], "kill 0");

    // A missing template leaves the icon alone.
    mTemplates.clear();
    mLog.clear();
    Add(8, 1);
    Clear(0);
    // Copy 1 is the one made by the refresh above. It is released exactly once across the add and
    // the clear, and with no template left no new copy follows.
    EXPECT_EQ(mLog, (std::vector<std::string>{"deactivate 1 icon0", "kill 1"}));
    EXPECT_EQ(Icons(), 1u);
    EXPECT_EQ(As<Helper>(mHelper)->GetTouchButton(0), kNoGameObjHandle);
}

TEST_F(HUDButtonHelperTest, AtMostFourIconsAndOutOfRangeBytesAreRefused)
{
    mTemplates[0x2B989EF7u] = 0x7E01;
    // All six flags appear in the text although icons stop at four; the one template hash serves
    // each flag that got an icon.
    for (uint32_t flag = 6; flag <= 11; ++flag)
        Add(flag, 0);
    EXPECT_EQ(Line(), u"[F6  F7  F8  F9  F10  F11  ]");
    EXPECT_EQ(Icons(), 4u);
    for (uint32_t slot = 0; slot < Helper::kIconSlots; ++slot)
        EXPECT_NE(As<Helper>(mHelper)->GetTouchButton(slot), kNoGameObjHandle);

    const std::u16string before = Line();
    // These messages are sent directly with layers 5, 7 and 3 and flag 60, along with a null
    // payload for the add; none of them may change any state.
    Helper::AddButton_MsgData pastLayers{2, 5};
    Send(mHelper, Helper::kMsgAdd, &pastLayers);
    Helper::AddButton_MsgData pastFlags{60, 1};
    Send(mHelper, Helper::kMsgAdd, &pastFlags);
    uint32_t layer = 7;
    Send(mHelper, Helper::kMsgClear, &layer);
    Send(mHelper, Helper::kMsgAdd, nullptr);
    Helper::Titles_MsgData titles{1, 2, 0, 3};
    Send(mHelper, Helper::kMsgTitles, &titles);
    EXPECT_EQ(Line(), before);
    EXPECT_EQ(Priority(), 2510u);
    // Layer 0 is the one shown, so a stray write to a higher layer would not alter the line or the
    // priority. The other layers are therefore checked flag by flag.
    for (uint32_t l = 1; l < HUDBUTTONHELPERLAYER_COUNT; ++l)
        for (uint32_t flag = 0; flag < Helper::kFlagCount; ++flag)
            EXPECT_FALSE(As<Helper>(mHelper)->HasFlag(l, flag));
}

TEST_F(HUDButtonHelperTest, ALineThatWouldOverflowEndsInXs)
{
    mLongTexts = true;
    // Six entries of 300 letters and two spaces need 1812 units, well past the 1023 the line can
    // hold.
    for (uint32_t flag = 48; flag <= 53; ++flag)
        Add(flag, 0);
    // Three entries of 302 units fit; the fourth fills the rest with X.
    const std::u16string& line = mLastLineArgument;
    ASSERT_EQ(line.size(), 1023u);
    EXPECT_EQ(line.substr(0, 302), std::u16string(300, u'L') + u"  ");
    // Three entries take 906 units and a fourth would need 1208, so the remaining 117 are all X.
    EXPECT_EQ(line.substr(3 * 302), std::u16string(1023 - 3 * 302, u'X'));
}

TEST_F(HUDButtonHelperTest, InitMessageStartsOver)
{
    // Layer 0 gets both a flag and titles, because either one alone would keep the layer shown.
    Add(4, 0);
    Titles(5, 6, 0);
    Send(mHelper, Helper::kMsgInit, nullptr);
    for (uint32_t flag = 0; flag < Helper::kFlagCount; ++flag)
        EXPECT_FALSE(As<Helper>(mHelper)->HasFlag(0, flag));
    EXPECT_FALSE(Visible(mhMarker));
    // The refresh makes the helper choose a layer again; a title that survived the init message
    // would bring the base window back.
    Send(mHelper, Helper::kMsgRefreshB, nullptr);
    EXPECT_FALSE(Visible(mhBase));
}

} // namespace

} // namespace HUDButtonHelperTest_cpp
