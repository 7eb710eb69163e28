// Reference counting and interface lookup for the plug-in's objects.
//
// `ComObject<Derived, Interfaces...>` gives a class the three FUnknown methods once for all its
// interfaces. An object starts with one reference, the one handed to whoever created it, and the
// last `release` deletes it. `Derived::findInterface` says which interfaces it offers, with
// `offer<I>`: a lookup must return the pointer to the base that matches the asked id, which,
// with several interfaces on one object, differs from the object's first base.
#pragma once

#include <atomic>

#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

// Answers `object` with `self` seen as `Interface` when `iid` names `Interface` or one of `Also`
// (the bases a host may ask for by their own ids).
template <class Interface, class... Also, class Self>
bool offer(Self *self, const char *iid, void **object) {
    if (Interface::iid.matches(iid) || (Also::iid.matches(iid) || ...)) {
        *object = static_cast<Interface *>(self);
        return true;
    }
    return false;
}

template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
public:
    vst3::tresult VST3_METHOD queryInterface(const vst3::TUID iid, void **object) override {
        if (object == nullptr) return vst3::kInvalidArgument;
        *object = nullptr;
        if (iid == nullptr || !static_cast<Derived *>(this)->findInterface(iid, object)) return vst3::kNoInterface;
        addRef();
        return vst3::kResultOk;
    }
    vst3::uint32 VST3_METHOD addRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    vst3::uint32 VST3_METHOD release() override {
        const vst3::uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete static_cast<Derived *>(this);
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    std::atomic<vst3::uint32> references_{1};
};

}  // namespace quorvane::vst3adapter
