// A record of what the audio manager asked of the managers, objects and
// lower engine, one line per call, prefixed with the audio frame it ran in
// ("@3 ..."). Tests switch it on and compare it with the golden trace of a
// scripted call sequence; the game never does, so nothing is kept while a
// game plays. The steps of each frame (transitions, paths, limiters, lower
// engine, notifications) are recorded only on demand.
#pragma once

#include <string>
#include <vector>

namespace SeCallTrace {

// Off at start: a line recorded while off is dropped.
void SetRecording(bool record);
bool IsRecording();
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Frame steps are recorded through this one; off by default.
void RecordFrameStep(const char* step);
void SetFrameSteps(bool record);
const std::vector<std::string>& Lines();
// Forgets the lines and gives their memory back; recording stays as it is.
void Clear();

} // namespace SeCallTrace
