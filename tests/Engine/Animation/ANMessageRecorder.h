// An object with one logic instance whose messages are recorded (id and a
// copy of the payload), with an optional answer that may write into the
// payload as game logic does.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOLogicStandIn.h"

class ANMessageRecorder : public GOLogicStandIn::Hooks {
public:
    struct Message {
        unsigned int id;
        std::vector<unsigned char> payload;

        template <class T>
        T As() const
        {
            T value;
            std::memcpy(&value, payload.data(), sizeof(T));
            return value;
        }
    };

    // Messages to the handler reach this recorder; payloads are copied by
    // the size of the record the id stands for.
    explicit ANMessageRecorder(ANAnimationHandler& handler)
    {
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
        (void)pools;
        GOLogicStandIn::SetHooks(this);
        mpObject.reset(new GO3dObj(0));
        mpObject->AddLogicInstance(new GLLogicInstance);
        handler.SetObject(mpObject.get());
    }
    // The object goes while the hooks still take its logic's calls.
    ~ANMessageRecorder() override
    {
        mpObject.reset();
        GOLogicStandIn::SetHooks(nullptr);
    }
    ANMessageRecorder(const ANMessageRecorder&) = delete;
    ANMessageRecorder& operator=(const ANMessageRecorder&) = delete;

    void Expect(unsigned int id, size_t size) { mSizes.push_back({id, size}); }

    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        Message message{id, {}};
        for (const auto& [knownId, size] : mSizes)
            if (knownId == id)
                message.payload.assign(static_cast<unsigned char*>(payload),
                                       static_cast<unsigned char*>(payload) + size);
        if (mAnswer)
            mAnswer(id, payload);
        mMessages.push_back(std::move(message));
        return 0;
    }

    std::vector<Message> Of(unsigned int id) const
    {
        std::vector<Message> out;
        for (const Message& m : mMessages)
            if (m.id == id)
                out.push_back(m);
        return out;
    }

    std::vector<Message> mMessages;
    std::function<void(unsigned int, void*)> mAnswer;

private:
    std::unique_ptr<GO3dObj> mpObject;
    std::vector<std::pair<unsigned int, size_t>> mSizes;
};
