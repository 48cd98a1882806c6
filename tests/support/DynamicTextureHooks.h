// Takes the dynamic-texture slots of the graphics family for a test: while
// installed, each slot calls the hooks, whose defaults refuse as a graphics
// service without memory would. The service's answers (messages 154, 158
// and 163) are the test's to deliver. Install(nullptr) puts the slots back.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIGraphics.h"

// Routes calls made through the graphics table to an object the test supplies. Each replaced slot
// holds a lambda that looks up the current hooks in one shared state and calls the matching
// virtual, so a test overrides just the calls it cares about. The first Install saves the table
// and fills the slots, later ones swap the object, and a null one undoes it all. The hooks are not
// owned: they must outlive their installation, so uninstall before destroying them.
class DynamicTextureHooks {
public:
    virtual ~DynamicTextureHooks() = default;

    virtual DynamicTextureHandle Create(unsigned short, unsigned short) { return kNoDynamicTexture; }
    virtual bool Destroy(DynamicTextureHandle) { return false; }
    virtual uint8_t LoadImage(GameObjHandle, GRImageData&, DynamicTextureHandle) { return GR_IMAGE_RESULT_FAILED; }
    // The GetObjParams pointer that the slot receives is dropped on the way here, as in the other
    // hooks that take a notify handle.
    virtual uint8_t LoadFromFile(GameObjHandle, GRImageFormat_e, const char*, DynamicTextureHandle)
    {
        return GR_IMAGE_RESULT_FAILED;
    }
    virtual uint8_t SaveImage(GameObjHandle, DynamicTextureHandle, const GRImageData&)
    {
        return GR_IMAGE_RESULT_FAILED;
    }
    virtual uint8_t SaveToFile(GameObjHandle, DynamicTextureHandle, GRImageFormat_e, const char*)
    {
        return GR_IMAGE_RESULT_FAILED;
    }
    virtual uint8_t DeleteFile(GameObjHandle, const char*) { return GR_IMAGE_RESULT_FAILED; }
    virtual bool GrabScreenshot(DynamicTextureHandle, GameObjHandle, bool) { return false; }
    virtual void ReplaceTexture(DynamicTextureHandle, ResourceHandle) {}
    virtual void RestoreTexture(DynamicTextureHandle, ResourceHandle) {}

    // The hooks take the slots of the current graphics family (a table of
    // this file's own when there is none yet); null gives them back.
    static void Install(DynamicTextureHooks* hooks)
    {
        State& state = GetState();
        if (hooks == nullptr) {
            Restore(state);
            return;
        }
        // Taken on the first installation alone: a second Take would save the lambdas as the
        // originals, and Restore would then put them back. A table published later is therefore
        // not hooked until a null Install and a new one.
        if (state.mpHooks == nullptr)
            Take(state);
        state.mpHooks = hooks;
    }

private:
    struct State {
        DynamicTextureHooks* mpHooks = nullptr;
        // The table whose slots were replaced, kept to compare with the global at restore time.
        APIGraphics* mpTable = nullptr;
        // A copy of the table as it was before the lambdas went in.
        APIGraphics mSaved{};
        // True when no table was published at Take, so mOwnTable stood in for it.
        bool mbOwnTable = false;
        APIGraphics mOwnTable{};
    };

    static State& GetState()
    {
        static State state;
        return state;
    }
    // Valid only between an Install of hooks and the null one, as the pointer is not tested. The
    // lambdas capture nothing and so reach the hooks through here.
    static DynamicTextureHooks& H() { return *GetState().mpHooks; }

