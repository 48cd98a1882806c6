// The String family: the null-safe C wrappers and their swapped case names,
// localised strings formatted into caller buffers that must hold the whole
// text, UTF-8 output into small buffers, and the format check.
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Hud/HUDTestStrings.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"

namespace GLAPIStringTest_cpp {

namespace {

constexpr unsigned kStringPackage = 4;

// Packs the package number above bit 20 and the string index below it. Index 1 in package 4
// becomes 0x400001.
StringHandle Handle(unsigned index)
{
    return kStringPackage << 20 | index;
}

// Builds a one-unit string from a numeric code, so the special characters around 0xE000 can be
// joined into test texts without unreadable literals.
std::u16string C(unsigned code)
{
    return std::u16string(1, static_cast<char16_t>(code));
}

class GLAPIStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTexts = std::make_unique<HUDTxtMgrImp>();
        // The family reaches the text manager through this global pointer, so it must be set
        // before a test calls the table and cleared before the manager is destroyed.
        gpHUDTxtMgrPtr = mTexts.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
    }

    std::unique_ptr<HUDTxtMgrImp> mTexts;
    GLAPIString mFamily;
    APIString* mpAPI = nullptr;
};

TEST_F(GLAPIStringTest, CaseNamesAreSwappedForEightBitText)
{
    EXPECT_EQ(mFamily.GetAPISize(), 28u);
    // Arrays and not pointers to literals, because the conversion happens in place and writing to
    // a literal is undefined.
    char upper[] = "Abc";
    char lower[] = "Abc";
    // The eight-bit pair does the reverse of its names, while the wide pair below follows them.
    // Callers have to go by the results checked here.
    mpAPI->StrUpper(upper);
    mpAPI->StrLower(lower);
    EXPECT_STREQ(upper, "abc");
    EXPECT_STREQ(lower, "ABC");
    char16_t wide[] = u"Abc";
    mpAPI->WStrUpper(wide);
    EXPECT_EQ(std::u16string(wide), u"ABC");
    // Latin-1: 215 (times) and 247 (divide) keep their case-less selves.
    char16_t latin[] = {192, 215, 221, 222, 0};
    // Adds 32 to the capitals: 192 becomes 224 and 221 becomes 253. The range ends at 221, so 222
    // stays as it is, like the sign at 215.
    mpAPI->WStrLower(latin);
    EXPECT_EQ(std::u16string(latin), (std::u16string{224, 215, 253, 222}));
    char16_t back[] = {224, 247, 253, 254, 0};
    // The way back subtracts 32: 224 becomes 192 and 253 becomes 221. 247 and 254 are left alone.
    mpAPI->WStrUpper(back);
    EXPECT_EQ(std::u16string(back), (std::u16string{192, 247, 221, 254}));
    mpAPI->StrUpper(nullptr);
    mpAPI->WStrLower(nullptr);
}

