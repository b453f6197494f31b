#pragma once
// Plays a mono sample buffer once or looped, at an automatable rate.
#include "audio/Param.h"
#include "audio/ScheduledSourceNode.h"

#include <memory>
#include <vector>

namespace tv8::wa {

class BufferSourceNode : public ScheduledSourceNode {
public:
    explicit BufferSourceNode(Graph& graph);
    ~BufferSourceNode() override;

    void process() override;
    bool propagatesSilence() const override;

    // Editing side: takes the buffer and rewinds to its start.
    void setBuffer(std::shared_ptr<const std::vector<float>> samples, double sampleRate);

    // Buffer frames per output frame, in [0, 1024].
    double computePlaybackRate();
    bool renderSilenceAndFinishIfNotLooping(unsigned index, unsigned frames, float* dest);
    // False when nothing was rendered (the caller silences the output).
    bool renderFromBuffer(Bus& output, unsigned destinationOffset, unsigned frames, double startFrameOffset);

    Param playbackRate;
    Param detune;
    bool loop = false;
    double loopStart = 0.0; // seconds
    double loopEnd = 0.0;   // seconds
    std::shared_ptr<const std::vector<float>> buffer;
    double bufferSampleRate = 44100.0;
    double virtualReadIndex = 0.0; // position in buffer frames
};

} // namespace tv8::wa
