// The application's start-up, shutdown and MIDI input scan.
#include "gui/shell/Tavrin8App.h"

#include "app/input/Input.h"
#include "gui/base/Ctx.h"
#include "gui/files/PrivateFolder.h"
#include "gui/look/Fonts.h"
#include "gui/look/Pictures.h"
#include "gui/page/TavrinView.h"
#include "gui/shell/CommandLine.h"
#include "gui/shell/ScaleHost.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#if JUCE_LINUX
#include <time.h>
#include <unistd.h>
#endif

namespace tv8::gui {

namespace {

// Seconds since the kernel started the process (its record has 10 ms steps), so that the
// start-up figures include loading the program and its libraries; 0 where unknown.
double secondsSinceLaunch()
{
#if JUCE_LINUX
    std::ifstream in("/proc/self/stat");
    std::string text;
    std::getline(in, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // The fields after the name start with the third; the start time is the 22nd.
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started;
#else
    return 0;
#endif
}

} // namespace

juce::String midiActivityText(std::uint32_t word, int count)
{
    const int size = static_cast<int>(word >> 24);
    if (size < 1 || size > 3)
        return {};
    const juce::uint8 bytes[3] = {static_cast<juce::uint8>(word), static_cast<juce::uint8>(word >> 8),
                                  static_cast<juce::uint8>(word >> 16)};
    return juce::MidiMessage(bytes, size).getDescription() + "  (#" + juce::String(count) + ")";
}

bool Tavrin8App::moreThanOneInstanceAllowed()
{
    return getCommandLineParameters().contains("--selftest");
}

void Tavrin8App::anotherInstanceStarted(const juce::String&)
{
    if (!window)
        return;
    window->setMinimised(false);
    window->toFront(true);
}

void Tavrin8App::phase(const char* name)
{
    phases.emplace_back(name, secondsSinceLaunch());
}

void Tavrin8App::initialise(const juce::String& commandLine)
{
    phase("initialise");
    initialised = true;
    // First, while the process is small and runs no other thread: making the desktop starts a
    // child process (JUCE asks the desktop for its colour scheme), and the fork of a process
    // with the engine's memory and a dozen threads costs many times more.
    juce::Desktop::getInstance();
    // The embedded typefaces, the pictures and the column pictures take a good part of the view
    // and of the first paint; made beside the device and model start-up, they cost the window
    // nothing. The typefaces are joined before the view is made, so that nothing else touches
    // JUCE's font list meanwhile; a picture asked for early waits for its decoding.
    typefaceMaker = std::thread([] { faces(); });
    pictureDecoder = std::thread([] {
        TavrinView::decodePanelsAhead();
        decodeAhead();
    });

    const juce::File appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    StartOptions options = readCommandLine(commandLine, juce::File::getCurrentWorkingDirectory(), appData,
                                           selfTestStoreFolder());
    appData.getChildFile("Tavrin8").createDirectory();
    // The self-test writes its files into this folder, with "--storage" too; the fresh store
    // lives there as well.
    if (options.selfTest)
        makePrivateFolder(selfTestStoreFolder());
    if (options.freshStore) {
        options.store.getParentDirectory().createDirectory();
        clearFreshStore(options.store);
    }

    // The model (the synths' buffers, the sound library, the session) is plain C++ and needs no
    // device: it is built on a thread of its own while this thread opens the devices, and
    // nothing reaches it before the join. "devices" and "model" in the timing log are the
    // moments each side was done.
    std::exception_ptr modelFailed;
    std::thread modelMaker([&] {
        try {
            runtime = std::make_unique<app::Runtime>(host.currentEngine(),
                                                     options.store.getFullPathName().toStdString(), &hooks);
        } catch (...) {
            modelFailed = std::current_exception();
        }
    });
    // Without a device the host just gets no callbacks; the text says nothing useful then.
    devices.initialiseWithDefaultDevices(0, 2);
    phase("devices");
    modelMaker.join();
    if (modelFailed)
        std::rethrow_exception(modelFailed);
    host.onEngine = [this](std::shared_ptr<mix::AudioEngine> engine) {
        if (runtime)
            runtime->replaceEngine(std::move(engine));
    };
    phase("model");
    withHubLocked(runtime->hub(), [](app::Tavrin& hub) { hub.renderAll(); });
    phase("render");

    timingLog = options.store.getSiblingFile("timing.log");
    timingLog.deleteFile();
    liveRuntime = runtime.get();
    timing = std::make_unique<TimingMonitor>(host, liveRuntime, timingLog);
    monitor = std::thread([this] { timing->run(quitMonitor); });

    host.onMidi = [this](const std::uint8_t* bytes, int size) {
        withHubLocked(runtime->hub(), [bytes, size](app::Tavrin& hub) { hub.input().handleMIDIMessage(bytes, size); });
        // The hub's notifications mark what a message changed; the views look again anyway,
        // as after a click. Clock and other system messages change nothing.
        if (size > 0 && bytes[0] < 0xF0)
            hooks.touch();
    };
    runtime->start();
    devices.addAudioCallback(&host);
    connectMidi();
    // JUCE 7.0.5 has no device-list notification: the rescan alone finds new inputs.
    every.fn = [this] { connectMidi(); };
    every.startTimer(2000);

    phase("audio");
    typefaceMaker.join();
    auto view = std::make_unique<TavrinView>(
        *runtime, hooks, devices, [this] { return host.cpuLoad.load(); },
        [this] { return host.peak.exchange(0.0f); },
        [this] { return midiActivityText(host.lastMidi.load(), host.midiCount.load()); });
    auto scaleHost = std::make_unique<ScaleHost>(std::move(view));
    scaleHost->refit();
    phase("view");
    window = std::make_unique<MainWindow>(std::move(scaleHost));
    window->scaleHost()->refit();
    phase("window");
    // Where the seconds to the first picture went, for the timing log.
    window->onFirstPaint = [this] {
        phase("first paint");
        std::string line = "start-up, seconds since launch:";
        for (const auto& [name, at] : phases) {
            char part[64];
            std::snprintf(part, sizeof part, " %s %.3f,", name, at);
            line += part;
        }
        line.pop_back();
        timing->note(line);
    };
    inputWake.start(*window);
    pictureDecoder.join();
    if (options.selfTest)
        if (auto* main = dynamic_cast<TavrinView*>(window->scaleHost()->view()))
            main->runSelfTest(options.selfTestFolder);
}

void Tavrin8App::shutdown()
{
    if (!initialised) {
        std::fputs("Tavrin 8 is already running on this machine, and only one copy runs at a time: "
                   "this start ends here. Use the open copy, or close it and start again.\n",
                   stderr);
        std::fflush(stderr);
        return;
    }
    every.stopTimer();
    inputWake.stop();
    quitMonitor = true;
    if (monitor.joinable())
        monitor.join();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // A fade still running (the REC bubble's) owns a window of its own; left to the end, it
    // would be deleted after the display connection is gone and crash the exit.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    window.reset();
    for (const auto& id : openedMidi)
        devices.removeMidiInputDeviceCallback(id, &host);
    openedMidi.clear();
    devices.removeAudioCallback(&host);
    devices.closeAudioDevice();
    liveRuntime = nullptr;
    runtime.reset();
}

void Tavrin8App::connectMidi()
{
    std::set<juce::String> present;
    for (const auto& input : juce::MidiInput::getAvailableDevices()) {
        present.insert(input.identifier);
        if (openedMidi.count(input.identifier) != 0)
            continue;
        devices.setMidiInputDeviceEnabled(input.identifier, true);
        devices.addMidiInputDeviceCallback(input.identifier, &host);
        openedMidi.insert(input.identifier);
    }
    for (auto it = openedMidi.begin(); it != openedMidi.end();) {
        if (present.count(*it) == 0) {
            devices.removeMidiInputDeviceCallback(*it, &host);
            it = openedMidi.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tv8::gui
