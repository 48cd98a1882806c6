/*
 * Answers play-position queries from a table that SetSourcePlayPosition fills by playing id. Each
 * query is counted, then either uses up one of the id's scripted failures or writes the position;
 * an unknown id gets kNotReady. The table and the count share one static State and its lock.
 */
#include "Engine/Audio2/SESourcePositionStandIn.h"

#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace SESourcePositionStandIn {
namespace {

struct Source {
    uint32_t id;
    uint32_t ms;
    uint32_t extrapolatedMs;
    unsigned failures;
};

struct State {
    BUCriticalSection lock; // the sources and the query count
    std::vector<Source> sources;
    unsigned queries = 0;
};

State& Get()
{
    static State state;
    return state;
}

} // namespace

int GetSourcePlayPosition(uint32_t playingId, uint32_t* ms, bool extrapolate)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    ++state.queries;
    for (Source& source : state.sources) {
        if (source.id != playingId)
            continue;
        // Failures are used up with or without extrapolation: after 2 are set, the third query is
        // the first to write a position.
        if (source.failures != 0) {
            --source.failures;
            return kNotReady;
        }
        *ms = extrapolate ? source.extrapolatedMs : source.ms;
        return kSuccess;
    }
    return kNotReady;
}

void SetSourcePlayPosition(uint32_t playingId, uint32_t ms, uint32_t extrapolatedMs, unsigned failures)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (Source& source : state.sources) {
        if (source.id == playingId) {
            // Replaces the whole record, including failures not yet used up.
            source = {playingId, ms, extrapolatedMs, failures};
            return;
        }
    }
    state.sources.push_back({playingId, ms, extrapolatedMs, failures});
}

unsigned GetQueryCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.queries;
}

void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<Source>().swap(state.sources);
    state.queries = 0;
}

} // namespace SESourcePositionStandIn
