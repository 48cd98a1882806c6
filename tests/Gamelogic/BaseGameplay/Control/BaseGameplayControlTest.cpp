/*
 * Checks what the level's gameplay control publishes while it lives and takes back on Terminate:
 * its factory in the gameplay slot, and the two cutscene camera handles on CutscenePlayer. Both
 * are statics shared with other tests, so the fixture clears them after each test.
 */
#include "Gamelogic/BaseGameplay/Control/BaseGameplayControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "support/writer/ParamBlockWriter.h"

namespace BaseGameplayControlTest_cpp {

namespace {

class BaseGameplayControlTest : public UtilityObjFixture {
protected:
    void TearDown() override
    {
        // The base tear-down runs first; whatever factory is then still in the slot is looked up
        // and passed back as the one to unregister, so a test that stopped early leaves none
        // behind.
        UtilityObjFixture::TearDown();
        CutscenePlayer::SetCameraCutscene(kNoGameObjHandle);
        CutscenePlayer::SetControllableCameraCutscene(kNoGameObjHandle);
        const CompositeObjectFactory* left = CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY);
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, left);
    }
};

TEST_F(BaseGameplayControlTest, HostsTheGameplayFactoryForItsLifeAndSwitchesItsObjectOff)
{
    GOGameObj* control = Game("BaseGameplayControl");
    const BaseGameplayCompositeObjectFactory* factory = &As<BaseGameplayControl>(control)->GetFactory();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), factory);
    EXPECT_EQ(factory->GetRowCount(), BaseGameplayCompositeObjectFactory::kRowCount);
    EXPECT_EQ(control->flags & GOGameObj::kFlagActive, 0u);

    // A second control (another package) leaves the slot to the first.
    GOGameObj* second = Game("BaseGameplayControl");
    // Terminating the control that did not get the slot must not empty it, since the first control
    // still owns the registered factory.
    Instance(second)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), factory);

    Instance(control)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), nullptr);
}

TEST_F(BaseGameplayControlTest, NamesTheCutsceneCamerasForItsLife)
{
    constexpr uint32_t kCameraName = 0xCA3E0001;
    constexpr uint32_t kControllableName = 0xCA3E0002;
    GOGameObj* camera = Built("camera");
    GOGameObj* controllable = Built("controllable");
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kCameraName, camera->GetHandle());
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kControllableName, controllable->GetHandle());
    romwriter::ArgsRecordWriter writer(0xB6C);
    writer.U32(kCameraName).U32(kControllableName);
    const romwriter::Bytes bytes = writer.Build();
    // Rounds the byte count up to whole words, so 10 bytes would need 3 words. Copying into
    // uint32_t storage gives the cast to BaseArgs below a word-aligned address.
    std::vector<uint32_t> args((bytes.size() + 3) / 4);
    std::memcpy(args.data(), bytes.data(), bytes.size());

    GOGameObj* control = Object("BaseGameplayControl");
    // The parameter block has to be filled before Constructor runs, because the two camera names
    // looked up there come from it.
    gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(args.data()), Instance(control)->mpParamBlock);
    Instance(control)->Constructor();
    EXPECT_EQ(CutscenePlayer::smhCameraCutscene, camera->GetHandle());
    EXPECT_EQ(CutscenePlayer::smhControllableCameraCutscene, controllable->GetHandle());

    Instance(control)->Terminate();
    EXPECT_EQ(CutscenePlayer::smhCameraCutscene, kNoGameObjHandle);
    EXPECT_EQ(CutscenePlayer::smhControllableCameraCutscene, kNoGameObjHandle);
}

} // namespace

} // namespace BaseGameplayControlTest_cpp
