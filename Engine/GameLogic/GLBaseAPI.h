// The frame shared by the forty engine-API families. A family object holds
// its table, a record of typed function pointers that game code calls
// through gpAPI<Family>. Init clears the table, lets the family fill its
// slots, then gives every slot still empty the not-initialised stub of its
// own signature, which does nothing and answers a zero of its return type
// (0, false, null, 0.0f or a zeroed record).
//
// A table is declared from a slot list, in slot order:
//
//   #define APIZone_SLOTS(S) S(bool, IsInside, (GameObjHandle, GetObjParams*)) S(float, GetRadius, (...))
//   GLAPI_DECLARE_TABLE(APIZone, APIZone_SLOTS)
#pragma once

#include <type_traits>

template <class R, class... A>
R GLAPINotInit(A...)
{
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// The stub of a slot with a variable argument list (formatting slots).
template <class R, class... A>
R GLAPINotInitVariadic(A..., ...)
{
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// Gives an empty slot the stub of its signature.
template <class R, class... A>
void GLAPIFillNotInit(R (*&slot)(A...))
{
    if (slot == nullptr)
        slot = &GLAPINotInit<R, A...>;
}

template <class R, class... A>
void GLAPIFillNotInit(R (*&slot)(A..., ...))
{
    if (slot == nullptr)
        slot = &GLAPINotInitVariadic<R, A...>;
}

#define GLAPI_SLOT_MEMBER(R, name, args) R(*name) args = nullptr;
#define GLAPI_SLOT_FILL(R, name, args) GLAPIFillNotInit(name);
#define GLAPI_SLOT_COUNT(R, name, args) +1

// The table of a family absent on this platform: N slots kept in their
// places, every one answering 0.
template <unsigned N>
struct GLAbsentAPITable {
    unsigned (*slots[N])() = {};
    static constexpr unsigned kSlotCount = N;
    void FillNotInit()
    {
        for (auto& slot : slots)
            GLAPIFillNotInit(slot);
    }
};

#define GLAPI_DECLARE_TABLE(Table, SLOTS)                                                                              \
    struct Table {                                                                                                     \
        SLOTS(GLAPI_SLOT_MEMBER)                                                                                       \
        static constexpr unsigned kSlotCount = 0 SLOTS(GLAPI_SLOT_COUNT);                                              \
        void FillNotInit() { SLOTS(GLAPI_SLOT_FILL) }                                                                  \
    };

class GLBaseAPI {
public:
    GLBaseAPI() = default;
    virtual ~GLBaseAPI() = default;
    GLBaseAPI(const GLBaseAPI&) = delete;
    GLBaseAPI& operator=(const GLBaseAPI&) = delete;

    // The family's table.
    virtual void* GetAPIStruct() = 0;
    // Number of slots of the table.
    virtual unsigned GetAPISize() const = 0;
    // The family's filler: stores its functions into their slots.
    virtual void InitAPI() = 0;

    // Builds the table: clear, InitAPI, stubs into the slots left empty.
    void Init();

protected:
    virtual void ClearAPI() = 0;
    virtual void FillNotInit() = 0;
};

// The common part of every family, for its table type; kName is the
// family's name, which nothing reads.
template <class API, const char* kName>
class GLBaseAPI_t : public GLBaseAPI {
public:
    void* GetAPIStruct() override { return &mAPI; }
    unsigned GetAPISize() const override { return API::kSlotCount; }
    API* GetAPI() { return &mAPI; }
    static const char* GetName() { return kName; }

protected:
    void ClearAPI() override { mAPI = API{}; }
    void FillNotInit() override { mAPI.FillNotInit(); }

    API mAPI;
};
