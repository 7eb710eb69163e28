// The instrument as a CLAP plug-in: the plug-in record, its extensions, and the editor inside the
// host's window.
//
// `ClapPlugin` owns the format-neutral `Instrument` and, while the host shows it, the editor. It
// turns CLAP's calls into the instrument's few entry points: the events of a block into notes at
// their frames and parameter values between stretches of the block, the state into the seven
// values, the editor's knob drags into gestures and value events for the host. The pad and the
// notes move the two targets without telling the host, as in every format.
//
// Threads, as CLAP assigns them: the host's main thread creates, activates, asks for parameter
// texts and state and drives the editor (its timer calls idle); its audio thread starts and stops
// processing, processes and resets. Values cross between them as the instrument's relaxed atomics;
// the knob drags cross in the EditQueue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/instrument.h"
#include "core/instrument_editor_connection.h"
#include "editor/synth_editor.h"
#include "formats/clap/edit_queue.h"
#include "interfaces/clap.h"

namespace quorvane::clap_format {

class ClapPlugin final : private ParameterReporter {
public:
    // Null when the host record is unusable or memory runs out.
    static const clap::Plugin *create(const clap::Host *host);

    static const clap::PluginDescriptor &descriptor();

private:
    explicit ClapPlugin(const clap::Host *host);
    ~ClapPlugin();

    static ClapPlugin *self(const clap::Plugin *plugin);

    // ---- the plug-in record ----
    static bool CLAP_CALL init(const clap::Plugin *plugin);
    static void CLAP_CALL destroy(const clap::Plugin *plugin);
    static bool CLAP_CALL activate(const clap::Plugin *plugin, double sampleRate, std::uint32_t minFrames,
                                   std::uint32_t maxFrames);
    static void CLAP_CALL deactivate(const clap::Plugin *plugin);
    static bool CLAP_CALL startProcessing(const clap::Plugin *plugin);
    static void CLAP_CALL stopProcessing(const clap::Plugin *plugin);
    static void CLAP_CALL reset(const clap::Plugin *plugin);
    static clap::ProcessStatus CLAP_CALL process(const clap::Plugin *plugin, const clap::Process *process);
    static const void *CLAP_CALL getExtension(const clap::Plugin *plugin, const char *id);
    static void CLAP_CALL onMainThread(const clap::Plugin *plugin);

    // ---- extensions ----
    static std::uint32_t CLAP_CALL audioPortCount(const clap::Plugin *plugin, bool isInput);
    static bool CLAP_CALL audioPortGet(const clap::Plugin *plugin, std::uint32_t index, bool isInput,
                                       clap::AudioPortInfo *info);
    static std::uint32_t CLAP_CALL notePortCount(const clap::Plugin *plugin, bool isInput);
    static bool CLAP_CALL notePortGet(const clap::Plugin *plugin, std::uint32_t index, bool isInput,
                                      clap::NotePortInfo *info);
    static std::uint32_t CLAP_CALL paramCount(const clap::Plugin *plugin);
    static bool CLAP_CALL paramInfo(const clap::Plugin *plugin, std::uint32_t index, clap::ParamInfo *info);
    static bool CLAP_CALL paramValue(const clap::Plugin *plugin, clap::Id id, double *value);
    static bool CLAP_CALL paramValueToText(const clap::Plugin *plugin, clap::Id id, double value, char *buffer,
                                           std::uint32_t capacity);
    static bool CLAP_CALL paramTextToValue(const clap::Plugin *plugin, clap::Id id, const char *text, double *value);
    static void CLAP_CALL paramFlush(const clap::Plugin *plugin, const clap::InputEvents *in,
                                     const clap::OutputEvents *out);
    static bool CLAP_CALL stateSave(const clap::Plugin *plugin, const clap::OutputStream *stream);
    static bool CLAP_CALL stateLoad(const clap::Plugin *plugin, const clap::InputStream *stream);
    static bool CLAP_CALL presetLoad(const clap::Plugin *plugin, std::uint32_t locationKind, const char *location,
                                     const char *loadKey);
    static std::uint32_t CLAP_CALL latency(const clap::Plugin *plugin);
    static bool CLAP_CALL hardRealtime(const clap::Plugin *plugin);
    static bool CLAP_CALL setRenderMode(const clap::Plugin *plugin, std::int32_t mode);

    static bool CLAP_CALL guiIsApiSupported(const clap::Plugin *plugin, const char *api, bool isFloating);
    static bool CLAP_CALL guiPreferredApi(const clap::Plugin *plugin, const char **api, bool *isFloating);
    static bool CLAP_CALL guiCreate(const clap::Plugin *plugin, const char *api, bool isFloating);
    static void CLAP_CALL guiDestroy(const clap::Plugin *plugin);
    static bool CLAP_CALL guiSetScale(const clap::Plugin *plugin, double scale);
    static bool CLAP_CALL guiGetSize(const clap::Plugin *plugin, std::uint32_t *width, std::uint32_t *height);
    static bool CLAP_CALL guiCanResize(const clap::Plugin *plugin);
    static bool CLAP_CALL guiResizeHints(const clap::Plugin *plugin, clap::GuiResizeHints *hints);
    static bool CLAP_CALL guiAdjustSize(const clap::Plugin *plugin, std::uint32_t *width, std::uint32_t *height);
    static bool CLAP_CALL guiSetSize(const clap::Plugin *plugin, std::uint32_t width, std::uint32_t height);
    static bool CLAP_CALL guiSetParent(const clap::Plugin *plugin, const clap::Window *window);
    static bool CLAP_CALL guiSetTransient(const clap::Plugin *plugin, const clap::Window *window);
    static void CLAP_CALL guiSuggestTitle(const clap::Plugin *plugin, const char *title);
    static bool CLAP_CALL guiShow(const clap::Plugin *plugin);
    static bool CLAP_CALL guiHide(const clap::Plugin *plugin);
    static void CLAP_CALL onTimer(const clap::Plugin *plugin, clap::Id timerId);

    // ---- the work behind them ----
    // Applies a parameter value event (any thread that may set values).
    void applyParamValue(const clap::EventHeader &event);
    // Hands the queued knob drags to the host, oldest first, as long as it takes them.
    void sendEdits(const clap::OutputEvents *out);
    // Whether a main-thread call comes on the main thread, where the host can tell.
    bool onHostMainThread() const;

    // ParameterReporter: the editor's knob drags (user-interface thread).
    void beginEdit(ParameterIndex index) override;
    void reportChange(ParameterIndex index, float value) override;
    void endEdit(ParameterIndex index) override;
    void queueEdit(const Edit &edit);

    clap::Plugin record_{};
    const clap::Host *host_;
    const clap::HostParams *hostParams_ = nullptr;
    const clap::HostThreadCheck *hostThreads_ = nullptr;
    const clap::HostTimerSupport *hostTimers_ = nullptr;

    Instrument instrument_;
    InstrumentEditorConnection connection_{instrument_, *this};
    // Made when the editor is first created, as only its knob drags fill it, and kept until the
    // plug-in is destroyed, since the audio thread may be reading it; an instance whose editor
    // never opens does without its slots. Published with release, read with acquire.
    std::unique_ptr<EditQueue> editQueue_;
    std::atomic<EditQueue *> edits_{nullptr};
    std::atomic<bool> processing_{false};

    // Main thread: the editor from gui create to destroy, and the timer that idles it.
    std::unique_ptr<SynthEditor> editor_;
    bool timerRegistered_ = false;
    clap::Id timerId_ = clap::kInvalidId;
};

}  // namespace quorvane::clap_format
