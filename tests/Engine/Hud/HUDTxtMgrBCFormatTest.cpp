// Formatting of localised strings: placeholders printed from typed
// arguments, tags, string handles, visible counts and the text records.
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HUDTestStrings.h"
#include "HUDTxtTestFixture.h"

namespace HUDTxtMgrBCFormatTest_cpp {

namespace {

// Size of the helpers' output buffers in UTF-16 units, terminator included. That is why Print's
// default limit, which leaves the terminator out, is kOut - 1.
constexpr unsigned kOut = 256;

// Wraps the three formatting entry points. Print runs locStringPrintf on a typed argument list,
// Tags expands tags alone, and Format goes through the variadic path. The helpers own the buffers
// and hand back strings, so the tests compare whole texts.
class HUDTxtMgrBCFormatTest : public HUDTxtTestFixture {
protected:
    // What one Print call gave. used and taken are independent: a placeholder dropped by noArgs
    // gives used with nothing taken, and a missing package string takes an argument without
    // setting used.
    struct Printed {
        std::u16string text;
        bool used;
        unsigned taken;
        unsigned count;
    };

    Printed Print(const std::u16string& format, const std::vector<HudFmtArg>& args, bool noArgs = false,
                  bool narrowArgs = false, unsigned maxChars = kOut - 1)
    {
        char16_t out[kOut];
        HudFmtArgs list(args.data(), static_cast<unsigned>(args.size()));
        bool used = false;
        // maxChars leaves the terminator out: with 5, up to 5 characters are written and out[5]
        // still has to exist. The list is a named object because GetTaken is read from it after
        // the call.
        const unsigned count = Texts().locStringPrintf(out, maxChars, format.c_str(), narrowArgs, noArgs, list, &used);
        EXPECT_EQ(out[count], 0) << "always terminated";
        return {Str(out), used, list.GetTaken(), count};
    }

    // capacity includes the terminator here, unlike Print's maxChars. The tests put replaced back
    // to false before a call that should leave it false.
    std::u16string Tags(const std::u16string& text, bool* replaced = nullptr, unsigned capacity = kOut)
    {
        char16_t out[kOut];
        Texts().ReplaceTagInString(out, capacity, text.c_str(), 0, replaced);
        return Str(out);
    }

