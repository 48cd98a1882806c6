// Stand-in: the visibility record of a game object by type until 3D
// objects, emitters and lights land. No object has one today; tests
// install hooks that hand out records of their own.
#pragma once

class GOGameObj;
struct GRClippableObj;

class GOClippableStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual GRClippableObj* Find(GOGameObj& object) = 0;
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }
    // The object's clip entry and render-camera mask, or null.
    static GRClippableObj* Find(GOGameObj& object);

private:
    static Hooks* spHooks;
};
