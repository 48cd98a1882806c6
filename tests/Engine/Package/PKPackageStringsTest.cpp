// A package's string tables follow its language: read with the package for
// the language it selected, and read again from the file when the engine's
// language changes.
#include <string>

#include <gtest/gtest.h>

#include "Engine/GELanguages.h"
#include "Engine/Package/PKPackage.h"
#include "PKPackageTestFixture.h"
#include "support/writer/StringTableWriter.h"

namespace PKPackageStringsTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kGreeting = 0x6EE7;

// Builds a table of one string with a single sub-string, which starts at text offset 0 and is
// timed from 0 to 1 second.
StringTable Greeting(uint32_t languageMask, const std::u16string& text)
{
    StringTable table;
    table.header.nameCRC = 0x7AB1E;
    table.header.languageMask = languageMask;
    table.strings = {{kGreeting, {{0, 0.0f, 1.0f}}}};
    // The terminator is added as a counted character because the one a std::u16string keeps by
    // itself is not part of its size.
    table.text = text + u'\0';
    return table;
}

class PKPackageStringsTest : public PKPackageTest {};

TEST_F(PKPackageStringsTest, LanguageChangeReadsTheTablesAgain)
{
    mEngine.SetActiveLanguage(LANGUAGE_ENGLISH, false);
    PackageWriter writer;
    // The order in the language map gives the slots, English 0 and French 1. The masks passed to
    // Greeting are the matching bits: 1 << 0 is 1 and 1 << 1 is 2.
    writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH, LANGUAGE_FRENCH}))
        .Add(StringTableLibraryChunk({Greeting(1, u"Hello"), Greeting(2, u"Bonjour")}))
        .Add(EmptyGameObjsChunk());
    Write("Main.pak", writer.Build());
    Mount();
    PKPackage* main =
        Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
    ASSERT_NE(main, nullptr);
    RunLoads();
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_EQ(std::u16string(main->GetLocalizedString(0, 0, 0)), u"Hello");

    mEngine.SetActiveLanguage(LANGUAGE_FRENCH, false);
    main->UpdateActiveLanguage();
    EXPECT_EQ(main->GetLanguageSlot(), 1u);
    EXPECT_EQ(std::u16string(main->GetLocalizedString(0, 0, 0)), u"Bonjour");
    float start = 0.0f;
    float end = 0.0f;
    // The timings must survive the second read too. Since end starts at 0, the 1 can only come
    // from the French table.
    EXPECT_TRUE(main->GetSubStringTimes(0, 0, 0, start, end));
    EXPECT_FLOAT_EQ(end, 1.0f);
}

} // namespace

} // namespace PKPackageStringsTest_cpp