    // Takes printf-style arguments and goes through gpHUDTxtMgrPtr, where the other helpers use
    // Texts(). FormatStrings expects a va_list, so va_start and va_end have to bracket the call.
    static std::u16string Format(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        char16_t out[kOut];
        gpHUDTxtMgrPtr->FormatStrings(out, kOut, format, args);
        va_end(args);
        return Str(out);
    }
};

TEST_F(HUDTxtMgrBCFormatTest, PlaceholderTable)
{
    struct Case {
        const char* what;
        std::u16string format;
        std::vector<HudFmtArg> args;
        // Placeholders are dropped and no argument is taken, yet used still becomes true.
        bool noArgs;
        // Arguments are read as narrow: 0x141 for U+E006 keeps its low byte 0x41 and prints A, and
        // U+E007 expects a char string.
        bool narrowArgs;
        std::u16string expected;
        bool used;
        unsigned taken;
    };
    // The unit after U+E00A or U+E011 packs the width in its high byte and the precision in its
    // low byte: 0x0502 prints 3.14159 as " 3.14", 0x0601 as "0003.1". An argument of the wrong
    // kind is taken but prints nothing, so {5, 6} asked for a float and an integer gives "6" with
    // two taken. 16777217 is 2^24 + 1, which single precision cannot hold. A parameter of 0 looks
    // like the terminator, so it and a missing parameter both print a bare 7.
    const Case cases[] = {
        {"integer", u"AB" + C(0xE008), {1234}, false, false, u"AB1234", true, 1},
        {"zero-padded integer", C(0xE00F) + C(0x0003), {7}, false, false, u"007", true, 1},
        {"width and precision", C(0xE00A) + C(0x0502), {3.14159}, false, false, u" 3.14", true, 1},
        {"string with noArgs", u"a" + C(0xE007) + u"b", {u"zz"}, true, false, u"ab", true, 0},
        {"missing package string", C(0xE012), {0x00100005u}, false, false, u"", false, 1},
        {"private-use character", C(0xE006), {0xE003}, false, false, u" ", true, 1},
        {"character 0", C(0xE006), {0}, false, false, u" ", true, 1},
        {"narrow character is a byte", C(0xE006), {0x141}, false, true, u"A", true, 1},
        {"wide character", C(0xE006), {0x3A9}, false, false, u"\u03A9", true, 1},
        {"float rounded to single", C(0xE009), {16777217.0}, false, false, u"16777216.000000", true, 1},
        {"integer in a width", C(0xE010) + C(0x0004), {42}, false, false, u"  42", true, 1},
        {"zero flag on a float", C(0xE011) + C(0x0601), {3.14159}, false, false, u"0003.1", true, 1},
        {"width 0 is left out", C(0xE00F) + C(0x0000), {7}, false, false, u"7", true, 1},
        {"narrow string", C(0xE00B), {"hi"}, false, false, u"hi", true, 1},
        {"narrow string through U+E007", C(0xE007), {"ok"}, false, true, u"ok", true, 1},
        {"null string", C(0xE007), {static_cast<const char16_t*>(nullptr)}, false, false, u"ERROR", true, 1},
        {"markup is copied", C(0xE002) + C(0xE00C) + C(0xE00E), {}, false, false,
         C(0xE002) + C(0xE00C) + C(0xE00E), false, 0},
        // A translation asking for more, or for other kinds, than was passed.
        {"no argument left", u"x" + C(0xE008) + u"y", {}, false, false, u"xy", true, 0},
        {"string asked, integer given", C(0xE007), {5}, false, false, u"", true, 1},
        {"float asked, integer given", C(0xE009) + C(0xE008), {5, 6}, false, false, u"6", true, 2},
        {"noArgs takes no number either", C(0xE008) + C(0xE009), {1, 2.0}, true, false, u"", true, 0},
        {"parameter missing at the end", u"n" + C(0xE00F), {7}, false, false, u"n7", true, 1},
    };
    for (const Case& c : cases) {
        const Printed p = Print(c.format, c.args, c.noArgs, c.narrowArgs);
        EXPECT_EQ(p.text, c.expected) << c.what;
        EXPECT_EQ(p.used, c.used) << c.what;
        EXPECT_EQ(p.taken, c.taken) << c.what;
        // The returned count leaves out the terminator.
        EXPECT_EQ(p.count, c.expected.size()) << c.what;
    }
}

TEST_F(HUDTxtMgrBCFormatTest, OutputStopsAtMaxChars)
{
    // A string that does not fit is left out whole and still counts as used.
    Printed p = Print(u"abc" + C(0xE007) + u"!", {u"defg"}, false, false, 5);
    // "abc" uses 3 of the 5 characters, so the 4 of "defg" do not fit. Formatting goes on after
    // the skipped string, and "!" still finds room.
    EXPECT_EQ(p.text, u"abc!");
    EXPECT_TRUE(p.used);
    // Numbers and plain text are cut at the limit.
    p = Print(u"ab" + C(0xE008), {123456}, false, false, 5);
    // Two letters leave room for three digits, so 123456 is cut to 123.
    EXPECT_EQ(p.text, u"ab123");
    EXPECT_EQ(p.count, 5u);
    p = Print(u"abcdefgh", {}, false, false, 3);
    EXPECT_EQ(p.text, u"abc");
}

TEST_F(HUDTxtMgrBCFormatTest, PackageStringsByHandle)
{
    HUDTestStrings strings;
    // One entry more than 0x3456, which makes "Target" the last entry of its table. Handle
    // 0x00123456 reads as package 1, table 2, entry 0x3456.
    std::vector<std::u16string> many(0x3457, u"-");
    many[0x3456] = u"Target";
    strings.Enter(1, {HUDTestStrings::Table({u"t0"}), HUDTestStrings::Table({u"t1"}), HUDTestStrings::Table(many)});
    strings.Enter(2, {HUDTestStrings::Table({u"AB" + C(0xE008), u"Inner", u"Hi \\PLAYER\\"})});

    char16_t out[kOut];
    // Starts as true so that the first EXPECT_FALSE shows the call clears it.
    bool used = true;
    EXPECT_EQ(Texts().FormatTextID(out, kOut, 0x00123456, 0, false, false, {}, &used), 6u);
    EXPECT_EQ(Str(out), u"Target");
    EXPECT_FALSE(used);

    const auto number = HudFmtArgList(1234);
    EXPECT_EQ(Texts().FormatTextID(out, kOut, 0x00200000, 0, false, false, number, &used), 6u);
    EXPECT_EQ(Str(out), u"AB1234");
    EXPECT_TRUE(used);

    // U+E012 prints another package string; a tag counts as used.
    EXPECT_EQ(Print(u"<" + C(0xE012) + u">", {0x00200001u}).text, u"<Inner>");
    // The found string sets used, while the missing one in PlaceholderTable left it false although
    // its argument was taken.
    EXPECT_TRUE(Print(C(0xE012), {0x00200001u}).used);
    Texts().SetTagValue(u"PLAYER", u"Ann");
    EXPECT_EQ(Texts().FormatTextID(out, kOut, 0x00200002, 0, false, false, {}, &used), 6u);
    EXPECT_EQ(Str(out), u"Hi Ann");
    EXPECT_TRUE(used);

    // No string: 0 and an empty text, nothing used.
    const StringHandle none[] = {0, 0xFFFFFFFFu, 0x00200003, 0x00300000, 0x00230000,
                                 // Global strings are not read yet: entry 4 of the audio tables.
                                 5};
    for (StringHandle handle : none) {
        // A leftover character, so the empty text must come from the call itself.
        out[0] = u'x';
        EXPECT_EQ(Texts().FormatTextID(out, kOut, handle, 0, false, false, number, &used), 0u) << handle;
        EXPECT_EQ(out[0], 0) << handle;
        EXPECT_FALSE(used) << handle;
    }
}

TEST_F(HUDTxtMgrBCFormatTest, Tags)
{
    EXPECT_TRUE(Texts().SetTagValue(u"PLAYER", u"Ann"));
    bool replaced = false;
    EXPECT_EQ(Tags(u"\\PLAYER\\ wins", &replaced), u"Ann wins");
    EXPECT_TRUE(replaced);
    replaced = false;
    // An unknown name is copied with both its backslashes, unlike an unclosed one, which ends the
    // copy.
    EXPECT_EQ(Tags(u"a \\NOBODY\\ b", &replaced), u"a \\NOBODY\\ b");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Tags(u"a\\b"), u"a") << "no closing backslash ends the copy";
    EXPECT_EQ(Tags(u"\\player\\!"), u"Ann!") << "names compare without case";
    EXPECT_EQ(Tags(u"\\\\PLAYER\\\\"), u"\\\\PLAYER\\\\") << "a doubled backslash is kept";

