// A loaded package that copies of templates are made in: the attack tests
// whose modules copy projectiles, pools and props put their templates in
// it, so the copies are real logic objects that note what they get.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZLogicCode.h"

class CopyPackage {
public:
    static constexpr unsigned int kIndex = 3;

    void Install()
    {
        mpRigPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        mPackage = std::make_unique<PKPackage>(*mPackageMgr);
        mPackage->Preload(kIndex, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        mPackage->ClearState(PKPackage::kStateQueued);
        mPackage->SetState(PKPackage::kStateActive);
        mPackageMgr->EnterPackage(kIndex, mPackage.get());
        gpPackageMgrPtr = mPackageMgr.get();
    }

    void Uninstall() { gpPackageMgrPtr = mpRigPackages; }

    // A named 3D-object template in the package, with a constructed logic
    // of the code given: its copies are plain objects with that logic.
    static GOGameObj* Template(GOGameObjMgr& objects, const RZLogicCode& code, uint32_t name)
    {
        auto* object = new GOGameObj(0, GAMEOBJ_3DOBJ);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->packageIndex = kIndex;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(code.GetHandle());
        object->AddLogicInstance(instance);
        objects.Register(object);
        object->logicInstances->Constructor();
        objects.SetObjectHandle(GAMEOBJ_3DOBJ, name, object->GetHandle());
        return object;
    }

private:
    PKPackageMgr* mpRigPackages = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::unique_ptr<PKPackage> mPackage;
};
