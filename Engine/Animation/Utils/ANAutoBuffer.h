// A tree-walk node's buffer for the length of one child update: the node's
// own when it has one, else a work buffer lent by the update, else (more
// nodes at once than work buffers) a heap buffer. The lent buffer goes back
// when the auto buffer ends, in stack order.
#pragma once

#include <cstdint>

class ANAnimCue;
class ANAnimationHandler;
class ANBlender;
struct ANAnimBuffer;
struct ANBuffersInfo;
struct ANUpdateNode;

class ANAutoBuffer {
public:
    ANAutoBuffer() = default;
    ~ANAutoBuffer() { Terminate(); }
    ANAutoBuffer(const ANAutoBuffer&) = delete;
    ANAutoBuffer& operator=(const ANAutoBuffer&) = delete;

    // The node's own buffer, else the one the cue keeps or borrows from its
    // slot (a held pose or a sub-tree's), else given, else a work buffer,
    // else the heap; the last three are lent to the cue for this update.
    ANAnimBuffer* InitFromAnimCue(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node, ANAnimCue* cue,
                                  ANAnimBuffer* given);
    ANAnimBuffer* InitFromBlender(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node,
                                  ANBlender* blender);
    // The node's own buffer, null when it has none; lends nothing.
    ANAnimBuffer* VerifyBlenderBuffer(ANAnimationHandler& handler, ANBuffersInfo& info, ANUpdateNode& node);
    void Terminate();

    ANAnimBuffer* GetBuffer() const { return mpBuffer; }

private:
    uint8_t mucOwns = 0;
    uint8_t mucCounted = 0;
    // A heap buffer stands in for a work buffer.
    uint8_t mucHeap = 0;
    ANAnimBuffer* mpBuffer = nullptr;
    ANBlender* mpBlender = nullptr;
    ANAnimCue* mpCue = nullptr;
    ANBuffersInfo* mpInfo = nullptr;

    ANAnimBuffer* TakeBuffer(ANAnimationHandler& handler, ANBuffersInfo& info);
};