    // Setting "player" replaces the value of "PLAYER".
    EXPECT_TRUE(Texts().SetTagValue(u"player", u"Bob"));
    // The count stays at 1 because the lookup ignores case and finds the stored name.
    EXPECT_EQ(Texts().GetTagCount(), 1u);
    EXPECT_EQ(Tags(u"\\PLAYER\\"), u"Bob");

    // Names of 128 characters or more are refused; values are cut to 127.
    const std::u16string longName(200, u'N');
    EXPECT_FALSE(Texts().SetTagValue(longName.c_str(), u"v"));
    EXPECT_EQ(Texts().GetTagCount(), 1u);
    const std::u16string longValue(200, u'v');
    EXPECT_TRUE(Texts().SetTagValue(u"LONG", longValue.c_str()));
    EXPECT_EQ(Str(Texts().GetTagValue(u"long")), std::u16string(127, u'v'));
    // 127 characters is the longest name accepted, both when a tag is stored and when it is read
    // from a text. The 128-character name below is closed properly and still ends the copy, so the
    // ">" is lost.
    const std::u16string name127(127, u'n');
    EXPECT_TRUE(Texts().SetTagValue(name127.c_str(), u"ok"));
    EXPECT_EQ(Tags(u"<\\" + name127 + u"\\>"), u"<ok>");
    EXPECT_EQ(Tags(u"<\\" + std::u16string(128, u'n') + u"\\>"), u"<") << "a 128-character name ends the copy";

