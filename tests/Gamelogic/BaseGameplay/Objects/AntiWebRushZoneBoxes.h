// Anti-web-rush zones for tests: each box is a registered zone whose handle
// the zone API (installed with the first box) answers for with a box test.
// Clear() unregisters them all and puts the previous zone API back.
#pragma once

#include <vector>

#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AntiWebRushZoneBoxes {
public:
    struct Box {
        BXVector3 mMin;
        BXVector3 mMax;
    };
    static constexpr GameObjHandle kFirstHandle = 0x00A20000;

    static void Add(const Box& box)
    {
        if (Boxes().empty()) {
            Previous() = gpAPIZone;
            Api() = gpAPIZone != nullptr ? *gpAPIZone : APIZone{};
            Api().IsPointInZone = &IsPointInBox;
            gpAPIZone = &Api();
        }
        Boxes().push_back(box);
        AntiWebRushZone::Register(kFirstHandle + static_cast<GameObjHandle>(Boxes().size() - 1));
    }

    static void Clear()
    {
        AntiWebRushZone::smRegisteredZones.Clear();
        if (!Boxes().empty())
            gpAPIZone = Previous();
        Boxes().clear();
    }

private:
    static bool IsPointInBox(GameObjHandle zone, GetObjParams*, const BUVector3& p)
    {
        const size_t index = zone - kFirstHandle;
        if (zone < kFirstHandle || index >= Boxes().size())
            return false;
        const Box& box = Boxes()[index];
        return p.x >= box.mMin.x && p.x <= box.mMax.x && p.y >= box.mMin.y && p.y <= box.mMax.y && p.z >= box.mMin.z &&
               p.z <= box.mMax.z;
    }

    static std::vector<Box>& Boxes()
    {
        static std::vector<Box> boxes;
        return boxes;
    }
    static APIZone& Api()
    {
        static APIZone api{};
        return api;
    }
    static APIZone*& Previous()
    {
        static APIZone* previous = nullptr;
        return previous;
    }
};
