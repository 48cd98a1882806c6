// The effects game code starts, seen as the engine makes them: copies of
// templates. A copy goes to its template's package and needs it active, so
// one is entered for the templates (in the package manager there is, or in
// one of its own when there is none); the copies of a template are found
// among the object manager's objects by their source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class EffectCopies {
public:
    // The package of the templates and their copies.
    static constexpr uint32_t kPackage = 0;

    // Where a copy stands: under its parent when it has one, else in the
    // world.
    struct Placement {
        GameObjHandle mhParent = kNoGameObjHandle;
        BXVector3 mUp;
        BXVector3 mAt;
        BXVector3 mPosition;
    };

    // Call after the fixture has set up its package manager, and uninstall
    // before it takes that manager back.
    void Install()
    {
        mpSavedManager = gpPackageMgrPtr;
        if (gpPackageMgrPtr == nullptr) {
            mOwnManager = std::make_unique<PKPackageMgr>();
            gpPackageMgrPtr = mOwnManager.get();
        }
        if (gpPackageMgrPtr->GetPackage(kPackage) != nullptr)
            return;
        mPackage = std::make_unique<PKPackage>(*gpPackageMgrPtr);
        mPackage->Preload(kPackage, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        mPackage->ClearState(PKPackage::kStateQueued);
        mPackage->SetState(PKPackage::kStateActive);
        gpPackageMgrPtr->EnterPackage(kPackage, mPackage.get());
    }

    void Uninstall()
    {
        if (mPackage != nullptr && gpPackageMgrPtr != nullptr)
            gpPackageMgrPtr->EnterPackage(kPackage, nullptr);
        mPackage.reset();
        gpPackageMgrPtr = mpSavedManager;
        mOwnManager.reset();
    }

    // An active template of the type in kPackage, found by its name: a 3D
    // object or an emitter of their own classes (their copies keep the
    // type), else a plain object.
    static GameObjHandle Template(uint32_t name, GameObjectTypes_e type)
    {
        GOGameObj* object = nullptr;
        if (type == GAMEOBJ_3DOBJ) {
            // A model without geometry: enough to be copied.
            auto* model = new GO3dObj(name);
            model->AllocateGeometryHierarchy(nullptr, nullptr, 0);
            object = model;
        } else if (type == GAMEOBJ_EMITTER) {
            object = new GOEmitter(name);
        } else {
            object = new GOGameObj(name, type);
        }
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        InPackage(object->GetHandle());
        return object->GetHandle();
    }

    // Puts an object the test made in kPackage, so that it can be copied.
    static void InPackage(GameObjHandle object)
    {
        if (GOGameObj* found = GOGameObjMgrBC::ResolveHandle(object, false))
            found->packageIndex = static_cast<uint16_t>(kPackage);
    }

    // The live copies of the template, oldest first (the copies of one
    // template share a type and so a list; a plain object's copy is of the
    // base type, whatever the template's).
    static std::vector<GameObjHandle> Of(GameObjHandle source)
    {
        std::vector<GameObjHandle> copies;
        if (GOGameObjMgrBC::ResolveHandle(source, false) == nullptr)
            return copies;
        for (unsigned list = 0; list < GOGameObjMgrBC::kTypeCount; ++list) {
            const auto type = static_cast<GameObjectTypes_e>(GAMEOBJ_BASE + list);
            for (GOGameObj* object = gpGameObjMgrPtr->GetFirstObj(type); object != nullptr; object = object->listNext) {
                const GameObjHandle handle = object->GetHandle();
                if (object->sourceHandle == source && !GLAPIGameObj::IsKilled(handle, nullptr))
                    copies.push_back(handle);
            }
        }
        return copies;
    }

    static Placement PlacementOf(GameObjHandle copy)
    {
        Placement placement;
        placement.mhParent = GLAPIGameObj::GetParent(copy, nullptr);
        GLAPIGameObj::GetLocalPos(copy, nullptr, nullptr, &placement.mUp, &placement.mAt, &placement.mPosition);
        return placement;
    }

private:
    PKPackageMgr* mpSavedManager = nullptr;
    std::unique_ptr<PKPackageMgr> mOwnManager;
    std::unique_ptr<PKPackage> mPackage;
};
