// The stack of update nodes one handler's tree walk pushes, one a visited
// cue or blender, in the calling thread's work buffer for one update. A
// push on a full stack is refused.
#pragma once

#include <cstdint>

class ANAnimCue;
struct ANBuffersInfo;
struct ANUpdateNode;

class ANTreeUpdate {
public:
    static constexpr uint32_t kCapacity = 128;

    ANTreeUpdate(float dt, ANBuffersInfo* info);
    ~ANTreeUpdate() { Terminate(); }
    ANTreeUpdate(const ANTreeUpdate&) = delete;
    ANTreeUpdate& operator=(const ANTreeUpdate&) = delete;

    // Gives the node array back to the work buffer.
    void Terminate();
    // The next node, cleared, for cue (null for a blender node); null when
    // the stack is full (or has no array).
    ANUpdateNode* PushUpdateNode(ANAnimCue* cue);
    // Pops node and every node pushed after it.
    void ReleaseUpdateNode(ANUpdateNode& node);

    uint32_t GetCount() const { return muiCount; }
    uint32_t GetCueNodeCount() const { return muiCueNodeCount; }
    ANBuffersInfo* GetBuffersInfo() const { return mpBuffersInfo; }
    float GetTimeStep() const { return mfTimeStep; }

private:
    uint32_t muiCapacity = kCapacity;
    uint32_t muiCount = 0;
    uint32_t muiCueNodeCount = 0;
    ANUpdateNode* mpNodes = nullptr;
    ANBuffersInfo* mpBuffersInfo;
    float mfTimeStep;
};
