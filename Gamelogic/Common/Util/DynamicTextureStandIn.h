// Stand-in: the dynamic-texture file operations of the graphics service
// (create, destroy, load an image or a picture file into a texture, encode
// a texture, write it as a picture file, delete a picture file; grab the
// screen into a texture, show a texture in place of a texture resource and
// undo it), until the graphics family exposes them to game code. Calls go
// to a test's hooks; the service's answers come back as messages 154, 158
// and 163, which the test delivers. Without hooks every operation is refused.
#pragma once

#include <cstdint>

class DynamicTextureStandIn {
public:
    static constexpr uint32_t kNoTexture = 0xFFFFFFFF;
    // The answer of a request whose result comes later as message 158.
    static constexpr uint8_t kQueued = 0;
    static constexpr uint8_t kRefused = 4;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual uint32_t Create(uint32_t, uint32_t, uint32_t) { return kNoTexture; }
        virtual void Destroy(uint32_t) {}
        virtual uint8_t LoadImage(uint32_t, const uint8_t*, uint32_t, uint32_t) { return kRefused; }
        virtual uint8_t LoadFromFile(uint32_t, const char*, uint32_t) { return kRefused; }
        virtual uint8_t SaveImage(uint32_t, uint32_t) { return kRefused; }
        virtual uint8_t SaveToFile(uint32_t, uint32_t) { return kRefused; }
        virtual uint8_t DeleteFile(const char*) { return kRefused; }
        virtual bool GrabScreenshot(uint32_t, uint32_t, bool) { return false; }
        virtual void ReplaceTexture(uint32_t, uint32_t) {}
        virtual void RestoreTexture(uint32_t, uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static uint32_t Create(uint32_t width, uint32_t height, uint32_t format)
    {
        return spHooks != nullptr ? spHooks->Create(width, height, format) : kNoTexture;
    }
    static void Destroy(uint32_t texture)
    {
        if (spHooks != nullptr)
            spHooks->Destroy(texture);
    }
    static uint8_t LoadImage(uint32_t texture, const uint8_t* data, uint32_t size, uint32_t format)
    {
        return spHooks != nullptr ? spHooks->LoadImage(texture, data, size, format) : kRefused;
    }
    static uint8_t LoadFromFile(uint32_t texture, const char* name, uint32_t format)
    {
        return spHooks != nullptr ? spHooks->LoadFromFile(texture, name, format) : kRefused;
    }
    static uint8_t SaveImage(uint32_t texture, uint32_t format)
    {
        return spHooks != nullptr ? spHooks->SaveImage(texture, format) : kRefused;
    }
    static uint8_t SaveToFile(uint32_t texture, uint32_t format)
    {
        return spHooks != nullptr ? spHooks->SaveToFile(texture, format) : kRefused;
    }
    static uint8_t DeleteFile(const char* name) { return spHooks != nullptr ? spHooks->DeleteFile(name) : kRefused; }
    // The screen copied into the texture a few frames later, then message
    // 154 to the notified object; false when the texture does not exist.
    static bool GrabScreenshot(uint32_t texture, uint32_t notify, bool hideHUD)
    {
        return spHooks != nullptr && spHooks->GrabScreenshot(texture, notify, hideHUD);
    }
    static void ReplaceTexture(uint32_t texture, uint32_t resource)
    {
        if (spHooks != nullptr)
            spHooks->ReplaceTexture(texture, resource);
    }
    static void RestoreTexture(uint32_t texture, uint32_t resource)
    {
        if (spHooks != nullptr)
            spHooks->RestoreTexture(texture, resource);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