    // Expansion stops at the output's capacity, terminated.
    EXPECT_EQ(Tags(u"\\PLAYER\\ wins", nullptr, 6), u"Bob w");
    EXPECT_EQ(Tags(u"\\LONG\\", nullptr, 10), std::u16string(9, u'v'));
}

TEST_F(HUDTxtMgrBCFormatTest, TagTableKeeps127Tags)
{
    for (unsigned i = 0; i < HUDTxtMgrBC::kMaxTags; ++i) {
        // Two letters counted in base 26 keep the names distinct without regard to case: i = 0
        // gives TAA, 25 gives TAZ and 26 gives TBA.
        const std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        ASSERT_TRUE(Texts().SetTagValue(name.c_str(), u"x")) << i;
    }
    EXPECT_FALSE(Texts().SetTagValue(u"ONEMORE", u"x"));
    EXPECT_EQ(Texts().GetTagCount(), HUDTxtMgrBC::kMaxTags);
    // Replacing needs no free slot, so a full table refuses new names but still accepts stored
    // ones.
    EXPECT_TRUE(Texts().SetTagValue(u"TAA", u"y")) << "a stored name is still replaced";
    EXPECT_EQ(Str(Texts().GetTagValue(u"TAA")), u"y");
}

TEST_F(HUDTxtMgrBCFormatTest, FormatStringsPrintsNarrowAndReplacesTags)
{
    Texts().SetTagValue(u"PLAYER", u"Ann");
    // The format and its %s argument are narrow, but the result is UTF-16 with the tag already
    // expanded.
    EXPECT_EQ(Format("%d-%s \\PLAYER\\", 5, "x"), u"5-x Ann");
    EXPECT_EQ(Format("plain"), u"plain");
}

TEST_F(HUDTxtMgrBCFormatTest, VisibleCharacters)
{
    struct Case {
        const char* what;
        std::u16string text;
        unsigned visible;
    };
    // The colour push hides itself and four parameters, the alternate push itself and one. U+E00C
    // hides itself but not its parameter, so this count can differ from the number of glyph
    // records the layout makes.
    const Case cases[] = {
        {"letters, space and newline", u"A B\n", 2},
        {"colour push with its parameters", C(0xE002) + u"ABCD", 0},
        {"pop, alternate push and pop", C(0xE003) + C(0xE004) + u"Z" + C(0xE005), 0},
        {"U+E00E counts", C(0xE00E), 1},
        {"placeholders do not", C(0xE006) + C(0xE00B) + C(0xE00F) + C(0xE012), 0},
        {"the raise's parameter counts", C(0xE00C) + u"3", 1},
        {"other private-use characters count", C(0xE001) + C(0xE013), 2},
        {"a cut push ends at the terminator", C(0xE002) + u"AB", 0},
        {"tab", u"\tX", 1},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that leaves length alone fails. The length counts
        // markup and spaces too.
        unsigned length = 99;
        EXPECT_EQ(HUDTxtMgrBC::GetStringNbCharsOut(c.text.c_str(), &length), c.visible) << c.what;
        EXPECT_EQ(length, c.text.size()) << c.what;
    }
    unsigned length = 99;
    EXPECT_EQ(HUDTxtMgrBC::GetStringNbCharsOut(nullptr, &length), 0u);
    EXPECT_EQ(length, 0u);
}

TEST_F(HUDTxtMgrBCFormatTest, PrintfFormatsToPlaceholders)
{
    unsigned codes[8] = {};
    unsigned count = 99;
    // %%d still yields U+E008, because the escape is not treated specially. %z, %x and the lone %
    // at the end give one code between them, U+E012.
    HUDTxtMgrBC::ConvertToSpecialCaracters(u"%d %s %%d %c %f %z %x %", count, codes);
    const unsigned expected[] = {0xE008, 0xE007, 0xE008, 0xE006, 0xE009, 0xE012};
    // Has to stop the test on a mismatch, since count bounds the reads from expected.
    ASSERT_EQ(count, 6u);
    for (unsigned i = 0; i < count; ++i)
        EXPECT_EQ(codes[i], expected[i]) << i;
}

TEST_F(HUDTxtMgrBCFormatTest, ReplaceStringReallocatesOnlyWhenTooSmall)
{
    unsigned visible = 0;
    unsigned capacity = 0;
    char16_t* buffer = nullptr;
    HUDTxtMgrBC::ReplaceString(u"A BC", visible, capacity, buffer);
    EXPECT_EQ(Str(buffer), u"A BC");
    EXPECT_EQ(visible, 3u);
    // Four characters and the terminator. The space takes room but is not among the 3 visible
    // ones.
    EXPECT_EQ(capacity, 5u);
    const char16_t* first = buffer;
    HUDTxtMgrBC::ReplaceString(u"xy", visible, capacity, buffer);
    EXPECT_EQ(buffer, first) << "a text that fits keeps the buffer";
    EXPECT_EQ(capacity, 5u);
    HUDTxtMgrBC::ReplaceString(u"longer text", visible, capacity, buffer);
    EXPECT_EQ(capacity, 12u) << "exactly the text and its terminator";
    EXPECT_EQ(Str(buffer), u"longer text");
    HUDTxtMgrBC::ReplaceString(nullptr, visible, capacity, buffer);
    EXPECT_EQ(Str(buffer), u"");
    EXPECT_EQ(visible, 0u);
    // The buffer belongs to the caller and is released as an array.
    delete[] buffer;
}

TEST_F(HUDTxtMgrBCFormatTest, TextRecords)
{
    HUDTestStrings strings;
    strings.Enter(4, {HUDTestStrings::Table({u"Plain", u"Hi \\PLAYER\\", u"N=" + C(0xE008)})});
    Texts().SetTagValue(u"PLAYER", u"Ann");

    Text3DInfo plain;
    EXPECT_EQ(HUDTxtMgrBC::SetTextInfo(&plain, 0x00400000, false, {}), 5u);
    EXPECT_EQ(Str(plain.text), u"Plain");
    // mbLocalised stays true for a package string printed unchanged. A replaced tag or a printed
    // argument clears it, as the next two records show.
    EXPECT_TRUE(plain.mbLocalised);
    EXPECT_EQ(plain.mhString, 0x00400000u);
    EXPECT_EQ(plain.visibleCount, 5u);

    Text3DInfo tagged;
    HUDTxtMgrBC::SetTextInfo(&tagged, 0x00400001, false, {});
    EXPECT_EQ(Str(tagged.text), u"Hi Ann");
    EXPECT_FALSE(tagged.mbLocalised) << "a tag was replaced";

    Text3DInfo numbered;
    HUDTxtMgrBC::SetTextInfo(&numbered, 0x00400002, false, HudFmtArgList(12));
    EXPECT_EQ(Str(numbered.text), u"N=12");
    EXPECT_FALSE(numbered.mbLocalised);

    Text3DInfo* made = nullptr;
    // Given a null pointer, the call creates the record, and the test deletes it at the end.
    HUDTxtMgrBC::SetFormatedTextInfo(made, u"Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Str(made->text), u"Made");
    EXPECT_FALSE(made->mbLocalised);
    for (const float(&colour)[4] : made->colours)
        EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "alternate colours start white";
    char16_t copy[3];
    // The size includes the terminator, so 3 units hold two letters.
    made->CopyText(copy, 3);
    EXPECT_EQ(Str(copy), u"Ma");
    delete made;
}

} // namespace

} // namespace HUDTxtMgrBCFormatTest_cpp