TEST_F(GLAPIStringTest, WrappersAreNullSafe)
{
    char buffer[8] = "keep";
    // A null source leaves the destination untouched, and the destination is still returned, so
    // nested calls keep working.
    EXPECT_EQ(mpAPI->StrCpy(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "keep");
    // Comparing with null answers 0, the same as for equal strings, so a caller cannot tell the
    // two cases apart by the result.
    EXPECT_EQ(mpAPI->StrCmp(nullptr, "a"), 0);
    EXPECT_EQ(mpAPI->StrLen(nullptr), 0u);
    EXPECT_EQ(mpAPI->AtoI(nullptr), 0);
    EXPECT_EQ(mpAPI->AtoF(nullptr), 0.0f);
    EXPECT_EQ(mpAPI->SPrintF(nullptr, "%d", 1), 0);
    // The result counts the characters without the terminator, four for "12-x". The Format calls
    // further down do include it in theirs.
    EXPECT_EQ(mpAPI->SPrintF(buffer, "%d-%s", 12, "x"), 4);
    EXPECT_STREQ(buffer, "12-x");
    EXPECT_EQ(mpAPI->AtoI("-42"), -42);
    EXPECT_FLOAT_EQ(mpAPI->AtoF("2.5"), 2.5f);

    char16_t wide[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(mpAPI->WStrCpy(wide, nullptr), wide);
    EXPECT_EQ(wide[0], u'x');
    // The count of 4 takes the two letters and two zeros. The last two units keep their x, which
    // shows that nothing is written beyond the count.
    mpAPI->WStrnCpy(wide, u"ab", 4);
    EXPECT_EQ(std::u16string(wide, 6), (std::u16string{u'a', u'b', 0, 0, u'x', u'x'})) << "padded to the count";
    mpAPI->WStrCpy(wide, u"hey");
    EXPECT_EQ(mpAPI->WStrLen(wide), 3u);
    EXPECT_EQ(mpAPI->WStrLen(nullptr), 0u);
    EXPECT_LT(mpAPI->WStrCmp(u"abc", u"abd"), 0);
    // The order is decided by the first unit that differs and not by length, so the shorter "b"
    // comes after "ab".
    EXPECT_GT(mpAPI->WStrCmp(u"b", u"ab"), 0);
    EXPECT_EQ(mpAPI->WStrCmp(u"same", u"same"), 0);
    EXPECT_EQ(mpAPI->WStrCmp(u"a", nullptr), 0);
    EXPECT_EQ(mpAPI->GenerateCRC("abc"), 0x352441C2u);
}

// A text of n - 1 characters fits a buffer of n with its terminator; one
// character more and nothing is written. The raw string needs one more.
TEST_F(GLAPIStringTest, FormattingCopiesOnlyWhatFitsWhole)
{
    HUDTestStrings strings;
    // String 0 is plain text. String 1 holds two special characters as placeholders: 0xE008 takes
    // an integer and 0xE007 a string.
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"ABCDE", u"N=" + C(0xE008) + u" " + C(0xE007)})});
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    // The result includes the terminator: five letters and one zero make 6. This leaves 0 free to
    // mean that nothing was copied.
    EXPECT_EQ(mpAPI->FormatString(out, 6, Handle(0)), 6u);
    EXPECT_EQ(std::u16string(out), u"ABCDE");
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(mpAPI->FormatString(out, 5, Handle(0)), 0u);
    EXPECT_EQ(out[0], u'#') << "out unchanged";
    EXPECT_EQ(mpAPI->FormatString(nullptr, 6, Handle(0)), 0u);

    EXPECT_EQ(mpAPI->GetUnformattedWString(out, 6, Handle(0)), 0u);
    EXPECT_EQ(out[0], u'#');
    // The raw copy asks for 7 units but still reports 6, the letters and the terminator.
    EXPECT_EQ(mpAPI->GetUnformattedWString(out, 7, Handle(0)), 6u);
    EXPECT_EQ(std::u16string(out), u"ABCDE");
    // Two ways for a string to be missing: an index past the end of a known package, and a package
    // that was never entered.
    for (StringHandle missing : {Handle(9), StringHandle(9u << 20)}) {
        out[0] = u'#';
        EXPECT_EQ(mpAPI->GetUnformattedWString(out, 7, missing), 0u);
        EXPECT_EQ(out[0], u'\0') << "a missing string leaves an empty text";
    }
    out[0] = u'#';
    EXPECT_EQ(mpAPI->GetUnformattedWString(out, 0, Handle(9)), 0u);
    EXPECT_EQ(out[0], u'#') << "nothing written into a buffer of 0";

    // Wide string arguments for FormatString, narrow ones for FormatWString.
    char16_t text[32];
    // The result is again length plus one: "N=12 wide" has nine characters, so 10. The three calls
    // after it give 9, 8 and 4 by the same rule.
    EXPECT_EQ(mpAPI->FormatString(text, 32, Handle(1), 12, u"wide"), 10u);
    EXPECT_EQ(std::u16string(text), u"N=12 wide");
    EXPECT_EQ(mpAPI->FormatWString(text, 32, Handle(1), 7, "thin"), 9u);
    EXPECT_EQ(std::u16string(text), u"N=7 thin");
    EXPECT_EQ(mpAPI->FormatWStringWithSubString(text, 32, Handle(1), 0, 3, "sub"), 8u);
    EXPECT_EQ(std::u16string(text), u"N=3 sub");
    EXPECT_EQ(mpAPI->FormatCharString(text, 32, "%d+%d", 1, 2), 4u);
    EXPECT_EQ(std::u16string(text), u"1+2");
    EXPECT_EQ(mpAPI->FormatCharString(text, 32, nullptr), 0u);
}

// Turns a variable argument list into a va_list, the form VFormatString needs. The list is ended
// in the function that started it, as the language demands, so the result is kept until after
// va_end.
uint32_t FormatThroughList(APIString* api, char16_t* out, uint32_t capacity, StringHandle string, ...)
{
    va_list arguments;
    va_start(arguments, string);
    const uint32_t result = api->VFormatString(out, capacity, string, arguments);
    va_end(arguments);
    return result;
}

