// Stand-in: the clippable of a game object by type until emitters and
// lights carry their own (object spheres for lights, object boxes for
// emitters). 3D objects answer with their own sphere; for the rest tests
// install hooks that hand out clippables of their own.
#pragma once

class GOGameObj;
class GRClippableObjBox;
class GRClippableObjSphere;

class GOClippableStandIn {
public:
    // At most one of the two is set.
    struct Clippable {
        GRClippableObjSphere* mpSphere = nullptr;
        GRClippableObjBox* mpBox = nullptr;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual Clippable Find(GOGameObj& object) = 0;
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }
    static Clippable Find(GOGameObj& object);
    // The object's render-camera mask; false when it has no clippable.
    static bool GetRenderCamMask(GOGameObj& object, unsigned int& mask);
    // Through the visibility manager: the entry joins the tree when the mask
    // turns non-zero and leaves it when it turns zero.
    static void SetRenderCamMask(GOGameObj& object, unsigned int mask);

private:
    static Hooks* spHooks;
};
