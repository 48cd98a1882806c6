// Seeded random texts of private-use characters, markup, placeholders,
// backslashes and characters beyond the font's pages, formatted from
// package strings with arguments too few or of the wrong kind, then laid
// out into buffers sized by the text's length and by its visible count:
// nothing may be read or written outside them (the sanitizers watch the
// reads, guard bytes the writes).
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HUDTextResources.h"
#include "HUDTestStrings.h"
#include "HUDTxtTestFixture.h"

namespace HUDTxtMgrBCRandomTest_cpp {

namespace {

// A fixed seed replays the same rounds in the same build, so the round number in a failure leads
// back to its input.
constexpr unsigned kSeed = 0x7E17;
constexpr int kRounds = 1500;
// Counted in bytes behind the record buffers and in UTF-16 units behind the formatted text.
constexpr size_t kGuard = 32;
constexpr unsigned char kGuardByte = 0x5A;

// Supplies the random texts, arguments and layout settings, all drawn from mRandom. Lay checks one
// layout, and the test feeds it raw and formatted texts.
class HUDTxtMgrBCRandomTest : public HUDTxtTestFixture {
protected:
    void SetUp() override
    {
        HUDTxtTestFixture::SetUp();
        TestFontSpec font;
        font.Metrics(16.0f, 4.0f, 3.0f, 0.4f);
        // Codes divisible by 3 reach 3 above the pen, so random lines also go through the shift
        // for tall glyphs.
        for (char16_t c = u'!'; c <= u'~'; ++c)
            font.Glyph(c, 8.0f, 16.0f, c % 3 == 0 ? -3.0f : 0.0f, c % 5 == 0 ? 1 : 0);
        font.Glyph(0x1A0, 8.0f, 16.0f, 0.0f);
        ASSERT_TRUE(mText.LoadFont(font));
        Texts().SetTagValue(u"A", u"value of a");
        // 127 characters is the longest value a tag keeps.
        Texts().SetTagValue(u"LONG", std::u16string(127, u'L').c_str());
    }

    // Picks one of four pools with equal chance, so markup and backslashes turn up far more often
    // than in evenly spread characters. The first covers U+E000 to U+E013, a little beyond the
    // known codes at both ends. No pool yields 0, so a text's size equals the length read up to
    // its terminator.
    char16_t RandomChar()
    {
        static const char16_t kCommon[] = {u' ', u'\n', u'\t', u'\\', u'A', u'b', u'%', 0x1A0};
        switch (mRandom() % 4) {
        case 0:
            return static_cast<char16_t>(0xE000 + mRandom() % 0x14);
        case 1:
            return kCommon[mRandom() % (sizeof kCommon / sizeof kCommon[0])];
        case 2:
            return static_cast<char16_t>(u'!' + mRandom() % 94);
        default:
            return static_cast<char16_t>(1 + mRandom() % 0xFFFF);
        }
    }

    std::u16string RandomText(unsigned maxLength)
    {
        std::u16string text;
        // Runs from 0 to maxLength inclusive, so empty texts occur too.
        const unsigned length = mRandom() % (maxLength + 1);
        for (unsigned i = 0; i < length; ++i)
            text += RandomChar();
        return text;
    }

    // Gives 0 to 3 arguments without looking at the placeholders, which produces both shortages
    // and wrong kinds. The string arguments point into wide and narrow, so the caller has to keep
    // those alive while the arguments are in use.
    std::vector<HudFmtArg> RandomArgs(const std::u16string& wide, const std::string& narrow)
    {
        std::vector<HudFmtArg> args;
        const unsigned count = mRandom() % 4;
        for (unsigned i = 0; i < count; ++i) {
            switch (mRandom() % 6) {
            case 0:
                args.emplace_back(static_cast<int>(mRandom()));
                break;
            case 1:
                args.emplace_back(static_cast<double>(mRandom()) / 7.0 - 1e6);
                break;
            case 2:
                args.emplace_back(wide.c_str());
                break;
            case 3:
                args.emplace_back(narrow.c_str());
                break;
            case 4:
                args.emplace_back(static_cast<const char16_t*>(nullptr));
                break;
            default:
                args.emplace_back(0x00100000u | mRandom() % 6);
                break;
            }
        }
        return args;
    }

