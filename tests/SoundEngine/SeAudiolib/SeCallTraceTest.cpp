// The call trace keeps lines only while switched on, as tests do; the game
// never switches it on, so a long game keeps nothing of its sounds' calls.
#include <gtest/gtest.h>

#include "SoundEngine/SeAudiolib/SeCallTrace.h"

namespace SeCallTraceTest_cpp {

TEST(SeCallTraceTest, LinesAreKeptOnlyWhileRecording)
{
    const bool before = SeCallTrace::IsRecording();
    SeCallTrace::Clear();
    SeCallTrace::SetRecording(false);
    SeCallTrace::Record("play %u", 1u);
    SeCallTrace::SetFrameSteps(true);
    SeCallTrace::RecordFrameStep("limiters");
    EXPECT_TRUE(SeCallTrace::Lines().empty());

    SeCallTrace::SetRecording(true);
    SeCallTrace::Record("play %u", 2u);
    SeCallTrace::RecordFrameStep("limiters");
    EXPECT_EQ(SeCallTrace::Lines(), (std::vector<std::string>{"@0 play 2", "@0 limiters"}));
    SeCallTrace::Clear();
    EXPECT_TRUE(SeCallTrace::Lines().empty());
    EXPECT_TRUE(SeCallTrace::IsRecording()) << "clearing leaves recording as it was";
    SeCallTrace::SetRecording(before);
}

} // namespace SeCallTraceTest_cpp
