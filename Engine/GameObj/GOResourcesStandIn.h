// Stand-in: what the game-object layer asks of the used-resource reference
// arrays (discardable-data load and unload requests, the loaded state,
// sharing, release and reference resolution), until reference arrays land.
// Without hooks nothing is requested and the data counts as loaded; tests
// install hooks to record the requests.
#pragma once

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
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // A load request on the discardable data: queued at the priority, or at once.
    static void Load(RZRefResourceArrayRef* refs, unsigned priority, bool queued);
    static void Unload(RZRefResourceArrayRef* refs);
    static bool IsLoaded(const RZRefResourceArrayRef* refs);
    static void AddRef(RZRefResourceArrayRef* refs);
    static void Release(RZRefResourceArrayRef* refs);
    static void ResolveCRC(RZRefResourceArrayRef* refs);

private:
    static Hooks* spHooks;
};
