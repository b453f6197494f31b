// The built-in pad maps: padmaps.txt cell by cell into pad map file texts.

#include "FactoryGen.h"

#include "sounds/PadMap.h"

#include <cstdlib>

namespace tv8gen {

namespace {

// The index of s among the four names, or -1 when it is not one of them.
int indexIn(const std::array<const char*, 4>& names, const std::string& s)
{
    for (int i = 0; i < 4; ++i)
        if (s == names[i])
            return i;
    return -1;
}

} // namespace

// Each line is engine, pad, direction, then "mirror", "none", or id-value pairs; lines for the
// same cell add to its assignments, and the maps are appended to out in the order vudid, brown,
// ulvara.
bool padMapTexts(const std::string& path, NamedTexts& out, std::string& error)
{
    using namespace tv8::synths;
    std::string text;
    if (!readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    const char* order[] = {"vudid", "brown", "ulvara"};
    PadMap maps[3];
    for (int m = 0; m < 3; ++m)
        maps[m].engine = order[m];
    for (const std::string& line : descriptionLines(text)) {
        const auto w = words(line);
        int m = -1;
        for (int i = 0; i < 3; ++i)
            if (!w.empty() && w[0] == order[i])
                m = i;
        const int pad = w.size() > 1 ? indexIn(kPadIds, w[1]) : -1;
        const int dir = w.size() > 2 ? indexIn(kPadDirIds, w[2]) : -1;
        if (m < 0 || pad < 0 || dir < 0 || w.size() < 4) {
            error = path + ": bad line: " + line;
            return false;
        }
        PadDirection& cell = maps[m].cells[pad][dir];
        // "mirror" counts only as the sole word after the direction; a lone "none" leaves the cell
        // as it is.
        if (w[3] == "mirror" && w.size() == 4) {
            cell.mirror = true;
        } else if (w[3] != "none" || w.size() != 4) {
            // An odd word count means an even number of words after the first three, so every id
            // has a value: "vudid a b cutoff 0.5" has 5 words.
            if (w.size() % 2 != 1) {
                error = path + ": odd parameter list: " + line;
                return false;
            }
            for (std::size_t i = 3; i + 1 < w.size(); i += 2)
                cell.assign.push_back({w[i], std::strtod(w[i + 1].c_str(), nullptr)});
        }
    }
    for (int m = 0; m < 3; ++m)
        out.emplace_back(order[m], toJson(maps[m]));
    return true;
}

} // namespace tv8gen
