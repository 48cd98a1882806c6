// Stand-in: the game-object lookups the input manager and the platform layer
// need (a table handle to its object, an object to its handle, message
// delivery). Tests register the objects and, through a receiver, take the
// messages meant for them; a handle not in the table is looked up among
// the game objects.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class GOGameObj;

class INGameObjResolver {
public:
    static constexpr GameObjHandle kNoObject = kNoGameObjHandle;
    static constexpr unsigned kMaxObjects = 16;

    using Observer = void (*)(const GOGameObj* object, unsigned id, const void* payload, void* cookie);

    // The object of a table handle, else the live game object of that
    // handle, any type; null when none.
    static GOGameObj* GetObj(GameObjHandle handle);
    // The handle of a registered object; kNoObject otherwise.
    static GameObjHandle GetHandle(const GOGameObj* object);
    static int SendMessage(GOGameObj* object, unsigned id, void* payload);

    static bool Register(GameObjHandle handle, GOGameObj* object);
    static void Clear();
    // While set, messages go to the observer instead of the objects; null
    // removes it.
    static void SetObserver(Observer observer, void* cookie);
};
