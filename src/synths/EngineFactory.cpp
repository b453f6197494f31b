/*
 * Maps engine ids to their constructors. It also turns each built-in "vudid" program into a named
 * parameter set: it loads the program into a fresh vudid::Synth and reads the value behind every
 * row of the engine's table.
 */
#include "synths/EngineFactory.h"

#include "synths/ulvara/UlvaraEngine.h"
#include "synths/vudid/VudidSynth.h"

#include <cctype>

namespace tv8::synths {

std::unique_ptr<SynthEngine> makeEngine(const std::string& id)
{
    if (id == "vudid") return makeVudid();
    if (id == "ulvara") return makeUlvara();
    if (id == "brown") return makeBrown();
    return nullptr;
}

const std::vector<std::string>& engineIds()
{
    static const std::vector<std::string> ids{"vudid", "ulvara", "brown"};
    return ids;
}

std::vector<FactorySound> factorySounds(const std::string& engineId)
{
    std::vector<FactorySound> sounds;
    if (engineId != "vudid") return sounds;
    const auto table = makeVudid();
    for (int program = 0; program < 5; ++program) {
        // A fresh synth for each program, so that nothing carries over from the previous one.
        vudid::Synth synth(48000.0);
        synth.programChange(program);
        FactorySound sound;
        sound.name = vudid::Synth::presetName(program);
        if (!sound.name.empty())
            sound.name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sound.name[0])));
        sound.params.reserve(table->params.size());
        for (const ParamDesc& row : table->params) {
            const int n = row.engineParam;
            double v = 0.0;
            // Numbers 10000-10003 read the ext array and 0-127 read params; any other row, such as
            // the delay, gets 0. Every value then passes through snap with its row.
            if (n >= 10000 && n <= 10003)
                v = synth.ext[n - 10000];
            else if (n >= 0 && n <= 127)
                v = synth.params[n];
            sound.params.emplace_back(row.id, snap(row, v));
        }
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

} // namespace tv8::synths
