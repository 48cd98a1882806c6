// The transparent draws of one camera render: passes add entries, Render
// sorts them far to near along the camera's forward axis and draws them,
// each run of one kind between one begin and one end of its renderer. The
// entries and the sort array live on the thread's work buffer, so lists end
// in the reverse order of their Begin.
#pragma once

#include <cstdint>

class GRCamera;

struct TransSortEntry {
    enum Kind : uint8_t {
        kEnvPrimitive = 0,
        kEnvInstance = 1,
        k3dObject = 2,
        kParticles = 3,
        kMotionTrail = 4,
        kEndMarker = 5,
    };
    union Value {
        uint32_t mui;
        float mf;
    };

    uint8_t mucKind = kEnvPrimitive;
    void* mpObject = nullptr;
    // Larger keys are drawn first.
    float mfKey = 0.0f;
    float mfValue1 = 0.0f;
    Value mValue2{};
    Value mValue3{};
};

class GRTransparencyList {
public:
    static constexpr uint32_t kKinds = TransSortEntry::kEndMarker;
    // Draws the entry under walk and the entries of the same kind after it,
    // leaving walk on the first entry of another kind.
    using KindRenderer = void (*)(TransSortEntry**& walk, GRCamera* camera);

    // Takes room for capacity entries from the thread's work buffer.
    void Begin(unsigned capacity);
    // A full list drops the entry.
    void Add(const TransSortEntry& entry)
    {
        if (muiCount < muiCapacity)
            mpEntries[muiCount++] = entry;
    }
    void Render(GRCamera* camera);
    // Gives the entries back to the work buffer.
    void End();

    // True when a is drawn before b (larger key). A NaN key counts as the
    // lowest key, so the order stays a strict weak one.
    static bool CompareTransSortEntries(const TransSortEntry* a, const TransSortEntry* b);

    // The renderer of each kind, in kind order.
    static KindRenderer smapRenderers[kKinds];

    TransSortEntry* mpEntries = nullptr;
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
};