    // Width and height can be 0, and the vertical alignment can be 5, which the layout treats like
    // top. It also sets the cell width on the shared mStyle, anew each time, so no setting lingers
    // from an earlier layout.
    TextInfo RandomInfo()
    {
        TextInfo info;
        info.mafArea[0] = static_cast<float>(mRandom() % 50);
        info.mafArea[2] = static_cast<float>(mRandom() % 200);
        info.mafArea[3] = static_cast<float>(mRandom() % 200);
        info.mafMargins[0] = 0.1f * static_cast<float>(mRandom() % 4);
        info.mpStyle = &mStyle;
        info.muiFirstLine = mRandom() % 3;
        info.muiLineCount = mRandom() % 2 == 0 ? TextInfo::kDefaultLineCount : mRandom() % 4;
        info.muiOptions = mRandom() % 4;
        info.muiHAlign = mRandom() % 5;
        info.muiVAlign = mRandom() % 6;
        info.mfSpaceWidth = mStyle.GetSpaceWidth();
        info.mfCharSpacing = static_cast<float>(mRandom() % 3);
        RZTextStyleTestAccess::SetCellWidth(mStyle, mRandom() % 4 == 0 ? 12.0f : 0.0f);
        return info;
    }

    // Lays text out into capacity records with guard bytes behind them.
    void Lay(const std::u16string& text, unsigned capacity, int round)
    {
        std::vector<unsigned char> buffer(capacity * HUDTxtMgrBC::kGlyphRecordBytes + 4 + kGuard, kGuardByte);
        TextInfo info = RandomInfo();
        unsigned count = 0;
        float height = 0.0f;
        float width = 0.0f;
        const unsigned bytes = Texts().ComputeText(buffer.data(), capacity, text.c_str(), count, &info, height, width);
        // A failing ASSERT leaves only Lay; the round loop carries on.
        ASSERT_LE(count, capacity) << round;
        ASSERT_EQ(bytes, count * HUDTxtMgrBC::kGlyphRecordBytes + 4) << round;
        for (size_t i = capacity * HUDTxtMgrBC::kGlyphRecordBytes + 4; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuardByte) << "round " << round << " wrote past the buffer";
        TextRenderStruct state;
        Texts().FillTextRenderStruct(nullptr, 0, state, &info);
        // The result is dropped: the call is there for its reads of the text.
        Texts().GetStringWidth(text.c_str(), &state, info.mafScale[0], (info.muiOptions & 1) == 0, &info);
    }

    // One generator feeds everything, so adding or removing a draw changes the inputs that follow.
    std::mt19937 mRandom{kSeed};
    TestTextResources mText;
    RZTextStyle& mStyle = mText.mStyle;
};

TEST_F(HUDTxtMgrBCRandomTest, FormatAndLayoutStayInsideTheirBuffers)
{
    std::vector<std::u16string> strings;
    for (int i = 0; i < 6; ++i)
        strings.push_back(RandomText(40));
    HUDTestStrings packages;
    packages.Enter(1, {HUDTestStrings::Table(strings)});

    for (int round = 0; round < kRounds; ++round) {
        const std::u16string wide = RandomText(20);
        const std::string narrow(mRandom() % 30, 'n');
        const std::vector<HudFmtArg> args = RandomArgs(wide, narrow);
        // From 1, which has room for the terminator alone, to 300.
        const unsigned capacity = 1 + mRandom() % 300;
        std::vector<char16_t> out(capacity + kGuard, 0x5A5A);
        bool used = false;
        // Entry 6 is one past the six strings entered, so some rounds format a handle without a
        // string.
        const StringHandle handle = 0x00100000u | mRandom() % 7;
        const unsigned length =
            Texts().FormatTextID(out.data(), capacity, handle, 0, mRandom() % 2 == 0, mRandom() % 4 == 0,
                                 HudFmtArgs(args.data(), static_cast<unsigned>(args.size())), &used);
        // Checked before out[length] is read, and strict because the terminator needs a place
        // inside the capacity.
        ASSERT_LT(length, capacity) << round;
        ASSERT_EQ(out[length], 0) << round;
        for (size_t i = capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0x5A5A) << "round " << round << " formatted past the output";

        // Raw text as given to a window or a material, sized by its length
        // and by its visible count.
        const std::u16string raw = RandomText(80);
        Lay(raw, static_cast<unsigned>(raw.size()), round);
        // Placeholders in raw text make records that this count leaves out, so the buffer can be
        // too small and the layout has to stop at its capacity.
        Lay(raw, HUDTxtMgrBC::GetStringNbCharsOut(raw.c_str(), nullptr), round);
        const std::u16string formatted(out.data(), length);
        // Formatted text can still hold markup, which is copied through, so the layout meets it
        // here as well.
        Lay(formatted, length, round);
    }
}

} // namespace

} // namespace HUDTxtMgrBCRandomTest_cpp
