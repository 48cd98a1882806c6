/*
 * Turns calls into text lines stamped with the audio manager's buffer tick and keeps them in one
 * shared list. Record formats its arguments and RecordFrameStep takes its text as it is; both test
 * the atomic switches first and end in Append, which holds the lock just for the push.
 */
#include "SoundEngine/SeAudiolib/SeCallTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

namespace {

// Longest line recorded.
constexpr size_t kMaxLine = 256;

// Guards the lines: the bank thread records from a thread of its own.
std::mutex sLock;
std::vector<std::string> sLines;
std::atomic<bool> sbRecording{false};
std::atomic<bool> sbFrameSteps{false};

// The stamp counts towards the 256 bytes, so a long text loses its tail; without an audio manager
// the tick is 0.
void Append(const char* text)
{
    char line[kMaxLine];
    const unsigned tick = g_pAudioMgr ? g_pAudioMgr->GetBufferTick() : 0;
    std::snprintf(line, sizeof line, "@%u %s", tick, text);
    std::lock_guard<std::mutex> guard(sLock);
    sLines.emplace_back(line);
}

} // namespace

namespace SeCallTrace {

void SetRecording(bool record) { sbRecording.store(record); }

bool IsRecording() { return sbRecording.load(); }

void Record(const char* format, ...)
{
    if (!sbRecording.load())
        return;
    char text[kMaxLine];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Append(text);
}

void RecordFrameStep(const char* step)
{
    if (sbRecording.load() && sbFrameSteps.load())
        Append(step);
}

void SetFrameSteps(bool record) { sbFrameSteps.store(record); }

const std::vector<std::string>& Lines() { return sLines; }

void Clear()
{
    std::lock_guard<std::mutex> guard(sLock);
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<std::string>().swap(sLines);
    sbFrameSteps.store(false);
}

} // namespace SeCallTrace
