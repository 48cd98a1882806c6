#include "Engine/Audio2/SESoundEngineStandIn.h"

#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace SESoundEngineStandIn {

namespace {

struct Source {
    SePlayingID id = 0;
    SeTimeMs extrapolated = 0;
    SeTimeMs exact = 0;
    unsigned int failures = 0;
    unsigned int asks = 0;
};

struct State {
    BUCriticalSection lock; // the sources
    std::vector<Source> sources;
};

State& Get()
{
    static State state;
    return state;
}

Source* Find(State& state, SePlayingID id)
{
    for (Source& source : state.sources) {
        if (source.id == id)
            return &source;
    }
    return nullptr;
}

} // namespace

int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr || position == nullptr)
        return kResultNoPosition;
    if (!extrapolate) {
        *position = source->exact;
        return kResultSuccess;
    }
    ++source->asks;
    if (source->failures != 0) {
        --source->failures;
        return kResultNoPosition;
    }
    *position = source->extrapolated;
    return kResultSuccess;
}

void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr) {
        state.sources.push_back(Source{id});
        source = &state.sources.back();
    }
    source->extrapolated = extrapolated;
    source->exact = exact;
    source->failures = failures;
}

unsigned int GetExtrapolatedAsks(SePlayingID id)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    const Source* source = Find(state, id);
    return source != nullptr ? source->asks : 0;
}

void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<Source>().swap(state.sources);
}

} // namespace SESoundEngineStandIn
