#pragma once
// The rig of the file command tests: ProjectFiles on the GUI rig with a scratch folder, its
// recovery folder inside it, and every box, question, chooser and drag recorded instead of
// shown. Questions wait in `questions` until the test answers them.
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiRig.h"
#include "app/transport/Tempo.h"
#include "gui/files/ProjectFiles.h"

namespace tv8test {

struct FilesRig {
    struct Box {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };
    struct Question {
        juce::String title, message, yes, no;
        std::function<void()> onYes;
    };
    struct Chooser {
        juce::String title;
        juce::File start;
        juce::String patterns;
        int flags;
        std::function<void(const juce::File&)> done;
    };

    GuiRig rig;
    juce::File dir;
    std::unique_ptr<tv8::gui::ProjectFiles> files;
    std::vector<juce::String> titles;
    std::vector<Box> boxes;
    std::vector<Question> questions;
    std::vector<Chooser> choosers;
    std::vector<juce::File> drags;

    // A scratch folder of its own, or the given one (a restart over the same files).
    explicit FilesRig(juce::File folder = {}, bool quiet = false)
    {
        // A name no other test process can pick at the same moment: the next free name
        // ("tv8-files", "tv8-files2"...) let two processes share one folder under ctest -j.
        dir = folder != juce::File() ? folder
                                     : juce::File::getSpecialLocation(juce::File::tempDirectory)
                                           .getChildFile("tv8-files-" + juce::Uuid().toString());
        dir.createDirectory();
        owner = folder == juce::File();
        make(quiet);
    }
    ~FilesRig()
    {
        files.reset();
        if (owner)
            dir.deleteRecursively();
    }

    juce::File recovery() const { return dir.getChildFile("rig.recovery"); }

    // Builds the object as the main view does: seams, onTitle, then startUp.
    void make(bool quiet = false)
    {
        files.reset();
        files = std::make_unique<tv8::gui::ProjectFiles>(rig.ctx, recovery());
        files->stopTimer(); // the tests tick by hand
        files->quiet = quiet;
        files->showBox = [this](juce::MessageBoxIconType icon, const juce::String& t, const juce::String& m) {
            boxes.push_back({icon, t, m});
        };
        files->ask = [this](juce::MessageBoxIconType, const juce::String& t, const juce::String& m,
                            const juce::String& yes, const juce::String& no, std::function<void()> onYes) {
            questions.push_back({t, m, yes, no, std::move(onYes)});
        };
        files->choose = [this](const juce::String& t, const juce::File& start, const juce::String& patterns, int flags,
                               std::function<void(const juce::File&)> done) {
            choosers.push_back({t, start, patterns, flags, std::move(done)});
        };
        files->startDrag = [this](const juce::File& f, juce::Component&) { drags.push_back(f); };
        files->onTitle = [this](const juce::String& t) { titles.push_back(t); };
        files->startUp();
    }

    tv8::app::Tavrin& hub() { return rig.hub(); }
    juce::String title() const { return titles.empty() ? juce::String() : titles.back(); }
    void tick() { files->timerCallback(); }
    void setTempo(double bpm)
    {
        std::lock_guard lock(hub().mutex);
        hub().tempo().setTempo(bpm);
    }
    double tempo()
    {
        std::lock_guard lock(hub().mutex);
        return hub().tempo().bpm();
    }
    // Answers the oldest open question.
    void answer(bool yes)
    {
        ASSERT_FALSE(questions.empty());
        Question q = std::move(questions.front());
        questions.erase(questions.begin());
        if (yes && q.onYes)
            q.onYes();
    }

private:
    bool owner = true;
};

// The command's standard output (the test's own fixed arguments only).
inline std::string output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace tv8test
