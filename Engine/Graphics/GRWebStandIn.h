// Stand-in: webs until the visual effects land. A web is what the camera
// pass reads of it (hidden flag, id and clip entry); the web manager counts
// its updates and keeps the ids of the webs drawn since its last update.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GRWeb;

// A web's clip entry, which finds the web again.
class GRWebClipBox : public GRClippableObjBox {
public:
    GRWeb* mpWeb = nullptr;
};

class GRWeb {
public:
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(10);
    static constexpr uint32_t kFlagHidden = 0x1;

    GRWeb() { mClipBox.mpWeb = this; }
    // Leaves the visibility manager if it was registered there.
    ~GRWeb();
    GRWeb(const GRWeb&) = delete;
    GRWeb& operator=(const GRWeb&) = delete;

    uint32_t muiFlags = 0;
    unsigned int muiId = 0;
    GRWebClipBox mClipBox;
};

class GRWebMgrBC {
public:
    static constexpr unsigned int kMaxMarked = 64;

    void Update(float step);
    void Terminate() { mbTerminated = true; }
    // Marks a drawn web for its next update.
    void SetNeedUpdate(unsigned int id);

    unsigned int GetUpdateCount() const { return muiUpdates; }
    unsigned int GetMarkedCount() const { return muiMarked; }
    unsigned int GetMarked(unsigned int index) const { return index < muiMarked ? mauiMarked[index] : 0; }
    bool IsTerminated() const { return mbTerminated; }

private:
    unsigned int muiUpdates = 0;
    unsigned int mauiMarked[kMaxMarked] = {};
    unsigned int muiMarked = 0;
    bool mbTerminated = false;
};

// The manager of the running graphics manager; null while there is none.
extern GRWebMgrBC* gpWebMgrPtr;
