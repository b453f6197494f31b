#pragma once
// A device that exists only to be handed to the device host: it reports a rate, a buffer
// size and a channel count, and opens nothing; and a device type that makes one, so that a
// device manager can have a running output without hardware.
#include <juce_audio_devices/juce_audio_devices.h>

namespace tv8test {

class FakeDevice : public juce::AudioIODevice {
public:
    FakeDevice(double sampleRate, int bufferSize, int outputs = 2)
        : juce::AudioIODevice("fake", "fake"), rate(sampleRate), block(bufferSize), channels(outputs)
    {
    }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int c = 0; c < channels; ++c)
            names.add("out " + juce::String(c + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {block}; }
    int getDefaultBufferSize() override { return block; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override
    {
        juce::BigInteger b;
        b.setRange(0, channels, true);
        return b;
    }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    double rate;
    int block;
    int channels;
};

// Add it with AudioDeviceManager::addAudioDeviceType, then choose the type "Fake".
class FakeDeviceType : public juce::AudioIODeviceType {
public:
    FakeDeviceType() : juce::AudioIODeviceType("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("fake");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        return new FakeDevice(48000.0, 128);
    }
};

} // namespace tv8test
