// Runs one TWIST IT variation by hand: reads {"notes": [{s, l, p, v}...], "len": 16,
// "options": {...}} from a file (or stdin with "-") and prints the Result as JSON.
// Options take the member names of tv8::chaos::Options; missing members keep defaults.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "chaos/LiveJson.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: chaos_live input.json   (or - for stdin)\n";
        return 2;
    }
    std::string text;
    if (std::string(argv[1]) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(argv[1]);
        if (!in) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    tv8::json::Value doc;
    std::string error;
    if (!tv8::json::parse(text, doc, &error)) {
        std::cerr << "not JSON: " << error << "\n";
        return 1;
    }
    const tv8::json::Value* notes = doc.get("notes");
    const tv8::json::Value* len = doc.get("len");
    const tv8::json::Value* options = doc.get("options");
    const auto result = tv8::chaos::chaosLive(notes ? tv8::chaos::notesFromJson(*notes) : std::vector<tv8::chaos::ChNote>{},
                                              len && len->kind == tv8::json::Kind::Number ? len->num : 16,
                                              options ? tv8::chaos::optionsFromJson(*options) : tv8::chaos::Options{});
    std::cout << tv8::json::stringify(tv8::chaos::resultToJson(result), 2) << "\n";
    return 0;
}
