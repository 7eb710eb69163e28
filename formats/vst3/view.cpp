#include "formats/vst3/view.h"

#include <cstring>
#include <new>
#include <string_view>

#include "core/instrument_editor_connection.h"
#include "editor/synth_editor.h"
#include "formats/vst3/com_object.h"
#include "formats/vst3/controller.h"
#include "window/host_window.h"

#if defined(_WIN32)
#include "window/win32.h"
#endif

namespace quorvane::vst3adapter {
namespace {

#if defined(_WIN32)
constexpr char kPlatformType[] = "HWND";
#else
constexpr char kPlatformType[] = "X11EmbedWindowID";
#endif

class EditorView final : public ComObject<EditorView, vst3::IPlugView, vst3::ITimerHandler, vst3::IEventHandler,
                                          vst3::IPlugViewContentScaleSupport> {
public:
    EditorView(Controller &controller, std::shared_ptr<Instrument> instrument)
        : controller_(controller),
          instrument_(std::move(instrument)),
          connection_(*instrument_, controller),
          editor_(connection_) {
        editor_.fillHostWindow(true);
        controller_.addRef();
    }

    bool findInterface(const char *iid, void **object) {
        return offer<vst3::IPlugView, vst3::FUnknown>(this, iid, object) ||
               offer<vst3::ITimerHandler>(this, iid, object) || offer<vst3::IEventHandler>(this, iid, object) ||
               offer<vst3::IPlugViewContentScaleSupport>(this, iid, object);
    }

    // Host's user-interface thread, as every call here.
    vst3::tresult VST3_METHOD isPlatformTypeSupported(vst3::FIDString type) override {
        return type != nullptr && std::string_view(type) == kPlatformType ? vst3::kResultTrue : vst3::kResultFalse;
    }
    // Fails cleanly, with nothing left open, where no window can be made (on Linux: no display).
    vst3::tresult VST3_METHOD attached(void *parent, vst3::FIDString type) override {
        if (parent == nullptr || isPlatformTypeSupported(type) != vst3::kResultTrue) return vst3::kInvalidArgument;
        if (editor_.isOpen()) return vst3::kResultFalse;
        if (!editor_.open(parent)) return vst3::kResultFalse;
        startIdle();
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD removed() override {
        stopIdle();
        editor_.close();
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD onWheel(float) override { return vst3::kResultFalse; }
    vst3::tresult VST3_METHOD onKeyDown(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3_METHOD onKeyUp(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3_METHOD getSize(vst3::ViewRect *size) override {
        if (size == nullptr) return vst3::kInvalidArgument;
        *size = ourSize();
        return vst3::kResultOk;
    }
    // The artwork is drawn at 1x and 2x; the nearer is taken. An attached view asks its frame for
    // the new size.
    vst3::tresult VST3_METHOD setContentScaleFactor(float factor) override {
        if (!(factor > 0.0f)) return vst3::kInvalidArgument;
        const int before = editor_.scale();
        editor_.setScale(factor);
        if (editor_.scale() != before && editor_.isOpen() && frame_ != nullptr) {
            vst3::ViewRect size = ourSize();
            frame_->resizeView(this, &size);
        }
        return vst3::kResultOk;
    }
    // A host may make its window larger than the view (Ardour widens it to its own width): the
    // editor's window follows the host's, whose size it reads itself.
    vst3::tresult VST3_METHOD onSize(vst3::ViewRect *newSize) override {
        return newSize != nullptr ? vst3::kResultOk : vst3::kInvalidArgument;
    }
    vst3::tresult VST3_METHOD onFocus(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD setFrame(vst3::IPlugFrame *frame) override {
        if (frame == frame_) return vst3::kResultOk;
        const bool idling = idling_;
        stopIdle();
        if (frame != nullptr) frame->addRef();
        if (frame_ != nullptr) frame_->release();
        frame_ = frame;
        if (idling || editor_.isOpen()) startIdle();
        return vst3::kResultOk;
    }
    vst3::tresult VST3_METHOD canResize() override { return vst3::kResultFalse; }
    vst3::tresult VST3_METHOD checkSizeConstraint(vst3::ViewRect *rect) override {
        if (rect == nullptr) return vst3::kInvalidArgument;
        *rect = ourSize();
        return vst3::kResultTrue;
    }

    // The idle timer, and the editor's X connection having events: either way the editor reads
    // its messages and draws a frame if anything shown changed.
    void VST3_METHOD onTimer() override { editor_.idle(); }
    void VST3_METHOD onFDIsSet(vst3::FileDescriptor) override { editor_.idle(); }

private:
    friend class ComObject<EditorView, vst3::IPlugView, vst3::ITimerHandler, vst3::IEventHandler,
                           vst3::IPlugViewContentScaleSupport>;
    ~EditorView() {
        stopIdle();
        editor_.close();
        if (frame_ != nullptr) frame_->release();
        controller_.release();
    }

    vst3::ViewRect ourSize() const { return {0, 0, editor_.scaledWidth(), editor_.scaledHeight()}; }

    // The idle timer: on Linux the host's run loop, found through its frame (there is no other
    // loop a plug-in may use there); on Windows a timer of the thread's own message loop.
    void startIdle() {
        if (idling_) return;
#if defined(_WIN32)
        timer_ = SetTimer(nullptr, 0, SynthEditor::kIdlePeriodMs, &EditorView::timerProc);
        if (timer_ == 0) return;
        views()[slotFor(nullptr)] = {timer_, this};
        idling_ = true;
#else
        void *answer = nullptr;
        if (frame_ == nullptr || frame_->queryInterface(vst3::IRunLoop::iid.bytes, &answer) != vst3::kResultOk ||
            answer == nullptr)
            return;
        runLoop_ = static_cast<vst3::IRunLoop *>(answer);
        if (runLoop_->registerTimer(this, SynthEditor::kIdlePeriodMs) != vst3::kResultOk) {
            runLoop_->release();
            runLoop_ = nullptr;
            return;
        }
        // Input then reaches the editor as soon as it arrives, not at the next tick.
        const int descriptor = editor_.waitingMessagesDescriptor();
        watching_ = descriptor >= 0 && runLoop_->registerEventHandler(this, descriptor) == vst3::kResultOk;
        idling_ = true;
#endif
    }
    // Before the window goes: the host must call nothing of ours after removed() returns.
    void stopIdle() {
        if (!idling_) return;
        idling_ = false;
#if defined(_WIN32)
        KillTimer(nullptr, timer_);
        views()[slotFor(this)] = {0, nullptr};
        timer_ = 0;
#else
        runLoop_->unregisterTimer(this);
        if (watching_) runLoop_->unregisterEventHandler(this);
        watching_ = false;
        runLoop_->release();
        runLoop_ = nullptr;
#endif
    }

#if defined(_WIN32)
    struct TimedView {
        UINT_PTR timer;
        EditorView *view;
    };
    // The open views of this thread's timers; a host opens a handful at most.
    static constexpr std::size_t kMaxViews = 64;
    static TimedView (&views())[kMaxViews] {
        static TimedView table[kMaxViews] = {};
        return table;
    }
    static std::size_t slotFor(EditorView *view) {
        for (std::size_t i = 0; i < kMaxViews; ++i)
            if (views()[i].view == view) return i;
        return kMaxViews - 1;
    }
    static void CALLBACK timerProc(HWND, UINT, UINT_PTR timer, DWORD) {
        for (const TimedView &entry : views())
            if (entry.timer == timer && entry.view != nullptr) entry.view->onTimer();
    }
    UINT_PTR timer_ = 0;
#else
    vst3::IRunLoop *runLoop_ = nullptr;
    bool watching_ = false;
#endif

    Controller &controller_;
    std::shared_ptr<Instrument> instrument_;
    InstrumentEditorConnection connection_;
    SynthEditor editor_;
    vst3::IPlugFrame *frame_ = nullptr;
    bool idling_ = false;
};

}  // namespace

vst3::IPlugView *createEditorView(Controller &controller, std::shared_ptr<Instrument> instrument) {
    auto *view = new (std::nothrow) EditorView(controller, std::move(instrument));
    return view != nullptr ? static_cast<vst3::IPlugView *>(view) : nullptr;
}

}  // namespace quorvane::vst3adapter
