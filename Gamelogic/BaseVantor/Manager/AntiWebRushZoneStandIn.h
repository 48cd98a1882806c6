// Stand-in: the anti-web-rush zones, until the gameplay objects that define
// them land: a list of axis-aligned boxes (empty unless a test fills it) in
// which no web-rush target is offered.
#pragma once

#include <vector>

#include "Gamelogic/Main/Math/BXVector3.h"

class AntiWebRushZoneStandIn {
public:
    struct Box {
        BXVector3 mMin;
        BXVector3 mMax;
    };

    static bool IsInZone(const BXVector3& point)
    {
        for (const Box& box : Boxes())
            if (point.x >= box.mMin.x && point.x <= box.mMax.x && point.y >= box.mMin.y && point.y <= box.mMax.y &&
                point.z >= box.mMin.z && point.z <= box.mMax.z)
                return true;
        return false;
    }

    static std::vector<Box>& Boxes()
    {
        static std::vector<Box> boxes;
        return boxes;
    }
};
