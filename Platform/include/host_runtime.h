// What the host offers the system code beyond the handheld's own services:
// its own allocations kept apart from the engine's heaps, the count of
// presented frames, the mark of a main thread that waits for the audio
// thread, the host folder behind the save archive, a log below the default
// level, and figures for the exit summary.
#pragma once

#include <string>

namespace host {

// The host's own allocations (OS object state, applet and file-system
// bookkeeping, host threads) never come from the engine's heaps: while a
// thread is marked, the engine's allocation operators use the C library.
bool IsSystemAllocation();
class SystemAllocationScope {
public:
    SystemAllocationScope();
    ~SystemAllocationScope();
    SystemAllocationScope(const SystemAllocationScope&) = delete;
    SystemAllocationScope& operator=(const SystemAllocationScope&) = delete;

private:
    bool mPrevious;
};

// A memory barrier the calling thread runs on every other thread of the
// program: when ProgramBarrier returns, each of them has passed a full
// fence since the call began. It lets the rare side of a handshake between
// threads pay for the fence the frequent side leaves out. Whether the
// system offers it is asked once; false means each side needs its own fence.
bool HasProgramBarrier();
void ProgramBarrier();

// Marks a wait of the calling thread for the audio thread's DSP frames.
// Under the virtual clock only the main thread moves time: while it waits
// in such a scope, the DSP's pacing moves time on to the frame boundary it
// waits for, instead of waiting for time that only the waiting main thread
// could move. On any other thread it does nothing. Outside the virtual
// clock time moves by itself and nothing changes.
class MainThreadAudioWait {
public:
    MainThreadAudioWait();
    ~MainThreadAudioWait();
    MainThreadAudioWait(const MainThreadAudioWait&) = delete;
    MainThreadAudioWait& operator=(const MainThreadAudioWait&) = delete;

private:
    bool mbMarked;
};

// The frames pace of the audio thread (--audio-pace frames, the default
// under the virtual clock): the game's frame hands over its sound. The DSP
// frames of one game frame (two v-syncs; the part of a DSP frame left over
// is carried to the next) are released to the audio thread, and the call
// returns once they are mixed, so a run's output follows its frames
// whatever the threads' speed. Nothing under any other pace, nor while no
// audio thread follows the game's frames. While the main thread waits for
// the audio thread in a MainThreadAudioWait scope, the audio thread runs
// without releases.
void RenderGameFrameSound();
// An audio thread starts or stops following the game's frames (a sound
// engine's, from its start to the end of its last frame); counted.
void FollowGameFrames(bool follow);

// Called by the display layer after each presented frame: counts it, raises
// the close order after --frames frames and runs the script's events of the
// new frame number before returning.
void OnFramePresented();

// The host folder that holds the save archive ("data:").
const std::string& SaveFolder();

// The name of the machine the game runs on (the console's host name on
// this platform); empty when the system gives none.
const char* HostName();

// What the game tells as it plays (what a sample object did, and when):
// printed on stderr at --log info or debug only, below the default level,
// so that a run says nothing of it unless asked.
[[gnu::format(printf, 1, 2)]] void LogInfo(const char* format, ...);

// Figures the system code adds to the exit summary's drawing line, after the
// host's own ("..., N triangles, <figures>"); copied, and cut at
// kSummaryFiguresMax characters. Empty until set.
constexpr unsigned kSummaryFiguresMax = 127;
void SetSummaryFigures(const char* figures);
std::string SummaryFigures();

} // namespace host
