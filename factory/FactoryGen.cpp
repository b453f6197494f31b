// tv8_factorygen: expands the committed descriptions in factory/ into the
// generated factory tables. Usage: tv8_factorygen <factory dir> <output dir>.
// The same descriptions give the same bytes on every run.

#include "FactoryGen.h"
#include "FactoryWriter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tv8_factorygen <factory dir> <output dir>\n");
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    std::string error;
    tv8gen::NamedTexts padmaps, data, presets;
    if (!tv8gen::padMapTexts(in + "/padmaps.txt", padmaps, error) ||
        !tv8gen::drumTexts(in, data, error) ||
        !tv8gen::soundTexts(in + "/sounds.txt", presets, error)) {
        std::fprintf(stderr, "tv8_factorygen: %s\n", error.c_str());
        return 1;
    }
    const bool ok =
        tv8gen::writeIfChanged(out + "/FactoryPadMaps.cpp",
                               tv8gen::tableSource("kPadMapTable", padmaps, "factory/padmaps.txt")) &&
        tv8gen::writeIfChanged(out + "/FactoryDrums.cpp",
                               tv8gen::tableSource("kDataTable", data, "factory/kits.txt, factory/beats.txt")) &&
        tv8gen::writeIfChanged(out + "/FactoryPresets.cpp",
                               tv8gen::tableSource("kPresetTable", presets, "factory/sounds.txt"));
    return ok ? 0 : 1;
}
