/*
 * Checks how fault rules written as text are parsed, turned into results and fired.
 * host::ParseFault fills a host::Fault from a rule, and the FaultSpec tests look at its fields and
 * at what ResultFor makes of them. The FaultRegistryTest cases arm rules in the shared
 * host::Faults() registry and then ask it directly or through a service call.
 */
#include "Platform/ServicesTest.h"

namespace FaultsTest_cpp {

namespace {

using Kind = host::Fault::Value;

struct SpecCase {
    const char* rule;
    const char* point;
    Kind kind;
    uint32_t value;
    int64_t fromFrame;
    // Firings left: -1 when the rule gives no times, else its number, so times=1 reads back as 1.
    int32_t remaining;
};

TEST(FaultSpec, ParsesEachForm)
{
    const SpecCase cases[] = {
        {"fs:save:write:desc=210", "fs:save:write", Kind::Description, 210, 0, -1},
        {"cec:open:code=0xC8810BEF", "cec:open", Kind::Code, 0xC8810BEFu, 0, -1},
        {"imgdb:save:10", "imgdb:save", Kind::Number, 10, 0, -1},
        {"pl:use", "pl:use", Kind::None, 0, 0, -1},
        {"sd:remove@frame=300", "sd:remove", Kind::None, 0, 300, -1},
        {"fs:save:mount:desc=395@times=1,frame=2", "fs:save:mount", Kind::Description, 395, 2, 1},
    };
    for (const SpecCase& c : cases) {
        host::Fault fault;
        std::string error;
        ASSERT_TRUE(host::ParseFault(c.rule, fault, error)) << c.rule << ": " << error;
        EXPECT_EQ(fault.point, c.point) << c.rule;
        EXPECT_EQ(fault.kind, c.kind) << c.rule;
        EXPECT_EQ(fault.value, c.value) << c.rule;
        EXPECT_EQ(fault.fromFrame, c.fromFrame) << c.rule;
        EXPECT_EQ(fault.remaining, c.remaining) << c.rule;
    }
}

TEST(FaultSpec, RejectsMalformedSpecs)
{
    // An empty rule, an empty part between colons, a missing number, a zero count, an unknown
    // option and a space are each refused. desc=5000 is refused for its size, while 395 parses
    // above.
    for (const char* rule : {"", "fs::write", "fs:save:write:desc=", "fs:save:write:desc=5000", "pl:use@frame=x",
                             "pl:use@times=0", "pl:use@when=3", "fs:save write"}) {
        host::Fault fault;
        std::string error;
        EXPECT_FALSE(host::ParseFault(rule, fault, error)) << rule;
        EXPECT_FALSE(error.empty()) << rule;
    }
}

TEST(FaultSpec, ResultUsesTheServiceModuleUnlessAWholeCodeIsGiven)
{
    host::Fault fault;
    std::string error;
    ASSERT_TRUE(host::ParseFault("fs:save:open:desc=120", fault, error));
    EXPECT_EQ(fault.ResultFor(17, 150), nn::fs::ResultNotFound());
    // The same Fault is parsed into again: this rule has no number, so the caller's 150 must
    // decide and not the 120 of the rule before.
    ASSERT_TRUE(host::ParseFault("fs:save:open", fault, error));
    EXPECT_EQ(fault.ResultFor(17, 150), nn::fs::ResultNotAccessible());
    ASSERT_TRUE(host::ParseFault("cec:open:code=0xC8A10BF0", fault, error));
    EXPECT_EQ(fault.ResultFor(17, 150).GetPrintableBits(), 0xC8A10BF0u);
}

using FaultRegistryTest = ServicesTest;

TEST_F(FaultRegistryTest, FaultFiresItsTimesThenDisarms)
{
    std::string error;
    ASSERT_TRUE(host::Faults().Add("pl:use@times=2", error));
    EXPECT_TRUE(host::Faults().Check("pl:use"));
    // Asking IsArmed uses up no firing: with times=2 the Check after it still succeeds and the
    // third one fails.
    EXPECT_TRUE(host::Faults().IsArmed("pl:use"));
    EXPECT_TRUE(host::Faults().Check("pl:use"));
    EXPECT_FALSE(host::Faults().Check("pl:use"));
    EXPECT_FALSE(host::Faults().Check("pl:get"));
}

TEST_F(FaultRegistryTest, FaultWaitsForItsFrame)
{
    std::string error;
    ASSERT_TRUE(host::Faults().Add("sd:remove@frame=2", error));
    // No frame has been presented yet, and one is still too few; the card reads as removed from
    // the second on.
    EXPECT_TRUE(nn::fs::IsSdmcInserted());
    host::OnFramePresented();
    EXPECT_TRUE(nn::fs::IsSdmcInserted());
    host::OnFramePresented();
    EXPECT_FALSE(nn::fs::IsSdmcInserted());
}

TEST_F(FaultRegistryTest, ResetArmsTheConfiguredFaults)
{
    // The list takes effect at Reset, and the entry that does not parse must not keep the good one
    // from being armed.
    host::Config().faults = {"fs:save:free:desc=150", "not a fault"};
    host::Faults().Reset();
    EXPECT_EQ(host::Faults().CheckFs("fs:save:free"), nn::fs::ResultNotAccessible());
    EXPECT_TRUE(host::Faults().CheckFs("fs:save:open").IsSuccess());
}

} // namespace

} // namespace FaultsTest_cpp
