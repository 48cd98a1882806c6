// Stand-in: the record the stand-in managers, objects and lower engine keep
// of what the audio manager asked of them, one line per call, prefixed with
// the audio frame it ran in ("@3 ..."). Tests compare it with the golden
// trace of a scripted call sequence. The steps of each frame (transitions,
// paths, limiters, lower engine, notifications) are recorded only on demand.
#pragma once

#include <string>
#include <vector>

namespace SeTraceStandIn {

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Frame steps are recorded through this one; off by default.
void RecordFrameStep(const char* step);
void SetFrameSteps(bool record);
const std::vector<std::string>& Lines();
// Forgets the lines and gives their memory back.
void Clear();

} // namespace SeTraceStandIn
