#pragma once
// The steps of the project reader: the five member readers that turn a wrong
// kind into a warning, and the readers of a slot, a song and the drums. Each
// step works on copies and shares no pattern with the default record it reads
// over.
#include <string>
#include <utility>

#include "model/Json.h"
#include "project/Project.h"
#include "project/ProjectReader.h"

namespace tv8::project {

// Reads members of an object that should be there. Each takes the value that
// should be an object (nothing happens when it is null or not an object), the
// member's name and the path of the object in the file ("" for the root). A
// member that is missing or JSON null keeps the value silently; one of another
// kind keeps it and warns "<path>.<member>: <complaint>, default used".
class Reader {
public:
    explicit Reader(Report& report) : report(report) {}

    // The member object, or null.
    const tv8::json::Value* obj(const tv8::json::Value* o, const std::string& member, const std::string& path);
    void text(const tv8::json::Value* o, const std::string& member, const std::string& path, std::string& value);
    // Only a finite number is taken.
    void num(const tv8::json::Value* o, const std::string& member, const std::string& path, double& value);
    void flag(const tv8::json::Value* o, const std::string& member, const std::string& path, bool& value);
    // The member array, or null.
    const tv8::json::Value* arr(const tv8::json::Value* o, const std::string& member, const std::string& path);

    void warn(std::string text) { report.warn(std::move(text)); }

private:
    // The member when the value is an object and holds it as something other than null.
    static const tv8::json::Value* given(const tv8::json::Value* o, const std::string& member);
    void wrongKind(const std::string& member, const std::string& path, const char* complaint);

    Report& report;
};

// One slot object read over a copy of the default slot; `path` is "music.slots[<i>]".
Slot slotOf(const tv8::json::Value& slot, const Slot& defaults, Reader& reader, const std::string& path);

// The "drums" member of the music object read over a copy of the default drums.
Drums drumsOf(const tv8::json::Value& music, const Drums& defaults, Reader& reader);

// Sixteen new patterns from a song array (null when there is none): each entry
// that is an object is read over a fresh default pattern; any other entry, and
// each position past a short array, warns and takes a deep copy of the default
// song's pattern there (a fresh one when that is missing). `path` names the song
// in warnings.
tv8::model::PatternRow songOf(const tv8::json::Value* song, const tv8::model::PatternRow& defaults, Reader& reader,
                              const std::string& path);

} // namespace tv8::project
