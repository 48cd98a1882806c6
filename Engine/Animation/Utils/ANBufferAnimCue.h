// The buffer a cue keeps: a persistent pose of its own (when other cues
// follow it or its play keeps the pose between frames), a buffer borrowed
// from its slot (a sub-tree's or a held pose's) or a work buffer lent to it
// for one update.
#pragma once

#include <cstdint>

class ANAnimCue;
class ANAnimSlot;
class ANAnimationHandler;
struct ANAnimBuffer;
struct ANBufferSizes;

class ANBufferAnimCue {
public:
    // Flags.
    static constexpr uint16_t kFlagWasKept = 0x1;
    static constexpr uint16_t kFlagWorkLent = 0x2;

    ANBufferAnimCue() = default;
    // Frees an owned buffer; a borrowed one is left to its lender.
    ~ANBufferAnimCue();
    ANBufferAnimCue(const ANBufferAnimCue&) = delete;
    ANBufferAnimCue& operator=(const ANBufferAnimCue&) = delete;

    // The buffer the cue's node writes into this update: the persistent
    // one when the play keeps its pose, the one the cue owns or was lent,
    // else one borrowed from the slot; null when the cue has none.
    ANAnimBuffer* GetUpdateBuffer(ANAnimationHandler& handler, ANAnimCue* cue, ANBufferSizes& sizes, bool);
    // The persistent buffer followers copy from, made on first ask and
    // marked kept.
    ANAnimBuffer* GetSyncSourceBuffer(ANAnimationHandler& handler, ANAnimCue* cue);
    void SetWorkBuffer(ANAnimBuffer* buffer);
    void ReleaseWorkBuffer(ANAnimCue* cue);
    // Lets go of a borrowed buffer; an owned one stays, no longer kept
    // unless it was kept before it was asked for.
    void ReleaseBuffer(ANAnimationHandler& handler, ANAnimCue* cue);

    ANAnimBuffer* GetBuffer() const { return mpBuffer; }
    bool IsOwned() const;
    // Whether the buffer is borrowed from a slot that may go in the middle
    // of a walk: outside the manager's update a slot that ends is deleted
    // at once, its buffer with it.
    bool MayGoDuringWalk() const;

private:
    void Drop();

    ANAnimBuffer* mpBuffer = nullptr;
    // The slot whose buffer is borrowed, null when not borrowed.
    const ANAnimSlot* mpLender = nullptr;
    uint16_t muiFlags = 0;
};
