// Stand-in: a node of the clip tree until visibility lands: its sphere and
// box entry lists, the number of entries linked, and the change counter
// whose 128th step queues the node for a full update.
#pragma once

#include <atomic>
#include <cstdint>

struct GRClipEntry;

class GRClipTreeNode {
public:
    static constexpr uint32_t kFullUpdateChanges = 128;
    static constexpr uint32_t kFlagFullUpdate = 0x20000;

    // Pushes the entry at the head of the sphere or box list and counts it.
    void Link(GRClipEntry* entry, bool box);
    // Takes the entry out of its list and counts it off.
    void Unlink(GRClipEntry* entry);
    // One more change; the 128th queues the node for a full update.
    void RaiseChangeCounter();
    void AddToFullUpdateList() { muiFlags.fetch_or(kFlagFullUpdate); }

    GRClipEntry* GetSphereList() const { return mpSpheres; }
    GRClipEntry* GetBoxList() const { return mpBoxes; }
    int32_t GetEntryCount() const { return miEntryCount; }
    uint32_t GetChangeCounter() const { return muiChanges.load(); }
    uint32_t GetFlags() const { return muiFlags.load(); }
    // Empties the node (lists, count, counter and flags).
    void Reset();

private:
    GRClipEntry* mpSpheres = nullptr;
    GRClipEntry* mpBoxes = nullptr;
    int32_t miEntryCount = 0;
    std::atomic<uint32_t> muiChanges{0};
    std::atomic<uint32_t> muiFlags{0};
};