TEST_F(GLAPIStringTest, ListFormsReadTheCallersArguments)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({C(0xE008) + u"/" + C(0xE009)})});
    char16_t text[32];
    // 0xE009 reads a double and prints six decimals. "5/0.500000" has ten characters, so the
    // result with the terminator is 11.
    EXPECT_EQ(FormatThroughList(mpAPI, text, 32, Handle(0), 5, 0.5), 11u);
    EXPECT_EQ(std::u16string(text), u"5/0.500000");
}

// Four bytes must remain before a character is written; special
// characters are left out; a buffer of 0 gets nothing at all.
TEST_F(GLAPIStringTest, WideToUTF8)
{
    struct Case {
        const char* name;
        uint32_t capacity;
        std::u16string text;
        std::vector<uint8_t> expected;
    };
    // In the first case 4 bytes remain for the a, which is written. Only 3 remain for the b, so it
    // is dropped although it would fit, and the terminator follows. A capacity of 3 therefore
    // yields just the terminator. Codes up to the specials vanish, while 0xE00F is encoded in
    // three bytes like an ordinary character.
    const std::vector<Case> cases = {
        {"room for one", 4, u"ab", {'a', 0}},
        {"two bytes", 8, u"\u00E9", {0xC3, 0xA9, 0}},
        {"three bytes", 8, u"\u20AC", {0xE2, 0x82, 0xAC, 0}},
        {"special skipped", 8, u"a" + C(0xE005) + u"b", {'a', 'b', 0}},
        {"past the specials kept", 8, C(0xE00F), {0xEE, 0x80, 0x8F, 0}},
        {"too small for any", 3, u"a", {0}},
        {"nothing in 0 bytes", 0, u"a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is larger than any capacity used and filled with a marker, so a write past
        // the expected text changes a marker byte. With capacity 0 even the first byte must keep
        // it.
        std::vector<uint8_t> out(12, 0xEE);
        mpAPI->WideStringToUTF8(reinterpret_cast<char*>(out.data()), c.capacity, c.text.c_str());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected);
        EXPECT_EQ(out[c.expected.size()], 0xEE) << "nothing written past the text";
    }
    mpAPI->WideStringToUTF8(nullptr, 8, u"a");
}

TEST_F(GLAPIStringTest, FormatCheck)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string expected;
        bool strict;
        bool result;
    };
    // Loose checking compares the kind and order of the specifiers and ignores widths and the text
    // between them. Strict checking also compares the width, so "%02d" no longer matches "%d".
    // Special characters that stand apart fail the strict check too, while percent specifiers with
    // text between them pass it. An empty expectation allows no specifier at all.
    const std::vector<Case> cases = {
        {"same letter", u"Gain %d", u"%d", false, true},
        {"other letter", u"Gain %s", u"%d", false, false},
        {"doubled percent skipped", u"100%% %d", u"%d", false, true},
        {"strict width mismatch", u"%02d", u"%d", true, false},
        {"loose width", u"%02d", u"%d", false, true},
        {"strict same", u"%d of %s", u"%d%s", true, true},
        {"one missing", u"%d only", u"%d%s", false, false},
        {"one too many", u"%d and %d", u"%d", false, false},
        {"special characters in order", u"x" + C(0xE008) + u"y" + C(0xE007), u"%d%s", false, true},
        {"special characters out of order", C(0xE007) + C(0xE008), u"%d%s", false, false},
        {"strict special characters apart", C(0xE008) + u"y" + C(0xE007), u"%d%s", true, false},
        {"strict special characters together", u"y" + C(0xE008) + C(0xE007), u"%d%s", true, true},
        {"no specifier expected but one given", u"%d", u"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mpAPI->CheckStringFormat(c.text.c_str(), c.expected.c_str(), c.strict), c.result);
    }
    // A null on either side is a mismatch and not an empty format.
    EXPECT_FALSE(mpAPI->CheckStringFormat(nullptr, u"%d", false));
    EXPECT_FALSE(mpAPI->CheckStringFormat(u"%d", nullptr, false));
    // More specifiers than the check compares are refused, not overrun.
    const std::u16string many = u"%d%d%d%d%d%d%d%d%d%d%d%d";
    EXPECT_FALSE(mpAPI->CheckStringFormat(u"none here", many.c_str(), false));
}

} // namespace

} // namespace GLAPIStringTest_cpp
