/*
 * Builds a tube along the web's samples in a single walk: each sample gets a ring of vertices, and
 * from the second on a strip run joins it to the ring before. The side count, direction, first
 * side axis and texture length carry over from sample to sample, so rings depend on the order of
 * the walk. A ring and its run are checked against the buffers together before either is written,
 * so a full buffer shortens the tube but leaves it whole.
 */
#include "Engine/Graphics/FX/3ds/GRWebImp.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/Cameras/GRCamera.h"

namespace {

// A segment shorter than this keeps the previous direction.
constexpr float kMinDirectionSq = 1.0e-12f;
// Past this |t.y| the fixed side axis is built from y and z instead.
constexpr float kSteepDirection = 0.99f;
// The last drop goes from four sides to three, the fewest that still enclose a tube.
constexpr unsigned kMinDroppedSides = 4;
// Repeated indices between two strip runs.
constexpr unsigned kDegenerateIndices = 2;

// Both forms are perpendicular to t. The first shrinks to nothing as t nears the y axis, hence the
// second: t = (0, 1, 0) gives (0, 0, 1).
BUVector3 FixedSide(const BUVector3& t)
{
    return std::fabs(t.y) < kSteepDirection ? BUVector3(t.z, 0.0f, -t.x) : BUVector3(0.0f, -t.z, t.y);
}

} // namespace

void GRWebImp::GenerateVertices(GRCamera* camera, unsigned short& vertexCount, WebVertex* vertices,
                                unsigned short& indexCount, unsigned short* indices) const
{
    // The counts arrive as capacities and leave as the amounts written, zero on the early return.
    const unsigned vertexCapacity = vertexCount, indexCapacity = indexCount;
    vertexCount = 0;
    indexCount = 0;
    if (mpSamples == nullptr || muiSampleCount < kMinAnchors)
        return;
    const unsigned levelSides = suiWebLOD[std::min<unsigned>(mucCurrentLOD, kLODs - 1)];
    const BUVector3 eye = camera != nullptr ? camera->mPosition : BUVector3(0.0f, 0.0f, 0.0f);
    const BUVector3 view =
        camera != nullptr ? camera->mWorld.GetRow(BUMatrix::kForwardRow) : BUVector3(0.0f, 0.0f, 1.0f);
    const bool facing = (muiFlags & kFlagCameraFacing) != 0 && camera != nullptr;

    unsigned sides = levelSides;
    unsigned written = 0, indexed = 0;
    unsigned previousStart = 0, previousSides = 0;
    BUVector3 direction(1.0f, 0.0f, 0.0f), previousFirst(0.0f, 0.0f, 0.0f);
    float length = 0.0f;
    // The length of the segment from the previous sample: the step the
    // texture's v advances by, measured once with the direction.
    float previousStep = 0.0f;
    for (uint32_t i = 0; i < muiSampleCount; ++i) {
        const BUVector3& sample = mpSamples[i];
        const float distanceSq = (sample - eye).LengthSq();
        // The two limits of a side count meet those of its neighbours. From 8 sides, a distance
        // over 0.5 drops to 7; 7 holds between 0.5 and 1.0, and below 0.5 it rises to 8 again. A
        // ring changes by one side at most, however far the sample jumps.
        const float drop = float(levelSides - sides) * 0.5f + 0.5f, rise = float(levelSides - sides) * 0.5f;
        if (distanceSq > drop * drop && sides >= kMinDroppedSides)
            --sides;
        else if (distanceSq < rise * rise && sides < levelSides)
            ++sides;

        const bool hasNext = i + 1 < muiSampleCount;
        const BUVector3 segment = hasNext ? mpSamples[i + 1] - sample : sample - mpSamples[i - 1];
        const float segmentLength = segment.Length();
        if (segment.LengthSq() >= kMinDirectionSq)
            direction = segment * (1.0f / segmentLength);
        // Facing takes the part of the view axis perpendicular to the tube. Looking straight along
        // the tube leaves almost nothing to normalise, so the fixed axis steps in.
        BUVector3 first = facing ? view - direction * view.Dot(direction) : FixedSide(direction);
        if (first.LengthSq() < kMinDirectionSq)
            first = FixedSide(direction);
        first.SetLength(1.0f);
        BUVector3 second = direction ^ first;
        // Negating both axes turns the ring by half a turn without mirroring it. Side 0 stays near
        // the previous ring's side 0, so the run does not twist, and the winding is kept.
        if (i != 0 && first.Dot(previousFirst) < 0.0f) {
            first = -first;
            second = -second;
        }
        if (i != 0)
            length += hasNext ? previousStep : segmentLength;
        previousStep = segmentLength;

        const unsigned runSides = std::max(sides, previousSides);
        // Two indices per side, two to close the ring and two to link runs: six sides take 14 in
        // the first run and 16 later.
        const unsigned runIndices = i == 0 ? 0 : 2 * (runSides + 1) + (i > 1 ? kDegenerateIndices : 0);
        if (written + sides > vertexCapacity || indexed + runIndices > indexCapacity)
            break;

        const float* cosSin = GetCosSinList(sides);
        const float v = length / mfVTiling + mfVOffset;
        for (unsigned k = 0; k < sides; ++k) {
            const BUVector3 p = sample + first * (cosSin[2 * k] * mfWidth) + second * (cosSin[2 * k + 1] * mfWidth);
            vertices[written + k] = WebVertex{{p.x, p.y, p.z}, {mfUOffset + float(k) / float(sides), v}};
        }
        if (i != 0) {
            if (i > 1) {
                // Repeating the last index and the next first one makes triangles without area
                // between the runs. Every run has an even length, link included, so each starts at
                // an even position and keeps its winding.
                indices[indexed] = indices[indexed - 1];
                indices[indexed + 1] = static_cast<unsigned short>(previousStart);
                indexed += kDegenerateIndices;
            }
            if (sides == previousSides) {
                // Same ring on both ends: side j joins side j, the last pair
                // closes the ring.
                for (unsigned j = 0; j < sides; ++j) {
                    indices[indexed++] = static_cast<unsigned short>(previousStart + j);
                    indices[indexed++] = static_cast<unsigned short>(written + j);
                }
                indices[indexed++] = static_cast<unsigned short>(previousStart);
                indices[indexed++] = static_cast<unsigned short>(written);
            } else {
                BU_ASSERT(previousSides != 0 && runSides != 0, "a ring joined to another has sides");
                // The smaller ring repeats a side where it has none to offer. From 5 sides to 4, j
                // = 0 to 5 picks 0 1 2 3 4 0 on the old ring and 0 0 1 2 3 0 on the new one.
                for (unsigned j = 0; j <= runSides; ++j) {
                    indices[indexed++] =
                        static_cast<unsigned short>(previousStart + (j * previousSides / runSides) % previousSides);
                    indices[indexed++] = static_cast<unsigned short>(written + (j * sides / runSides) % sides);
                }
            }
        }
        BU_ASSERT(indexed <= indexCapacity && written + sides <= vertexCapacity,
                  "a ring and its run stay within the buffers");
        previousStart = written;
        previousSides = sides;
        previousFirst = first;
        written += sides;
    }
    vertexCount = static_cast<unsigned short>(written);
    indexCount = static_cast<unsigned short>(indexed);
}
