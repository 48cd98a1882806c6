// Stand-in: what the game-object layer asks of the used-resource reference
// arrays (discardable-data load and unload requests, the loaded state,
// sharing, release and reference resolution) and of the resource manager
// (the logic-code resource of a name hash), until resources land. Without
// hooks nothing is requested, the data counts as loaded and no resource is
// found; tests install hooks to record the requests and name resources.
#pragma once

#include "Engine/GameLogic/GLResourceHandleStandIn.h"

class RZRefResourceArrayRef;

class GOResourcesStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void Load(RZRefResourceArrayRef*, unsigned, bool) {}
        virtual void Unload(RZRefResourceArrayRef*) {}
        virtual bool IsLoaded(const RZRefResourceArrayRef*) { return true; }
        virtual void AddRef(RZRefResourceArrayRef*) {}
        virtual void Release(RZRefResourceArrayRef*) {}
        virtual void ResolveCRC(RZRefResourceArrayRef*) {}
        virtual ResourceHandle FindLogicCode(unsigned int) { return kNoResource; }
    };

    static constexpr ResourceHandle kNoResource = 0xFFFFFFFFu;

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // A load request on the discardable data: queued at the priority, or at once.
    static void Load(RZRefResourceArrayRef* refs, unsigned priority, bool queued);
    static void Unload(RZRefResourceArrayRef* refs);
    static bool IsLoaded(const RZRefResourceArrayRef* refs);
    static void AddRef(RZRefResourceArrayRef* refs);
    static void Release(RZRefResourceArrayRef* refs);
    static void ResolveCRC(RZRefResourceArrayRef* refs);
    // The handle of the logic-code resource named by the hash, kNoResource
    // when there is none. No reference is kept.
    static ResourceHandle GetLogicCodeHandle(unsigned int nameCrc);

private:
    static Hooks* spHooks;
};
