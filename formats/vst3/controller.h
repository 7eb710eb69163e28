// The edit controller: the seven parameters as the host lists them, their groups and texts both
// ways, the factory presets as a program list, the processor's state as the host hands it over,
// and the editor view.
//
// It keeps its own values, as the host sets them or hands over the processor's state, and answers
// with them at once, whether or not the processor ever processes them. Once the host connects it
// to its processor, its view plays the processor's instrument, and the controller takes every
// change the instrument shows after the controller's last look: those are the processor's own
// (notes, the pad, the loudness decay, automation the host sent the processor alone).
//
// Threads: the host's main (user-interface) thread.
#pragma once

#include <array>
#include <memory>

#include "core/instrument.h"
#include "core/instrument_editor_connection.h"
#include "formats/vst3/com_object.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

class Controller final : public ComObject<Controller, vst3::IEditController, vst3::IConnectionPoint, vst3::IUnitInfo>,
                         public ParameterReporter {
public:
    Controller();

    bool findInterface(const char *iid, void **object) {
        return offer<vst3::IEditController, vst3::IPluginBase, vst3::FUnknown>(this, iid, object) ||
               offer<vst3::IConnectionPoint>(this, iid, object) || offer<vst3::IUnitInfo>(this, iid, object);
    }

    vst3::tresult VST3_METHOD initialize(vst3::FUnknown *) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD terminate() override;

    vst3::tresult VST3_METHOD setComponentState(vst3::IBStream *state) override;
    // The controller has no state of its own: everything lives in the processor's.
    vst3::tresult VST3_METHOD setState(vst3::IBStream *) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD getState(vst3::IBStream *) override { return vst3::kResultOk; }
    // The seven, and the program change that selects a factory preset.
    vst3::int32 VST3_METHOD getParameterCount() override { return kNumParameters + 1; }
    vst3::tresult VST3_METHOD getParameterInfo(vst3::int32 index, vst3::ParameterInfo &info) override;
    vst3::tresult VST3_METHOD getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized,
                                                    vst3::String128 text) override;
    vst3::tresult VST3_METHOD getParamValueByString(vst3::ParamID id, vst3::char16 *text,
                                                    vst3::ParamValue &normalized) override;
    vst3::ParamValue VST3_METHOD normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) override;
    vst3::ParamValue VST3_METHOD plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) override;
    vst3::ParamValue VST3_METHOD getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_METHOD setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_METHOD setComponentHandler(vst3::IComponentHandler *handler) override;
    vst3::IPlugView *VST3_METHOD createView(vst3::FIDString name) override;

    vst3::tresult VST3_METHOD connect(vst3::IConnectionPoint *other) override;
    vst3::tresult VST3_METHOD disconnect(vst3::IConnectionPoint *other) override;
    vst3::tresult VST3_METHOD notify(vst3::IMessage *message) override;

    // IUnitInfo: the parameters' two groups, and the factory presets as one program list.
    vst3::int32 VST3_METHOD getUnitCount() override;
    vst3::tresult VST3_METHOD getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo &info) override;
    vst3::int32 VST3_METHOD getProgramListCount() override { return 1; }
    vst3::tresult VST3_METHOD getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo &info) override;
    vst3::tresult VST3_METHOD getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                             vst3::String128 name) override;
    vst3::tresult VST3_METHOD getProgramInfo(vst3::ProgramListID, vst3::int32, const char *, vst3::String128) override {
        return vst3::kResultFalse;
    }
    vst3::tresult VST3_METHOD hasProgramPitchNames(vst3::ProgramListID, vst3::int32) override {
        return vst3::kResultFalse;
    }
    vst3::tresult VST3_METHOD getProgramPitchName(vst3::ProgramListID, vst3::int32, vst3::int16,
                                                  vst3::String128) override {
        return vst3::kResultFalse;
    }
    vst3::UnitID VST3_METHOD getSelectedUnit() override { return vst3::kRootUnitId; }
    vst3::tresult VST3_METHOD selectUnit(vst3::UnitID) override { return vst3::kResultFalse; }
    vst3::tresult VST3_METHOD getUnitByBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::int32,
                                           vst3::UnitID &unitId) override {
        unitId = vst3::kRootUnitId;
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD setUnitProgramData(vst3::int32, vst3::int32, vst3::IBStream *) override {
        return vst3::kResultFalse;
    }

    // A knob drag in the view, reported to the host as an edit gesture.
    void beginEdit(ParameterIndex index) override;
    void reportChange(ParameterIndex index, float value) override;
    void endEdit(ParameterIndex index) override;

private:
    friend class ComObject<Controller, vst3::IEditController, vst3::IConnectionPoint, vst3::IUnitInfo>;
    ~Controller();

    // Takes what the linked instrument changed since the last look at `index`.
    void follow(ParameterIndex index);
    // Sets the controller's own value; only later changes of the instrument replace it.
    void keep(ParameterIndex index, double normalized);
    // Sets the five knobs to a factory preset's values, in the instrument too once it is linked.
    void selectProgram(vst3::int32 program);
    double sampleRate() const;

    std::array<double, kNumParameters> values_{};  // normalized
    std::shared_ptr<Instrument> instrument_;
    std::array<float, kNumParameters> seen_{};    // the instrument's values at the last look
    std::array<bool, kNumParameters> editing_{};  // a gesture begun and not yet ended
    vst3::IComponentHandler *handler_ = nullptr;
    vst3::IConnectionPoint *peer_ = nullptr;
    vst3::int32 program_ = 0;  // the factory preset last selected
};

}  // namespace quorvane::vst3adapter
