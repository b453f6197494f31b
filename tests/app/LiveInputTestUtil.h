#pragma once
// A hub for the live-input and preview tests: a recording port whose clock is the rig's
// event loop, an in-memory store, and hooks that log the key, note-display and knob
// notifications with the loop time at which they came.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Knob.h"
#include "app/base/Tavrin.h"
#include "app/input/Input.h"
#include "support/RecordingIo.h"

namespace tv8test {

class LiveHooks : public tv8::app::UiHooks {
public:
    struct Entry {
        double ms;
        std::string what; // "key", "display", "clear", "knob"
        int note;
        bool on;
    };
    const tv8::app::EventLoop* loop = nullptr;
    std::vector<Entry> log;

    void highlightKey(int note, bool on) override { add("key", note, on); }
    void noteDisplay(int note, bool on) override { add("display", note, on); }
    void clearPressedKeys() override { add("clear", 0, false); }
    void knobChanged(const tv8::app::Knob&) override { add("knob", 0, false); }

    std::vector<Entry> of(const std::string& what) const
    {
        std::vector<Entry> out;
        for (const Entry& e : log)
            if (e.what == what)
                out.push_back(e);
        return out;
    }

private:
    void add(const char* what, int note, bool on) { log.push_back({loop ? loop->now : 0, what, note, on}); }
};

struct LiveRig {
    tv8::app::EventLoop loop;
    RecordingIo port;
    tv8::model::Store store{""};
    LiveHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;

    // Stored values ("key" without the "v3-bench:" prefix) are written before the hub is made.
    tv8::app::Tavrin& make(const std::map<std::string, std::string>& stored = {})
    {
        port.loop = &loop;
        hooks.loop = &loop;
        for (const auto& [k, v] : stored)
            store.setItem("v3-bench:" + k, v);
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [] { return 0.25; });
        return *hub;
    }

    // Everything the store holds, for before-and-after comparisons.
    std::map<std::string, std::string> storeItems() const
    {
        std::map<std::string, std::string> out;
        for (const std::string& k : store.keys())
            out[k] = store.getItem(k).value_or("");
        return out;
    }

    // The store entries that a call added or changed, keys without the prefix.
    std::map<std::string, std::string> writesSince(const std::map<std::string, std::string>& before) const
    {
        std::map<std::string, std::string> out;
        for (const auto& [k, v] : storeItems()) {
            auto it = before.find(k);
            if (it == before.end() || it->second != v)
                out[k.rfind("v3-bench:", 0) == 0 ? k.substr(9) : k] = v;
        }
        return out;
    }

    void midi(std::vector<unsigned char> bytes)
    {
        hub->input().handleMIDIMessage(bytes.data(), static_cast<int>(bytes.size()));
    }
};

} // namespace tv8test
