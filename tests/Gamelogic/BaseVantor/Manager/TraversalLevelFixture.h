// Level objects of the hero's traversal built through the logic-class
// registry by class name: spline objects answered as node-to-node polylines
// (bounding sphere and nearest point), point objects, and zone objects
// answered as axis-aligned boxes. Posted registrations wait for FlushAll,
// which runs the three flush phases as the frame does. The class-wide lists
// and the two manager words are cleared around each test.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "Gamelogic/BaseVantor/Object/ArkelTrackerSpline.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Base for tests that need splines and zones without level data. The answers come from two maps
// keyed by object handle, which Spline and Zone fill, and the API callbacks find them through
// Current.
class TraversalLevelFixture : public UtilityObjFixture {
protected:
    // Both corners belong to the box, and each minimum must not exceed its maximum or no point is
    // inside.
    struct ZoneBox {
        BXVector3 mMin;
        BXVector3 mMax;
    };

    // The API callbacks are plain functions without a this pointer, so they reach the maps here.
    // They do not test for null, so it must be set while they are installed.
    static TraversalLevelFixture*& Current()
    {
        static TraversalLevelFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ClearLists();
        mSplineFamily.Init();
        // Works on a copy of the family's table: only the two queries below are replaced, and the
        // other entries keep the family's own functions.
        mSpline = *mSplineFamily.GetAPI();
        mSpline.GetBSphere = &BSphere;
        mSpline.GetNearestPoint = &NearestPoint;
        mpPreviousSpline = gpAPIBSpline;
        gpAPIBSpline = &mSpline;
        mZoneFamily.Init();
        mZone = *mZoneFamily.GetAPI();
        // A zone with no box contains nothing. The comparisons include the faces, so a point
        // exactly on a corner counts as inside.
        mZone.IsPointInZone = [](GameObjHandle zone, GetObjParams*, const BUVector3& p) {
            const auto it = Current()->mZoneBoxes.find(zone);
            if (it == Current()->mZoneBoxes.end())
                return false;
            const ZoneBox& box = it->second;
            return p.x >= box.mMin.x && p.y >= box.mMin.y && p.z >= box.mMin.z && p.x <= box.mMax.x &&
                   p.y <= box.mMax.y && p.z <= box.mMax.z;
        };
        mpPreviousZone = gpAPIZone;
        gpAPIZone = &mZone;
    }

    void TearDown() override
    {
        // The global pointers go back first, since they point into members of this fixture, which
        // is about to be destroyed.
        gpAPIBSpline = mpPreviousSpline;
        gpAPIZone = mpPreviousZone;
        // The hero position is global, so a test that moved the hero would otherwise affect the
        // next one.
        PlayerData::smHeroPos = BXMatrix4();
        UtilityObjFixture::TearDown();
        ClearLists();
        Current() = nullptr;
    }

    // These lists are static and outlive the objects in them, so stale handles would carry over
    // from one test to the next.
    static void ClearLists()
    {
        LedgeRunManager::smhSplines.Clear();
        CrawlWallIdleTransitionManager::smhObjs.Clear();
        SwingControlZone::smZoneList.Clear();
        SwingControlZone::smForcedZoneList.Clear();
        ArkelTrackerSpline::smSplineArray.Clear();
        Managers::smManagers[Managers::MANAGER_LEDGERUN] = kNoGameObjHandle;
        Managers::smManagers[Managers::MANAGER_CRAWLTOWALLIDLE] = kNoGameObjHandle;
    }