    static void Take(State& state)
    {
        state.mbOwnTable = gpAPIGraphics == nullptr;
        if (state.mbOwnTable) {
            state.mOwnTable = APIGraphics{};
            // Filled before it is published; the slots not replaced below keep what this gives
            // them.
            state.mOwnTable.FillNotInit();
            gpAPIGraphics = &state.mOwnTable;
        }
        state.mpTable = gpAPIGraphics;
        // Must come before the assignments below, which overwrite the slots it saves.
        state.mSaved = *gpAPIGraphics;
        APIGraphics& t = *gpAPIGraphics;
        t.DynamicTextureCreate = [](unsigned short w, unsigned short h) { return H().Create(w, h); };
        t.DynamicTextureDestroy = [](DynamicTextureHandle texture) { return H().Destroy(texture); };
        t.DynamicTextureLoadImage = [](GameObjHandle notify, GetObjParams*, GRImageData& data,
                                       DynamicTextureHandle texture) { return H().LoadImage(notify, data, texture); };
        t.DynamicTextureLoadFromFile = [](GameObjHandle notify, GetObjParams*, GRImageFormat_e format, char* name,
                                          DynamicTextureHandle texture) {
            return H().LoadFromFile(notify, format, name, texture);
        };
        t.DynamicTextureSaveImage = [](GameObjHandle notify, GetObjParams*, DynamicTextureHandle texture,
                                       const GRImageData& data) { return H().SaveImage(notify, texture, data); };
        t.DynamicTextureSaveToFile = [](GameObjHandle notify, GetObjParams*, DynamicTextureHandle texture,
                                        GRImageFormat_e format,
                                        char* name) { return H().SaveToFile(notify, texture, format, name); };
        t.DynamicTextureDeleteFile = [](GameObjHandle notify, GetObjParams*, char* name) {
            return H().DeleteFile(notify, name);
        };
        t.DynamicTextureGrabScreenshot = [](DynamicTextureHandle texture, GameObjHandle notify, GetObjParams*,
                                            bool hideHUD) { return H().GrabScreenshot(texture, notify, hideHUD); };
        t.DynamicTextureReplaceTexture = [](DynamicTextureHandle texture, ResourceHandle resource) {
            H().ReplaceTexture(texture, resource);
        };
        t.DynamicTextureRestoreTexture = [](DynamicTextureHandle texture, ResourceHandle resource) {
            H().RestoreTexture(texture, resource);
        };
    }

    // The slots go back only into the table they were taken from, and only
    // while it is still the family's: a table of a torn-down engine is gone.
    static void Restore(State& state)
    {
        // Makes a null Install harmless when nothing is installed, or when it is repeated.
        if (state.mpHooks == nullptr)
            return;
        if (state.mbOwnTable) {
            // If another table has been published since, the global is left pointing at that one.
            if (gpAPIGraphics == &state.mOwnTable)
                gpAPIGraphics = nullptr;
        } else if (state.mpTable != nullptr && gpAPIGraphics == state.mpTable) {
            // Copied slot by slot instead of as a whole table, so changes made to the other slots
            // during the test survive.
            APIGraphics& t = *state.mpTable;
            t.DynamicTextureCreate = state.mSaved.DynamicTextureCreate;
            t.DynamicTextureDestroy = state.mSaved.DynamicTextureDestroy;
            t.DynamicTextureLoadImage = state.mSaved.DynamicTextureLoadImage;
            t.DynamicTextureLoadFromFile = state.mSaved.DynamicTextureLoadFromFile;
            t.DynamicTextureSaveImage = state.mSaved.DynamicTextureSaveImage;
            t.DynamicTextureSaveToFile = state.mSaved.DynamicTextureSaveToFile;
            t.DynamicTextureDeleteFile = state.mSaved.DynamicTextureDeleteFile;
            t.DynamicTextureGrabScreenshot = state.mSaved.DynamicTextureGrabScreenshot;
            t.DynamicTextureReplaceTexture = state.mSaved.DynamicTextureReplaceTexture;
            t.DynamicTextureRestoreTexture = state.mSaved.DynamicTextureRestoreTexture;
        }
        // Clears the hooks pointer as well, so the next Install takes whichever table is current
        // then.
        state = State{};
    }
};
