/*
 * Loads a set of camera keys from one binary block and picks or blends a key for a point of the
 * key plane. Load checks the whole block before it allocates, then fills three arrays that this
 * object owns until Unload; lines and triangles refer to keys by index. Select chooses the richest
 * data there is: triangles, then lines, then the first key. Both searches end in the two
 * interpolation helpers, which blend position and orientation.
 */
#include "Gamelogic/Common/Camera/CameraKeySet.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/DataStream.h"

namespace {

// Raw memory: no constructor runs here and no destructor when it is freed, so T must be plain data
// and each field must be written before it is read.
template <typename T>
T* AllocArray(uint32_t count, MemAllocType_e type)
{
    return static_cast<T*>(AllocUtil::MemAlloc(static_cast<unsigned int>(sizeof(T) * count),
                                               CameraKeySet::kAllocTag, type));
}

// Reads 2 + 3 + 9 floats, the 56 bytes of kKeyBytes, and returns the position after them. It has
// no bounds check of its own: Load compares the size first.
const unsigned char* ReadKey(const unsigned char* p, CameraKeySet::CameraKey& key)
{
    p = DataStream::ReadFloat(p, key.mfX);
    p = DataStream::ReadFloat(p, key.mfY);
    p = DataStream::ReadVector(p, key.mPosition);
    for (int row = 0; row < 3; ++row) {
        BXVector3 v;
        p = DataStream::ReadVector(p, v);
        key.mOrientation.SetRow(row, v);
    }
    return p;
}

} // namespace

CameraKeySet::~CameraKeySet()
{
    Unload();
}

void CameraKeySet::Unload()
{
    // Counts and pointers go back to zero and null, so a repeated call frees nothing twice and
    // Select finds an empty set.
    muiKeyCount = 0;
    muiLineCount = 0;
    muiTriangleCount = 0;
    if (mpKeys)
        AllocUtil::MemFree(mpKeys, kAllocTag);
    if (mpLines)
        AllocUtil::MemFree(mpLines, kAllocTag);
    if (mpTriangles)
        AllocUtil::MemFree(mpTriangles, kAllocTag);
    mpKeys = nullptr;
    mpLines = nullptr;
    mpTriangles = nullptr;
}