    // An object of the type with the class's logic, listed, constructed,
    // initialised and post-initialised; args (when given) is its record.
    GOGameObj* Make(const char* className, GameObjectTypes_e type, const BXVector3& pos, const BaseArgs* args = nullptr)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        // The position is in place before any logic runs, so a constructor or Init that reads it
        // sees the final one.
        object->worldMatrix.SetRow(3, pos);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        // The record is attached before the constructor, so that all three start-up steps can read
        // its fields.
        if (args != nullptr)
            gpParamBlockMgrPtr->Create(args, instance->mpParamBlock);
        // The order is fixed: construct, initialise, post-initialise. Anything these steps post
        // stays queued until FlushAll.
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        return object;
    }

    // A spline object through the nodes carrying the class's logic.
    GOGameObj* Spline(const char* className, std::vector<BXVector3> nodes)
    {
        // Needs at least one node, since the first one is the object's position.
        GOGameObj* object = Make(className, GAMEOBJ_SPLINE, nodes.front());
        // The handle is known only after Make, so a spline query made during start-up finds no
        // polyline and gets the origin or an empty sphere.
        mPolylines[object->GetHandle()] = std::move(nodes);
        return object;
    }

    // A zone object (a box) with its swing-control logic.
    GOGameObj* Zone(const ZoneBox& box, bool forced)
    {
        // Four words, 16 bytes: three of header and the forced flag. When the outer vector grows,
        // the inner vectors are moved and their buffers stay put, so pointers to earlier records
        // remain valid.
        mZoneArgs.push_back({sizeof(uint32_t) * 4, 0x5A0E, 1, forced ? 1u : 0u});
        auto* args = reinterpret_cast<const BaseArgs*>(mZoneArgs.back().data());
        GOGameObj* object = Make("SwingControlZone", GAMEOBJ_ZONE, box.mMin, args);
        mZoneBoxes[object->GetHandle()] = box;
        return object;
    }

    // Runs the frame's three flush phases: posted registrations arrive.
    void FlushAll()
    {
        // Phase by phase in ascending order, so a message posted for a later phase during an
        // earlier one is still reached in the same call.
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // The engine's activation notice to the object's logic.
    static void Notify(GOGameObj* object, bool active)
    {
        // Passed by address, so the byte only has to outlive the send.
        uint8_t byte = active ? 1 : 0;
        Send(object, GOAutoDeactivationMgr::kMsgAutoDeactivation, &byte);
    }

    // Fires an action with no fields at the object.
    static uint32_t Action(GOGameObj* object, uint32_t action)
    {
        const BaseArgs record{BaseArgs::kHeaderSize, action, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &record;
        return Send(object, BaseLogic::kMsgDoAction, &context);
    }

    // The object goes the way a level unload takes it: killed, then its
    // logic destroyed.
    static void Destroy(GOGameObj* object)
    {
        // Set before Terminate, so the logic already sees its object as killed while it cleans up.
        object->flags |= GOGameObj::kFlagKilled;
        Instance(object)->Terminate();
    }

    // Returns a copy in list order, which does not change when the list does.
    template <class Array>
    static std::vector<GameObjHandle> Listed(const Array& list)
    {
        return std::vector<GameObjHandle>(list.begin(), list.end());
    }

    // Counts by message id alone, whoever the target is.
    size_t PostsOf(uint32_t id) const
    {
        size_t count = 0;
        for (const GLPostedMessage* posted : Posted())
            count += posted->muiId == id;
        return count;
    }

    std::map<GameObjHandle, std::vector<BXVector3>> mPolylines;
    std::map<GameObjHandle, ZoneBox> mZoneBoxes;

private:
    static void BSphere(GameObjHandle spline, GetObjParams*, BUVector3* centre, float* radius)
    {
        const auto it = Current()->mPolylines.find(spline);
        if (it == Current()->mPolylines.end()) {
            *centre = BXVector3::sZero;
            *radius = 0.0f;
            return;
        }
        // Starts from the first node and not from zero, so a spline far from the origin does not
        // get a box stretched to it.
        BXVector3 lo = it->second.front();
        BXVector3 hi = lo;
        for (const BXVector3& p : it->second) {
            lo = BXVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = BXVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // The centre of the bounding box, with the farthest node as radius. Nodes (0,0,0),
        // (10,0,0) and (10,0,10) give the centre (5,0,5) and a radius of about 7.07.
        const BXVector3 mid = (lo + hi) * 0.5f;
        float r = 0.0f;
        for (const BXVector3& p : it->second)
            r = std::max(r, std::sqrt((p - mid).SquaredLength()));
        *centre = mid;
        *radius = r;
    }

    // Nearest polyline point, measured without the height when asked; the
    // parameter is the arc-length fraction.
    static float NearestPoint(GameObjHandle spline, GetObjParams*, unsigned int ignore, const BUVector3& point,
                              BUVector3* nearest, BUVector3* tangent)
    {
        const auto it = Current()->mPolylines.find(spline);
        if (it == Current()->mPolylines.end()) {
            // As for an object that no longer exists: the origin.
            *nearest = BXVector3::sZero;
            return 0.0f;
        }
        const std::vector<BXVector3>& nodes = it->second;
        // Leaves the height out of the choice of the nearest point; the lengths used for the
        // returned fraction stay three-dimensional.
        const bool flat = (ignore & GLAPIBSpline::kIgnoreY) != 0;
        const BXVector3 p = point;
        float total = 0.0f;
        for (size_t i = 1; i < nodes.size(); ++i)
            total += std::sqrt((nodes[i] - nodes[i - 1]).SquaredLength());
        // Larger than any distance a level produces, so the first segment is taken as the first
        // candidate.
        float best = 3.4e38f;
        float along = 0.0f;
        float bestAlong = 0.0f;
        for (size_t i = 1; i < nodes.size(); ++i) {
            const BXVector3 a = nodes[i - 1];
            const BXVector3 seg = nodes[i] - a;
            const BXVector3 measured = flat ? BXVector3(seg.x, 0.0f, seg.z) : seg;
            const BXVector3 rel = flat ? BXVector3(p.x - a.x, 0.0f, p.z - a.z) : p - a;
            const float lenSq = measured.SquaredLength();
            // The product of two vectors is their dot product, so this is the projection onto the
            // segment, held between its ends. A segment of no measured length, such as a vertical
            // one with height ignored, uses its start node.
            const float s = lenSq > 0.0f ? std::clamp((rel * measured) / lenSq, 0.0f, 1.0f) : 0.0f;
            // Built from the full segment even when height is ignored, so the result still carries
            // the spline's own height.
            const BXVector3 q = a + seg * s;
            const BXVector3 d = flat ? BXVector3(q.x - p.x, 0.0f, q.z - p.z) : q - p;
            const float segLength = std::sqrt(seg.SquaredLength());
            // Strictly less, so at a node shared by two segments the earlier one wins and gives
            // the tangent.
            if (d.SquaredLength() < best) {
                best = d.SquaredLength();
                *nearest = q;
                BXVector3 dir = seg;
                dir.Normalize();
                if (tangent != nullptr)
                    *tangent = dir;
                // With nodes (0,0,0), (10,0,0), (10,0,10) and the point (12,0,5), the second
                // segment wins at s = 0.5. That is 10 + 5 = 15 along a total of 20, so the result
                // is 0.75.
                bestAlong = along + segLength * s;
            }
            // Added after the comparison, because until then it has to be the length before this
            // segment.
            along += segLength;
        }
        return total > 0.0f ? bestAlong / total : 0.0f;
    }

    GLAPIBSpline mSplineFamily;
    APIBSpline mSpline;
    APIBSpline* mpPreviousSpline = nullptr;
    GLAPIZone mZoneFamily;
    APIZone mZone;
    APIZone* mpPreviousZone = nullptr;
    // Keeps each zone's record alive for the whole test, since the objects are given pointers to
    // these words.
    std::vector<std::vector<uint32_t>> mZoneArgs;
};
