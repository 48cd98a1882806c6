// A game-object manager of its own for each test, objects made in it, hooks
// that record what the objects ask of logic, and on demand a resource
// manager whose request queue keeps the objects' reference requests until
// the test carries them out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/writer/ModelWriter.h"

// Logic calls in order, as "Init", "Register", ... with the instance; and
// scripted message results by instance.
class LogicRecorder : public GOLogicStandIn::Hooks {
public:
    struct Call {
        const char* what;
        GLLogicInstance* instance;
        unsigned id = 0;
        void* payload = nullptr;
    };

    void Init(GLLogicInstance* i) override { mCalls.push_back({"Init", i}); }
    void PostInit(GLLogicInstance* i) override { mCalls.push_back({"PostInit", i}); }
    void Constructor(GLLogicInstance* i) override { mCalls.push_back({"Constructor", i}); }
    void Terminate(GLLogicInstance* i) override { mCalls.push_back({"Terminate", i}); }
    void Register(GLLogicInstance* i) override { mCalls.push_back({"Register", i}); }
    void Unregister(GLLogicInstance* i, bool) override { mCalls.push_back({"Unregister", i}); }
    void Copy(GLLogicInstance* to, const GLLogicInstance& from, const BaseArgs*) override
    {
        mCalls.push_back({"Copy", to, 0, const_cast<GLLogicInstance*>(&from)});
    }
    int SendMessage(GLLogicInstance* i, unsigned id, void* payload, bool) override
    {
        mCalls.push_back({"SendMessage", i, id, payload});
        if (id == GOGameObj::kMsgRedirected)
            mRedirected = *static_cast<const GOGameObj::RedirectedMessage*>(payload);
        for (const auto& [instance, result] : mResults)
            if (instance == i)
                return result;
        return 0;
    }

    unsigned Count(const char* what) const
    {
        unsigned n = 0;
        for (const Call& call : mCalls)
            n += std::string(call.what) == what;
        return n;
    }

    std::vector<Call> mCalls;
    GOGameObj::RedirectedMessage mRedirected{};
    std::vector<std::pair<GLLogicInstance*, int>> mResults;
};

class GOGameObjTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Objects get bodies whether or not the test makes a physics world.
        static const bool pools =
            (GLLogicInstance::StaticInit(), PSRigidBodyGO::StaticInit(), PSRigidBodyPrim::StaticInit(), true);
        (void)pools;
        mManager = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mManager.get();
        GOLogicStandIn::SetHooks(&mLogic);
    }

    void TearDown() override
    {
        mManager.reset();
        for (GOGameObj* object : mLoose)
            delete object;
        gpGameObjMgrPtr = nullptr;
        GOLogicStandIn::SetHooks(nullptr);
        if (mResources) {
            CarryOutRequests();
            mResources->Terminate();
            mResources->UnloadAllRes();
            gpResourceMgrPtr = nullptr;
            mResources.reset();
        }
    }

    // A resource manager for the test; its request thread does not run.
    void UseResources()
    {
        mResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mResources.get();
    }

    // Carries out the queued reference requests, as the request thread would.
    void CarryOutRequests()
    {
        while (mResources->GetRefResRequestThread().ProcessResRefRequest() != 0) {
        }
    }

    // An object listed in the manager (with a handle), fully active or not.
    GOGameObj* Listed(GameObjectTypes_e type = GAMEOBJ_BASE, bool active = true)
    {
        GOGameObj* object = new GOGameObj(0, type);
        object->GetHandle();
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        mManager->Register(object);
        return object;
    }

    // A 3D object listed in the manager and fully active, whose skeleton has
    // one root bone per matrix (in model space), named kFirstBoneName, +1, ...
    // Needs UseResources().
    GO3dObj* Boned(const std::vector<BUMatrix>& bones)
    {
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        const uint32_t name = kSkeletonName + muiSkeletons++;
        std::vector<romwriter::HierarchyNode> nodes(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            nodes[i].nameCRC = kFirstBoneName + static_cast<uint32_t>(i);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    nodes[i].local[r * 4 + c] = bones[i].m[r][c];
            }
        }
        romwriter::ResourceLibrary library;
        library.chunkType = romwriter::kChunkHierarchyLibrary;
        library.records = {romwriter::HierarchyRecord(name, {romwriter::HierarchyNodesChunk(nodes)})};
        const romwriter::Bytes bytes = romwriter::ResourceLibraryChunk(library).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        mResources->LoadRezLibrary(chunk, stream, kSkeletonPackage);
        auto* hierarchy = static_cast<RZHierarchy*>(mResources->GetResourceByCRC(CM_RESOURCE_HIERARCHY, name, false));
        EXPECT_NE(hierarchy, nullptr);
        auto* object = new GO3dObj(0);
        EXPECT_TRUE(object->AllocateGeometryHierarchy(nullptr, hierarchy, 0));
        if (hierarchy)
            hierarchy->Release();
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mManager->Register(object);
        return object;
    }

    // An object the manager does not hold; the fixture deletes it.
    GOGameObj* Loose(GameObjectTypes_e type = GAMEOBJ_BASE)
    {
        GOGameObj* object = new GOGameObj(0, type);
        mLoose.push_back(object);
        return object;
    }

    // A logic instance owned by the object from now on.
    static GLLogicInstance* AddLogic(GOGameObj* object)
    {
        GLLogicInstance* instance = new GLLogicInstance;
        object->AddLogicInstance(instance);
        return instance;
    }

    static void Place(GOGameObj* object, float x, float y, float z)
    {
        object->localMatrix.SetIdentity();
        object->localMatrix.SetRow(3, BUVector3(x, y, z));
        object->UpdateFrame();
    }

    static constexpr uint32_t kFirstBoneName = 0xB0;
    static constexpr uint32_t kSkeletonName = 0x5E1E0000u;
    static constexpr unsigned kSkeletonPackage = 5;

    std::unique_ptr<GOGameObjMgr> mManager;
    unsigned muiSkeletons = 0;
    std::vector<GOGameObj*> mLoose;
    LogicRecorder mLogic;
    std::unique_ptr<RZResourceMgr> mResources;
};
