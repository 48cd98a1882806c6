/*
 * Answers questions about curve resources: their x range, samples, nodes, heights and tangents.
 * Each function builds a local HeldCurve from the handle, asks it for a typed pointer and reads
 * the RZCurve before the local goes out of scope. Without a curve, functions that return a value
 * give 0 or null, and those with out-arguments leave them unchanged. InitAPI puts the functions
 * into the table.
 */
#include "Engine/GameLogic/GLAPICurve.h"

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/RZCurve.h"

APICurve* gpAPICurve = nullptr;

namespace {

constexpr float kPercentMin = 0.0f;
constexpr float kPercentMax = 1.0f;

// The curve of a handle, held for one slot call; a resource of another type
// counts as none.
class HeldCurve : public GLHeldResource {
public:
    explicit HeldCurve(ResourceHandle handle) : GLHeldResource(handle, CM_RESOURCE_CURVE) {}

    const RZCurve* Get() const { return As<const RZCurve>(); }
};

// A curve without samples has no range and no sample to give.
void GetRange(ResourceHandle handle, float& minX, float& maxX)
{
    HeldCurve held(handle);
    const RZCurve* curve = held.Get();
    if (curve == nullptr || curve->GetSampleCount() == 0)
        return;
    // The first and last x are the range only if the samples are ordered by rising x.
    minX = curve->GetSamples()[0].x;
    maxX = curve->GetSamples()[curve->GetSampleCount() - 1].x;
}

uint32_t GetNodesCount(ResourceHandle handle)
{
    HeldCurve held(handle);
    return held.Get() ? held.Get()->GetNodeCount() : 0;
}

void GetSample(ResourceHandle handle, uint32_t index, BUVector2& out)
{
    HeldCurve held(handle);
    const RZCurve* curve = held.Get();
    if (curve == nullptr || curve->GetSampleCount() == 0)
        return;
    // The zero-count return must stay ahead of this, because 0 - 1 wraps to 4294967295. With 10
    // samples last is 9, so index 25 gives sample 9.
    const uint32_t last = curve->GetSampleCount() - 1;
    out = curve->GetSamples()[index < last ? index : last];
}

const BaseArgs* GetNodeData(ResourceHandle handle, uint32_t index)
{
    HeldCurve held(handle);
    const RZCurve* curve = held.Get();
    // An index past the end gives null here, where GetSample falls back to the last entry.
    if (curve == nullptr || index >= curve->GetNodeCount())
        return nullptr;
    const GLParamBlock* block = curve->GetNodes()[index].mpBlock;
    return block != nullptr ? block->GetData() : nullptr;
}

float GetYFromXAbs(ResourceHandle handle, float x)
{
    HeldCurve held(handle);
    return held.Get() ? held.Get()->GetYFromXAbs(x) : 0.0f;
}

float GetYFromXPercent(ResourceHandle handle, float t)
{
    HeldCurve held(handle);
    if (held.Get() == nullptr)
        return 0.0f;
    // Written as a negation so that NaN, which fails every ordered comparison, also becomes 0. A t
    // of 1.7 becomes 1 in the next test.
    if (!(t > kPercentMin))
        t = kPercentMin;
    if (t > kPercentMax)
        t = kPercentMax;
    return held.Get()->GetYFromXPercent(t);
}

void GetTangentFromXAbs(ResourceHandle handle, float x, BUVector2& out)
{
    HeldCurve held(handle);
    if (held.Get() != nullptr)
        held.Get()->GetTangentFromXAbs(x, out);
}

uint32_t GetSamplesCount(ResourceHandle handle)
{
    HeldCurve held(handle);
    return held.Get() ? held.Get()->GetSampleCount() : 0;
}

} // namespace

void GLAPICurve::InitAPI()
{
    mAPI.GetRange = &GetRange;
    mAPI.GetNodesCount = &GetNodesCount;
    mAPI.GetSample = &GetSample;
    mAPI.GetNodeData = &GetNodeData;
    mAPI.GetYFromXAbs = &GetYFromXAbs;
    mAPI.GetYFromXPercent = &GetYFromXPercent;
    mAPI.GetTangentFromXAbs = &GetTangentFromXAbs;
    mAPI.GetSamplesCount = &GetSamplesCount;
}
