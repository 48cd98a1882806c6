// Stand-in: webs until the visual effects land. A web is what the camera
// pass reads of it (hidden flag, id and clip entry); the web manager counts
// its updates and keeps the ids of the webs drawn since its last update.
// For soft bodies and web lines it keeps strips in 512 slots: each strip's
// anchor points, width and texture, how often its points were refreshed,
// and the drawing settings game code gave it (level of detail, camera mask,
// opacity, string parameters). Strips are not drawn.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/GRWebStringParams.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Resources/ResourceHandle.h"

class GRCamera;
class GRWeb;
class RZResource;
struct WebVertex;

// The web's level-of-detail table: sides per ring.
class GRWebBC {
public:
    static constexpr unsigned kLODs = 5;
    static const uint16_t suiWebLOD[kLODs];
};

// A web's clip entry, which finds the web again.
class GRWebClipBox : public GRClippableObjBox {
public:
    GRWeb* mpWeb = nullptr;
};

// Fake geometry for the web pass: the point count, level of detail, colour
// and texture are set by whoever makes the web; GenerateVertices writes
// rings of the level's sides around the points along X.
class GRWeb : public GRWebBC {
public:
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(10);
    static constexpr uint32_t kFlagHidden = 0x1;

    GRWeb() { mClipBox.mpWeb = this; }
    // Leaves the visibility manager if it was registered there.
    ~GRWeb();
    GRWeb(const GRWeb&) = delete;
    GRWeb& operator=(const GRWeb&) = delete;

    // Fills at most the given counts for the camera; lowers them to what it
    // wrote.
    void GenerateVertices(GRCamera* camera, unsigned short& vertexCount, WebVertex* vertices,
                          unsigned short& indexCount, unsigned short* indices) const;

    uint32_t muiFlags = 0;
    unsigned int muiId = 0;
    GRWebClipBox mClipBox;
    unsigned int muiPointCount = 0;
    uint8_t mucLOD = 0;
    uint32_t muiColour = 0;
    RZResource* mpTexture = nullptr;
};

class GRWebMgrBC {
public:
    static constexpr unsigned int kMaxMarked = 64;
    static constexpr int kSlots = 512;
    static constexpr int kNoWeb = -1;
    // A strip runs through this many points at least, and at most.
    static constexpr int kMinPoints = 2;
    static constexpr int kMaxPoints = 5120;

    class Strip {
    public:
        // The strip's points become the given ones; a count outside
        // kMinPoints..kMaxPoints or null points are refused.
        void RefreshBasePositions(int count, const BUVector3* positions);

        unsigned GetPointCount() const { return mPoints.GetCount(); }
        const BUVector3& GetPoint(unsigned index) const { return mPoints[index]; }
        float GetWidth() const { return mfWidth; }
        ResourceHandle GetTexture() const { return muiTexture; }
        unsigned GetRefreshCount() const { return muiRefreshes; }

        unsigned muiLOD = 0;
        uint32_t muiRenderCamMask = 0;
        float mfOpacity = 1.0f;
        // One parameter record per string; sized by SetStringCount.
        BUArray<GRWebStringParams> mStrings{0, 1, true};

    private:
        friend class GRWebMgrBC;

        bool SetPoints(int count, const BUVector3* positions);

        // Sized to the points exactly.
        BUArray<BUVector3> mPoints{0, 1, true};
        float mfWidth = 0.0f;
        ResourceHandle muiTexture = kNoResourceHandle;
        unsigned muiRefreshes = 0;
    };

    GRWebMgrBC() = default;
    ~GRWebMgrBC();
    GRWebMgrBC(const GRWebMgrBC&) = delete;
    GRWebMgrBC& operator=(const GRWebMgrBC&) = delete;

    void Update(float step);
    void Terminate() { mbTerminated = true; }
    // Marks a drawn web for its next update.
    void SetNeedUpdate(unsigned int id);

    unsigned int GetUpdateCount() const { return muiUpdates; }
    unsigned int GetMarkedCount() const { return muiMarked; }
    unsigned int GetMarked(unsigned int index) const { return index < muiMarked ? mauiMarked[index] : 0; }
    bool IsTerminated() const { return mbTerminated; }

    // A strip through the points in the lowest free slot; kNoWeb for fewer
    // than kMinPoints points (or more than kMaxPoints) or no free slot.
    int AddWeb(int count, const BUVector3* points, float width, ResourceHandle texture);
    // Slots outside the table and empty slots are ignored.
    void RemoveWeb(int slot);
    // Null for kNoWeb, a slot outside the table or an empty slot.
    Strip* GetWeb(int slot);
    unsigned GetWebCount() const { return muiStripCount; }

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }

    unsigned int muiUpdates = 0;
    unsigned int mauiMarked[kMaxMarked] = {};
    unsigned int muiMarked = 0;
    bool mbTerminated = false;
    Strip* mapStrips[kSlots] = {};
    unsigned muiStripCount = 0;
};

// The manager of the running graphics manager; null while there is none.
extern GRWebMgrBC* gpWebMgrPtr;
