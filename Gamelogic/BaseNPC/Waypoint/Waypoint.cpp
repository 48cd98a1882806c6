#include "Gamelogic/BaseNPC/Waypoint/Waypoint.h"

namespace {

constexpr unsigned int kWaypointSideCount = 4;
// Sides in the order they are tried; the first of equally near sides wins.
constexpr unsigned int kSideOrder[kWaypointSideCount] = {3, 0, 1, 2};
constexpr float kNoSideDistance = 3.4028235e38f;

// Squared distance from point to the line through a and b; to a itself when
// the edge has no length.
float SquaredDistanceToLine(const BXVector2& a, const BXVector2& b, const BXVector2& point)
{
    const BXVector2 edge = b - a;
    const float length = edge.SquaredLength();
    const BXVector2 offset = point - a;
    if (length <= 0.0f)
        return offset.SquaredLength();
    const BXVector2 projection = a + edge * ((offset * edge) / length);
    return (point - projection).SquaredLength();
}

} // namespace

void WaypointInfo::ComputeIntersectionSideIndex(const BXVector2* corners, const BXVector2& point)
{
    float best = kNoSideDistance;
    for (const unsigned int side : kSideOrder) {
        const float distance = SquaredDistanceToLine(corners[side], corners[(side + 1) % kWaypointSideCount], point);
        if (distance < best) {
            best = distance;
            mucSideIndex = static_cast<uint8_t>(side);
        }
    }
}
