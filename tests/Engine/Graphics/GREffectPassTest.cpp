// The effect passes' own state changes reach the GPU: the culling mode and
// the primitive mode they set are written with the next draw's state.
#include <algorithm>
#include <functional>

#include "Engine/Graphics/3ds/Render/Effects/GREffectPass.h"
#include "GRCmdTest.h"

namespace GREffectPassTest_cpp {

namespace {

constexpr uint32_t kCullRegister = 0x040;
constexpr uint32_t kPrimitiveRegister = 0x25E;
constexpr uint32_t kRegisterBits = 0xFFFF;
constexpr uint8_t kPrimitiveGeometry = 3;

class GREffectPassTest : public GRCmdTest {};

// The value written to a register in a run of command words, or -1.
int64_t Written(const std::vector<uint32_t>& words, uint32_t reg)
{
    int64_t value = -1;
    for (size_t i = 0; i + 1 < words.size(); i += 2)
        if ((words[i + 1] & kRegisterBits) == reg)
            value = words[i];
    return value;
}

TEST_F(GREffectPassTest, CullAndPrimitiveChangesAreWrittenWithTheNextState)
{
    const struct Case {
        const char* name;
        std::function<void()> set;
        uint32_t reg, value;
    } cases[] = {
        {"no culling", [] { GREffectPass::SetCull(GREffectPass::kCullNone); }, kCullRegister, 0},
        {"opposite culling", [] { GREffectPass::SetCull(GREffectPass::kCullOpposite); }, kCullRegister, 2},
        {"geometry primitives", [] { GREffectPass::SetPrimitiveMode(kPrimitiveGeometry); }, kPrimitiveRegister,
         uint32_t(kPrimitiveGeometry) << 8},
    };
    for (const Case& c : cases) {
        mBuffer->mCache.Invalidate();
        WriteState();
        c.set();
        EXPECT_EQ(Written(WriteState(), c.reg), int64_t(c.value)) << c.name;
    }
}

} // namespace

} // namespace GREffectPassTest_cpp