bool CameraKeySet::Load(const unsigned char* data, size_t size)
{
    // The old keys go first, so a refused block leaves the set empty, not with its former content.
    Unload();
    if (!data || size < sizeof(uint32_t))
        return false;
    // Each count is checked against the bytes there before the next is
    // read, in 64 bits so no count can wrap the sum.
    uint32_t n = 0;
    const unsigned char* p = DataStream::ReadInt32(data, n);
    // Layout: key count, keys, line count, line direction (two floats), lines, triangle count,
    // triangles. The 3 * sizeof(uint32_t) covers line count and direction. Two keys and one line
    // put the lines' head at 4 + 112 = 116 and the triangle count at 116 + 12 + 12 = 140, so at
    // least 144 bytes are needed. Bytes beyond the end are ignored.
    const uint64_t lineOffset = sizeof(uint32_t) + static_cast<uint64_t>(n) * kKeyBytes;
    if (lineOffset + 3 * sizeof(uint32_t) > size)
        return false;
    const unsigned char* lineHead = data + lineOffset;
    uint32_t m = 0;
    DataStream::ReadInt32(lineHead, m);
    const uint64_t triangleOffset = lineOffset + 3 * sizeof(uint32_t) + static_cast<uint64_t>(m) * kLineBytes;
    if (triangleOffset + sizeof(uint32_t) > size)
        return false;
    uint32_t t = 0;
    DataStream::ReadInt32(data + triangleOffset, t);
    if (triangleOffset + sizeof(uint32_t) + static_cast<uint64_t>(t) * kTriangleBytes > size)
        return false;
    if (t > 0 && m < kMinOutlineLines)
        return false;

    // Indices first, so nothing is allocated for data that is refused.
    const unsigned char* lines = lineHead + 3 * sizeof(uint32_t);
    for (uint32_t j = 0; j < m; ++j) {
        uint32_t a = 0, b = 0;
        DataStream::ReadInt32(DataStream::ReadInt32(lines + j * kLineBytes, a), b);
        if (a >= n || b >= n)
            return false;
    }
    const unsigned char* triangles = lines + static_cast<size_t>(m) * kLineBytes + sizeof(uint32_t);
    for (uint32_t i = 0; i < t; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            uint32_t index = 0;
            DataStream::ReadInt32(triangles + i * kTriangleBytes + c * sizeof(uint32_t), index);
            if (index >= n)
                return false;
        }
    }

    // p still stands just behind the key count, where the first key begins. A count of zero leaves
    // its array null.
    if (n > 0) {
        mpKeys = AllocArray<CameraKey>(n, MEMALLOCTYPE_OBJECT);
        for (uint32_t k = 0; k < n; ++k)
            p = ReadKey(p, mpKeys[k]);
    }
    p = DataStream::ReadVector2(lineHead + sizeof(uint32_t), mLineDirection);
    if (m > 0) {
        mpLines = AllocArray<KeyLine>(m, MEMALLOCTYPE_OBJECT);
        for (uint32_t j = 0; j < m; ++j) {
            p = DataStream::ReadInt32(p, mpLines[j].muiFirst);
            p = DataStream::ReadInt32(p, mpLines[j].muiSecond);
            p = DataStream::ReadFloat(p, mpLines[j].mfLength);
        }
    }
    if (t > 0) {
        mpTriangles = AllocArray<KeyTriangle>(t, MEMALLOCTYPE_OBJECT);
        p = triangles;
        for (uint32_t i = 0; i < t; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                p = DataStream::ReadInt32(p, mpTriangles[i].mauiKeys[c]);
    }
    // The counts are set last, once the arrays they describe are filled.
    muiKeyCount = n;
    muiLineCount = m;
    muiTriangleCount = t;
    return true;
}

const CameraKeySet::CameraKey& CameraKeySet::GetKey(uint32_t index) const
{
    BU_ASSERT(index < muiKeyCount, "camera key index past the loaded keys");
    return mpKeys[index];
}

BXVector2 CameraKeySet::PointOf(uint32_t key) const
{
    const CameraKey& k = GetKey(key);
    return BXVector2(k.mfX, k.mfY);
}

// On kResultNone, out is left untouched. A blended result sets position and orientation but not
// mfX and mfY; these are written only when a key is copied whole.
CameraKeySet::Result CameraKeySet::Select(const BXVector2& k, CameraKey& out) const
{
    if (muiTriangleCount > 0)
        return SelectByTriangles(k, out);
    if (muiLineCount > 0)
        return SelectByLines(k, out);
    if (muiKeyCount > 0) {
        out = mpKeys[0];
        return kResultKey;
    }
    return kResultNone;
}

// Projects k onto the shared line direction, measured from each line's first key, and takes the
// first line that fits, so the lines must be stored in order along that direction. With direction
// (1, 0), a line from x = 0 of length 2 and one from x = 2 of length 4, k.x = 3 gives 3 on the
// first, which is passed over, and 1 on the second, a blend of 0.25.
CameraKeySet::Result CameraKeySet::SelectByLines(const BXVector2& k, CameraKey& out) const
{
    if (muiLineCount == 0)
        return kResultNone;
    for (uint32_t j = 0; j < muiLineCount; ++j) {
        const KeyLine& line = mpLines[j];
        const CameraKey& a = GetKey(line.muiFirst);
        const float c = (k.x - a.mfX) * mLineDirection.x + (k.y - a.mfY) * mLineDirection.y;
        // At or before the start of a line its first key is taken unblended. This also keeps the
        // division below from a zero length, as c is above 0 there and below mfLength.
        if (c <= 0.0f) {
            out = a;
            return kResultKey;
        }
        if (c < line.mfLength) {
            IntepolateBy2Keys(a, GetKey(line.muiSecond), c / line.mfLength, out);
            return kResultKey;
        }
    }
    // Beyond the end of the last line its second key holds.
    out = GetKey(mpLines[muiLineCount - 1].muiSecond);
    return kResultKey;
}

