// Keeps the nearest of the connections offered to it, by their curves
// sampled in 20 chords; what the owners of a zone answer when asked for
// their nearest connection.
#pragma once

#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class NearestConnectionSearch {
public:
    static constexpr unsigned int kuiCurveSteps = 20;
    // The parameter reported when no connection was offered.
    static constexpr float kfNoParameter = -1.0f;

    explicit NearestConnectionSearch(const BXVector3& point) : mPoint(point) {}

    void Offer(WaypointConnection* connection)
    {
        if (connection == nullptr)
            return;
        BXVector3 position;
        float t = 0.0f;
        const float distance =
            connection->GetCubicBezierConnection().GetNearestPos(mPoint, kuiCurveSteps, position, t, 0.0f, 1.0f);
        if (mpBest != nullptr && !(distance < mfBestDistance))
            return;
        mpBest = connection;
        mfBestDistance = distance;
        mfBestT = t;
        mBestPosition = position;
    }

    // The winner; t and nearest get its parameter and point (-1 and zero
    // without one).
    WaypointConnection* Result(float& t, BXVector3& nearest) const
    {
        t = mpBest != nullptr ? mfBestT : kfNoParameter;
        nearest = mpBest != nullptr ? mBestPosition : BXVector3();
        return mpBest;
    }

private:
    BXVector3 mPoint;
    WaypointConnection* mpBest = nullptr;
    float mfBestDistance = 0.0f;
    float mfBestT = kfNoParameter;
    BXVector3 mBestPosition;
};
