// How the controller finds the instrument that its processor plays.
//
// The editor plays the instrument directly, as in every format where the two share a process:
// the pad moves the targets without telling the host. A host connects the processor and the
// controller through IConnectionPoint, directly or through a proxy of its own that forwards
// messages; so the processor sends the controller this message, an object of ours that a proxy
// passes on untouched, and the controller takes the instrument from it by our own interface id.
#pragma once

#include <memory>

#include "core/instrument.h"
#include "formats/vst3/com_object.h"

namespace quorvane::vst3adapter {

inline constexpr char kLinkMessageId[] = "Quorvane instrument";
// Asked of the processor by the controller when it connects second.
inline constexpr char kLinkRequestId[] = "Quorvane instrument request";

class InstrumentLink final : public ComObject<InstrumentLink, vst3::IMessage> {
public:
    // Our own id: only this class answers it, so a message that does is one of these.
    static constexpr vst3::Uid kLinkId = vst3::Uid::fromNumbers(0xF9E7B848, 0x490D4C77, 0xA0829E49, 0x1C24B5E3);

    InstrumentLink(const char *id, std::shared_ptr<Instrument> instrument)
        : id_(id), instrument_(std::move(instrument)) {}

    bool findInterface(const char *iid, void **object) {
        if (offer<vst3::IMessage, vst3::FUnknown>(this, iid, object)) return true;
        if (!kLinkId.matches(iid)) return false;
        *object = static_cast<vst3::IMessage *>(this);
        return true;
    }

    vst3::FIDString VST3_METHOD getMessageID() override { return id_; }
    void VST3_METHOD setMessageID(vst3::FIDString) override {}
    vst3::IAttributeList *VST3_METHOD getAttributes() override { return nullptr; }

    const std::shared_ptr<Instrument> &instrument() const { return instrument_; }

    // The link inside `message`, or null when it is not one of ours.
    static InstrumentLink *from(vst3::IMessage *message) {
        void *answer = nullptr;
        if (message == nullptr || message->queryInterface(kLinkId.bytes, &answer) != vst3::kResultOk) return nullptr;
        auto *link = static_cast<InstrumentLink *>(static_cast<vst3::IMessage *>(answer));
        link->release();
        return link;
    }

private:
    friend class ComObject<InstrumentLink, vst3::IMessage>;
    ~InstrumentLink() = default;

    const char *id_;
    std::shared_ptr<Instrument> instrument_;
};

}  // namespace quorvane::vst3adapter
