// Stand-in: the logic-instance operations the game-object layer calls
// (Init, PostInit, Constructor, Terminate, SendMessage, SendMessageFromGL,
// Copy, and registration with the logic manager) go through here until
// logic objects can be built from package data in tests. Without hooks
// each call goes to the logic runtime; tests install hooks to record the
// calls and script message results.
#pragma once

struct BaseArgs;
class GLLogicInstance;

class GOLogicStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void Init(GLLogicInstance*) {}
        virtual void PostInit(GLLogicInstance*) {}
        virtual void Constructor(GLLogicInstance*) {}
        virtual void Terminate(GLLogicInstance*) {}
        virtual int SendMessage(GLLogicInstance*, unsigned, void*, bool) { return 0; }
        virtual void Register(GLLogicInstance*) {}
        virtual void Unregister(GLLogicInstance*, bool) {}
        virtual void Copy(GLLogicInstance*, const GLLogicInstance&, const BaseArgs*) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void Init(GLLogicInstance* instance);
    static void PostInit(GLLogicInstance* instance);
    static void Constructor(GLLogicInstance* instance);
    static void Terminate(GLLogicInstance* instance);
    static int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL);
    static void Register(GLLogicInstance* instance);
    static void Unregister(GLLogicInstance* instance, bool arg);
    // A new instance made a copy of source.
    static GLLogicInstance* CreateCopy(const GLLogicInstance& source, const BaseArgs* args);
    static void Delete(GLLogicInstance* instance);
    static void SetIgnored(GLLogicInstance* instance);

private:
    static Hooks* spHooks;
};
