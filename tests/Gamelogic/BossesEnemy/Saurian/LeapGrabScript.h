// What the leap-grab tests share: the world's rays answered from a script
// of hits, and a step of a leap grab as the runtime runs it (the requested
// state entered, then one update).
#pragma once

#include <vector>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BossesEnemy/Saurian/BossLeapGrab.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace leapgrabscript {

struct ScriptedHit {
    BXVector3 point;
    BXVector3 normal;
};

// Installed for its life: each ray takes the next scripted hit; none left,
// no hit.
class ScriptedRays {
public:
    ScriptedRays() : mpPrevious(gpAPIPhysic), mPhysic(*gpAPIPhysic)
    {
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Rays().push_back(in);
            if (Hits().empty())
                return 0;
            out.point = Hits().front().point;
            out.normal = Hits().front().normal;
            Hits().erase(Hits().begin());
            return 1;
        };
        gpAPIPhysic = &mPhysic;
        Hits().clear();
        Rays().clear();
    }
    ~ScriptedRays() { gpAPIPhysic = mpPrevious; }
    ScriptedRays(const ScriptedRays&) = delete;
    ScriptedRays& operator=(const ScriptedRays&) = delete;

    static std::vector<ScriptedHit>& Hits()
    {
        static std::vector<ScriptedHit> hits;
        return hits;
    }
    static std::vector<PSRayIntersectionIn>& Rays()
    {
        static std::vector<PSRayIntersectionIn> rays;
        return rays;
    }

private:
    APIPhysic* mpPrevious;
    APIPhysic mPhysic;
};

// One step; run(fn) runs fn as the boss's logic. False once the module has
// stopped.
template <class RunFn>
bool StepLeap(BossLeapGrab& leap, RunFn run, float dt)
{
    BaseObjectStateInfo* info = leap.GetStateInfo(0);
    bool going = true;
    run([&] {
        const uint32_t next = info->muiNextState;
        if (next != BaseObject::kNoState) {
            info->muiCurrentState = static_cast<uint16_t>(next);
            info->muiNextState = static_cast<uint16_t>(BaseObject::kNoState);
            const BaseObjectStateEntry* entry = leap.GetStateEntry(next);
            (leap.*(entry->mEnter))(BaseObject::kNoState);
        } else if (info->muiCurrentState >= BossLeapGrab::STATE_COUNT) {
            going = false;
            return;
        }
        const BaseObjectStateEntry* entry = leap.GetStateEntry(info->muiCurrentState);
        (leap.*(entry->mUpdate))(dt);
    });
    return going;
}

} // namespace leapgrabscript
