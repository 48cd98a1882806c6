// Authored camera keys of the advanced focus camera: keys placed in the key
// plane (horizontal distance from the focus object, height above it), the
// lines that chain them and the triangles that fill the outline of those
// lines, loaded from a binary-data resource, and the choice of the key (or
// blend of keys) for a point of the key plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CameraKeySet {
public:
    // A key as stored in the data (56 bytes): its key-plane point, the
    // camera position relative to the hero in the target frame (right, up,
    // forward) and the camera orientation rows in that frame.
    struct CameraKey {
        float mfX;
        float mfY;
        BXVector3 mPosition;
        BXMatrix3 mOrientation;
    };
    struct KeyLine {
        uint32_t muiFirst;
        uint32_t muiSecond;
        float mfLength;
    };
    struct KeyTriangle {
        uint32_t mauiKeys[3];
    };

    static constexpr size_t kKeyBytes = 56;
    static constexpr size_t kLineBytes = 12;
    static constexpr size_t kTriangleBytes = 12;
    // A triangle outline needs a polygon.
    static constexpr uint32_t kMinOutlineLines = 3;
    // Barycentric weights may sum to 1 within this.
    static constexpr float kWeightSumTolerance = 0.001f;
    // Below this the A-B weight is none and the orientation is C's.
    static constexpr float kMinPairWeight = 1e-6f;
    static constexpr unsigned short kAllocTag = 1;

    enum Result : uint32_t {
        // No key to take: the camera stays where it is.
        kResultNone = 0,
        kResultKey = 1,
    };

    CameraKeySet() = default;
    ~CameraKeySet();
    CameraKeySet(const CameraKeySet&) = delete;
    CameraKeySet& operator=(const CameraKeySet&) = delete;

    // Replaces the keys by the data given. Data too short for its counts,
    // an index of a missing key, or triangles without an outline of at
    // least three lines load nothing (false).
    bool Load(const unsigned char* data, size_t size);
    void Unload();

    uint32_t GetKeyCount() const { return muiKeyCount; }
    uint32_t GetLineCount() const { return muiLineCount; }
    uint32_t GetTriangleCount() const { return muiTriangleCount; }
    const CameraKey& GetKey(uint32_t index) const;
    const BXVector2& GetLineDirection() const { return mLineDirection; }

    // The key for the hero's key-plane point k: triangles, else lines, else
    // the first key. kResultNone when there is nothing to take.
    Result Select(const BXVector2& k, CameraKey& out) const;
    Result SelectByLines(const BXVector2& k, CameraKey& out) const;
    Result SelectByTriangles(const BXVector2& k, CameraKey& out) const;

    static void IntepolateBy2Keys(const CameraKey& a, const CameraKey& b, float u, CameraKey& out);
    static void IntepolateBy3Keys(const CameraKey& a, const CameraKey& b, const CameraKey& c, const BXVector3& w,
                                  CameraKey& out);

private:
    BXVector2 PointOf(uint32_t key) const;

    CameraKey* mpKeys = nullptr;
    uint32_t muiKeyCount = 0;
    KeyTriangle* mpTriangles = nullptr;
    uint32_t muiTriangleCount = 0;
    KeyLine* mpLines = nullptr;
    uint32_t muiLineCount = 0;
    BXVector2 mLineDirection;
};
