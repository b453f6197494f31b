#pragma once
// An engine port that records every call with its arguments, for tests of the
// hub's traffic to the sound. Reads without arguments (currentTime,
// sampleRate, sleepsWhenStopped) are answered from the fields below and not
// recorded. Header only, since the support sources go into test programs that
// do not link the hub.
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "model/Json.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tv8test {

struct PortCall {
    std::string op;
    std::vector<double> args; // in the operation's order, messages and records flattened

    // "op(a,b,...)" with the numbers in ECMAScript form.
    std::string text() const
    {
        std::string s = op + "(";
        for (std::size_t i = 0; i < args.size(); ++i)
            s += (i ? "," : "") + tv8::json::jsNumber(args[i]);
        return s + ")";
    }
};

class RecordingIo : public tv8::app::EngineIo {
public:
    double currentTime() override { return loop ? loop->now / 1000.0 : time; }
    double sampleRate() override { return rate; }
    void synthPost(int slot, const tv8::app::SlotMessage& m) override
    {
        log("synthPost", {double(slot), double(m.kind), double(m.note), m.value, m.time});
    }
    void tempo(double bpm) override
    {
        log("tempo", {bpm});
        EngineIo::tempo(bpm);
    }
    // The slot settings are recorded by slot and land on the hosts below, when set.
    void slotSound(int slot, const tv8::synths::SoundPreset& sound, const tv8::synths::SlotChip& chip,
                   const tv8::synths::SlotReverb& reverb) override
    {
        log("slotSound", {double(slot)});
        EngineIo::slotSound(slot, sound, chip, reverb);
    }
    void slotReverb(int slot, const tv8::synths::SlotReverb& reverb) override
    {
        log("slotReverb", {double(slot)});
        EngineIo::slotReverb(slot, reverb);
    }
    void slotPads(int slot, const tv8::synths::SoundPreset& sound) override
    {
        log("slotPads", {double(slot)});
        EngineIo::slotPads(slot, sound);
    }
    void slotDelayTime(int slot, const std::string& engineId, double seconds) override
    {
        log("slotDelayTime", {double(slot), seconds});
        EngineIo::slotDelayTime(slot, engineId, seconds);
    }
    void gain(tv8::app::GainNode target, int index, tv8::app::ParamOp op, double value, double t,
              double timeConstant) override
    {
        log("gain", {double(static_cast<int>(target)), double(index), double(static_cast<int>(op)), value, t,
                     timeConstant});
    }
    void drumEcho(tv8::app::EchoOp op, double value) override
    {
        log("drumEcho", {double(static_cast<int>(op)), value});
    }
    void drumHit(int voice, double t, double velocity) override { log("drumHit", {double(voice), t, velocity}); }
    void drumVoiceParams(int voice, const tv8::mix::DrumParams& p) override
    {
        log("drumVoiceParams", {double(voice), p.level, p.tune, p.tone, p.decay, p.send});
    }
    void drumFmState(int voice, const tv8::mix::DrumFmState& s) override
    {
        log("drumFmState", {double(voice), double(s.engine), double(s.algo), s.pEnv, s.pTime, s.ratio, s.fmAmt,
                            s.fmDec, s.fb, s.warp, s.noise, s.dec, s.drive, s.blend});
    }
    void drumChip(const tv8::mix::DrumChipState& s) override
    {
        log("drumChip", {s.on ? 1.0 : 0.0, s.era, s.bits, s.rate});
    }
    void chainAwake(int slot, bool awake) override { log("chainAwake", {double(slot), awake ? 1.0 : 0.0}); }
    void housekeeping(double seconds) override { log("housekeeping", {seconds}); }
    bool sleepsWhenStopped() const override { return sleeps; }
    double lastPost(int slot) const override
    {
        log("lastPost", {double(slot)});
        return slot >= 0 && slot < 4 ? lastPosts[static_cast<std::size_t>(slot)] : -1e9;
    }

    // The recorded calls of one operation, in order.
    std::vector<PortCall> of(const std::string& op) const
    {
        std::vector<PortCall> out;
        for (const PortCall& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    // Every recorded call as text, or those of one operation.
    std::vector<std::string> texts(const std::string& op = {}) const
    {
        std::vector<std::string> out;
        for (const PortCall& c : calls)
            if (op.empty() || c.op == op)
                out.push_back(c.text());
        return out;
    }

    // Answers. With a loop set, the current time follows it (now / 1000).
    const tv8::app::EventLoop* loop = nullptr;
    double time = 0.0;
    double rate = 48000.0;
    bool sleeps = false;
    std::array<tv8::synths::SlotSynth*, 4> hosts{};
    std::array<double, 4> lastPosts{-1e9, -1e9, -1e9, -1e9};

    mutable std::vector<PortCall> calls;

protected:
    tv8::synths::SlotSynth* host(int slot) override
    {
        return slot >= 0 && slot < 4 ? hosts[static_cast<std::size_t>(slot)] : nullptr;
    }

private:
    void log(const char* op, std::vector<double> args) const { calls.push_back({op, std::move(args)}); }
};

} // namespace tv8test
