/*
 * Checks the substring search that also hands back the text before and after the first match. The
 * cases cover an empty pattern, letter case, which counts here, and the length limit.
 */
#include "Gamelogic/Main/Util/StringUtil.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace StringUtilTest_cpp {

namespace {

TEST(StringUtilTest, IsSubStrSplitsAroundTheFirstMatch)
{
    struct Case {
        std::string sub;
        std::string text;
        bool found;
        std::string before;
        std::string after;
    };
    // Exactly at the limit: a match on the first x leaves 127 characters after it.
    const std::string longest(128, 'x');
    const std::vector<Case> cases = {
        {"b", "abc", true, "a", "c"},
        {"abcd", "abc", false, "", ""},
        {"", "abc", true, "", "abc"},
        {"ab", "xabyab", true, "x", "yab"},
        {"abc", "abc", true, "", ""},
        {"B", "abc", false, "", ""},
        // 128 characters are searched, 129 are not.
        {"x", longest, true, "", std::string(127, 'x')},
        {"x", longest + "x", false, "", ""},
        {longest + "x", longest + "x", false, "", ""},
    };
    for (const Case& c : cases) {
        char before[StringUtil::kuiBufferSize] = "?";
        char after[StringUtil::kuiBufferSize] = "?";
        EXPECT_EQ(StringUtil::IsSubStr(c.sub.c_str(), c.text.c_str(), before, after), c.found) << c.sub;
        // After a failed search the contents of both buffers are left unchecked.
        if (!c.found)
            continue;
        EXPECT_EQ(std::string(before), c.before) << c.sub;
        EXPECT_EQ(std::string(after), c.after) << c.sub;
    }
    // Null may be passed for both outputs when only the answer is wanted.
    EXPECT_TRUE(StringUtil::IsSubStr("c", "abc", nullptr, nullptr));
}

} // namespace

} // namespace StringUtilTest_cpp
