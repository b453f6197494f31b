// Seconds at a tick under a file's tempo map.
#include "midi/MidiFile.h"

namespace tv8::midi {

double secondsAt(const std::vector<Tempo>& tempos, int division, std::int64_t tick)
{
    if (tempos.empty())
        return static_cast<double>(tick) / division * 0.5;
    double seconds = 0;
    double bpm = 120;
    std::int64_t at = 0;
    auto stretch = [&](std::int64_t to) {
        seconds += static_cast<double>(to - at) / division * 60 / bpm;
        at = to;
    };
    // Entries are taken in list order, as the reader leaves them sorted by tick.
    for (const Tempo& t : tempos) {
        if (t.tick >= tick)
            break;
        stretch(t.tick);
        bpm = t.bpm;
    }
    stretch(tick);
    return seconds;
}

} // namespace tv8::midi