// The outline is built from the first key of each line, so the lines must form a closed loop in
// order, each ending where the next begins. Inside it the triangles decide, and kResultNone is
// possible if none of them takes the point; outside, the nearest point on the outline is used.
CameraKeySet::Result CameraKeySet::SelectByTriangles(const BXVector2& k, CameraKey& out) const
{
    if (muiLineCount == 0)
        return kResultNone;
    BXVector2* outline = AllocArray<BXVector2>(muiLineCount, MEMALLOCTYPE_WORKBUFFER);
    for (uint32_t j = 0; j < muiLineCount; ++j)
        outline[j] = PointOf(mpLines[j].muiFirst);
    const bool inside = MathUtil::IsInPoly(k, outline, muiLineCount);
    AllocUtil::MemFree(outline, kAllocTag);

    Result result = kResultNone;
    if (inside) {
        // Every qualifying triangle is applied in order: on a shared edge the
        // later one stands.
        for (uint32_t i = 0; i < muiTriangleCount; ++i) {
            const uint32_t* keys = mpTriangles[i].mauiKeys;
            const BXVector3 w =
                MathUtil::GetTriangleBarycentricCoordinate(PointOf(keys[0]), PointOf(keys[1]), PointOf(keys[2]), k);
            // Weights of 0 are accepted so that points on an edge or corner belong to a triangle;
            // a negative weight means k lies outside it.
            if (w.x >= 0.0f && w.y >= 0.0f && w.z >= 0.0f &&
                std::fabs(w.x + w.y + w.z - 1.0f) <= kWeightSumTolerance) {
                IntepolateBy3Keys(GetKey(keys[0]), GetKey(keys[1]), GetKey(keys[2]), w, out);
                result = kResultKey;
            }
        }
        return result;
    }
    uint32_t best = 0;
    float bestU = 0.0f;
    float bestDistance = 0.0f;
    for (uint32_t j = 0; j < muiLineCount; ++j) {
        float u = 0.0f;
        const BXVector2 e =
            MathUtil::GetDistanceVectorBetweenSegmentAndPoint(PointOf(mpLines[j].muiFirst), PointOf(mpLines[j].muiSecond), k, &u);
        // The squared length is enough for comparing. On equal distances the earlier line stays,
        // because the test is a strict less-than.
        const float distance = e.x * e.x + e.y * e.y;
        if (j == 0 || distance < bestDistance) {
            best = j;
            bestU = u;
            bestDistance = distance;
        }
    }
    IntepolateBy2Keys(GetKey(mpLines[best].muiFirst), GetKey(mpLines[best].muiSecond), bestU, out);
    return kResultKey;
}

void CameraKeySet::IntepolateBy2Keys(const CameraKey& a, const CameraKey& b, float u, CameraKey& out)
{
    out.mPosition = a.mPosition + (b.mPosition - a.mPosition) * u;
    out.mOrientation.Slerp(a.mOrientation, b.mOrientation, u);
}

// Orientations are blended in two steps: A toward B by B's share of their joint weight, then that
// result toward C by w.z. Weights 0.2, 0.6, 0.2 give 0.6 / 0.8 = 0.75 toward B, then 0.2 toward C.
void CameraKeySet::IntepolateBy3Keys(const CameraKey& a, const CameraKey& b, const CameraKey& c, const BXVector3& w,
                                     CameraKey& out)
{
    out.mPosition = a.mPosition * w.x + b.mPosition * w.y + c.mPosition * w.z;
    // At C's corner the A and B weights vanish and their ratio would divide by zero.
    if (w.x + w.y <= kMinPairWeight) {
        out.mOrientation = c.mOrientation;
        return;
    }
    BXMatrix3 m;
    m.Slerp(a.mOrientation, b.mOrientation, w.y / (w.x + w.y));
    out.mOrientation.Slerp(m, c.mOrientation, w.z);
}
