// Ledge splines of a test: straight-segment polylines listed with the
// ledge-run manager, answering the spline queries the hero's modules ask
// (bounding sphere, nearest point with its direction and parameter, length,
// position and direction at a distance).
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Hands the engine's spline queries to polylines kept in a map by handle. Adding a spline stores
// its nodes, lists the handle with the manager and points the hooks of gpAPIBSpline at this class.
// The hooks capture nothing and find their nodes through the shared Current() pointer, so the
// instance that last added a spline is the one that answers. That instance has to be alive while
// queries run, and creating or destroying an instance empties the manager's static list.
class FakeLedges {
public:
    FakeLedges() { LedgeRunManager::smhSplines.Clear(); }
    ~FakeLedges()
    {
        LedgeRunManager::smhSplines.Clear();
        if (Current() == this)
            Current() = nullptr;
    }
    FakeLedges(const FakeLedges&) = delete;
    FakeLedges& operator=(const FakeLedges&) = delete;

    static FakeLedges*& Current()
    {
        static FakeLedges* current = nullptr;
        return current;
    }

    // The spline object runs through the nodes and is listed.
    void Add(GameObjHandle spline, std::vector<BXVector3> nodes)
    {
        Install();
        // Adding a handle again replaces its nodes, while the handle itself is pushed to the
        // manager's list once more.
        mPolylines[spline] = std::move(nodes);
        LedgeRunManager::smhSplines.PushBack(spline);
    }

    float Length(GameObjHandle spline) const
    {
        float length = 0.0f;
        const std::vector<BXVector3>& nodes = Nodes(spline);
        for (size_t i = 1; i < nodes.size(); ++i)
            length += std::sqrt((nodes[i] - nodes[i - 1]).SquaredLength());
        return length;
    }

    // The point at the distance (clamped to the polyline) and the direction
    // of its segment.
    BXVector3 At(GameObjHandle spline, float distance, BXVector3* direction = nullptr) const
    {
        const std::vector<BXVector3>& nodes = Nodes(spline);
        // Each segment passed takes its length off the distance, so the rest is measured within
        // the next one. With nodes (0,0,0), (4,0,0), (4,0,6) and distance 7, the first segment
        // leaves 3, half of the second: the result is (4,0,3) with direction (0,0,1).
        distance = std::clamp(distance, 0.0f, Length(spline));
        for (size_t i = 1; i < nodes.size(); ++i) {
            BXVector3 step = nodes[i] - nodes[i - 1];
            const float length = std::sqrt(step.SquaredLength());
            // A repeated node makes a segment without length, which has no direction and would
            // divide by zero.
            if (length <= 0.0f)
                continue;
            if (direction != nullptr)
                *direction = step * (1.0f / length);
            // The last segment takes whatever is left, so a rounding difference against Length()
            // cannot carry the walk past the end; the min keeps the point on the segment.
            if (distance <= length || i + 1 == nodes.size())
                return nodes[i - 1] + step * (std::min(distance, length) / length);
            distance -= length;
        }
        // With a single node there is no segment to walk: the node is the answer and direction
        // stays as the caller set it.
        return nodes.empty() ? BXVector3() : nodes.front();
    }

private:
    const std::vector<BXVector3>& Nodes(GameObjHandle spline) const
    {
        // Static, because a reference to it is returned; an unknown handle thus reads as a
        // polyline without nodes.
        static const std::vector<BXVector3> none;
        auto found = mPolylines.find(spline);
        return found != mPolylines.end() ? found->second : none;
    }

    // Nearest point over every segment; with ignoreY the height does not
    // count in the distance.
    float Nearest(GameObjHandle spline, unsigned int ignoreAxis, const BXVector3& point, BXVector3& nearest,
                  BXVector3& tangent) const
    {
        const std::vector<BXVector3>& nodes = Nodes(spline);
        const bool flat = (ignoreAxis & GLAPIBSpline::kIgnoreY) != 0;
        float best = 3.4e38f;
        float bestAlong = 0.0f;
        float travelled = 0.0f;
        for (size_t i = 1; i < nodes.size(); ++i) {
            const BXVector3 step = nodes[i] - nodes[i - 1];
            const float length = std::sqrt(step.SquaredLength());
            if (length <= 0.0f)
                continue;
            const BXVector3 dir = step * (1.0f / length);
            BXVector3 rel = point - nodes[i - 1];
            BXVector3 flatDir = dir;
            if (flat) {
                rel.y = 0.0f;
                flatDir.y = 0.0f;
            }
            const float flatSq = flatDir.SquaredLength();
            // Dividing by flatSq turns the flat projection back into a distance along the sloped
            // segment. From (0,0,0) to (6,8,0) with the point at x = 3 and height ignored: 1.8 /
            // (0.36 * 10) = 0.5, so along is 5 and the point found is (3,4,0). A vertical segment
            // has no flat direction and gives its start.
            const float along =
                flatSq > 0.0f ? std::clamp((rel * flatDir) / (flatSq * length), 0.0f, 1.0f) * length : 0.0f;
            BXVector3 d = point - (nodes[i - 1] + dir * along);
            if (flat)
                d.y = 0.0f;
            // Strictly less, so at a corner shared by two segments the earlier one keeps its
            // tangent.
            if (d.SquaredLength() < best) {
                best = d.SquaredLength();
                nearest = nodes[i - 1] + dir * along;
                tangent = dir;
                bestAlong = travelled + along;
            }
            travelled += length;
        }
        // The parameter is the share of the whole length from 0 to 1, measured along the slope
        // even when the height is ignored.
        return travelled > 0.0f ? bestAlong / travelled : 0.0f;
    }

    void Install()
    {
        Current() = this;
        gpAPIBSpline->GetBSphere = [](GameObjHandle spline, GetObjParams*, BUVector3* centre, float* radius) {
            // The sphere is put round the nodes' bounding box, with half its diagonal as radius:
            // (0,0,0) and (6,8,0) give centre (3,4,0) and radius 5. It starts from the first node,
            // so the spline needs at least one.
            const std::vector<BXVector3>& nodes = Current()->Nodes(spline);
            BXVector3 lo = nodes.front();
            BXVector3 hi = nodes.front();
            for (const BXVector3& node : nodes) {
                lo = BXVector3(std::min(lo.x, node.x), std::min(lo.y, node.y), std::min(lo.z, node.z));
                hi = BXVector3(std::max(hi.x, node.x), std::max(hi.y, node.y), std::max(hi.z, node.z));
            }
            *centre = (lo + hi) * 0.5f;
            *radius = std::sqrt((hi - lo).SquaredLength()) * 0.5f;
        };
        gpAPIBSpline->GetNearestPoint = [](GameObjHandle spline, GetObjParams*, unsigned int ignoreAxis,
                                           const BUVector3& point, BUVector3* nearest, BUVector3* tangent) {
            BXVector3 n;
            BXVector3 t;
            const float param = Current()->Nearest(spline, ignoreAxis, point, n, t);
            *nearest = n;
            *tangent = t;
            return param;
        };
        gpAPIBSpline->GetLength = [](GameObjHandle spline, GetObjParams*) { return Current()->Length(spline); };
        gpAPIBSpline->GetPosAtDistance = [](GameObjHandle spline, GetObjParams*, float distance, BUVector3* pos,
                                            BUVector3* dir, BSplineCursor*) {
            BXVector3 direction;
            *pos = Current()->At(spline, distance, &direction);
            if (dir != nullptr)
                *dir = direction;
        };
    }

    std::map<GameObjHandle, std::vector<BXVector3>> mPolylines;
};
