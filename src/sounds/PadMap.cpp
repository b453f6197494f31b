// Pad positions to parameter values: resolving cells and adding offsets.

#include "sounds/PadMap.h"

#include "sounds/JsonRead.h"
#include "synths/SynthEngine.h"

#include <cmath>

namespace tv8::synths {

namespace {

// Pads and directions both index 0..3. An index outside that range makes resolve return an empty
// list, so cells is never read out of bounds.
bool validCell(int pad, int direction)
{
    return pad >= 0 && pad < 4 && direction >= 0 && direction < 4;
}

// An override for (pad, direction) replaces the map's cell whole; the two assignment lists are not
// merged.
const PadDirection& cellAt(const PadMap& map, const PadOverrides& overrides, int pad,
                           int direction)
{
    const auto it = overrides.find({pad, direction});
    return it != overrides.end() ? it->second : map.cells[pad][direction];
}

// A coordinate that is not a number leaves its pad centred on that axis.
double coordinate(double v)
{
    // A coordinate beyond the range is pulled back inside it. For example, 1.7 becomes 1.0, while
    // -0.3 is kept as is.
    return std::isnan(v) ? 0.0 : jsonread::clampTo(v, -1.0, 1.0);
}

void addOffsets(const PadMap& map, const PadOverrides& overrides, int pad, int direction,
                double deflection, std::map<std::string, double>& offsets)
{
    // Offsets are summed per parameter. Two pads that move the same parameter add together. For
    // example, amount 0.5 at deflection 0.4 adds 0.2.
    for (const PadAssign& a : resolve(map, overrides, pad, direction))
        offsets[a.param] += a.amount * deflection;
}

} // namespace

const PadMap& emptyPadMap()
{
    static const PadMap map;
    return map;
}

std::vector<PadAssign> resolve(const PadMap& map, const PadOverrides& overrides, int pad,
                               int direction)
{
    if (!validCell(pad, direction))
        return {};
    const PadDirection& cell = cellAt(map, overrides, pad, direction);
    // A mirror flag counts only on left or down. On right or up it is ignored, and the cell's own
    // list is used.
    if (cell.mirror && (direction == kPadDirLeft || direction == kPadDirDown)) {
        // The cell one index lower is read through cellAt, so an override there counts too. Its
        // list is taken as stored, without following its own mirror, and each amount is negated,
        // so 0.6 becomes -0.6.
        std::vector<PadAssign> out = cellAt(map, overrides, pad, direction - 1).assign;
        for (PadAssign& a : out)
            a.amount = -a.amount;
        return out;
    }
    return cell.assign;
}

bool atCentre(const PadPositions& pads)
{
    // The comparison is exact. A NaN coordinate is not equal to zero, so it counts as off-centre
    // here even though coordinate later treats it as 0.
    for (const PadPos& p : pads)
        if (p.x != 0.0 || p.y != 0.0)
            return false;
    return true;
}

bool padActive(const PadMap& map, const PadOverrides& overrides, int pad)
{
    // The pad is active when any of its four directions resolves to at least one assignment,
    // mirrored ones included.
    for (int d = 0; d < 4; ++d)
        if (!resolve(map, overrides, pad, d).empty())
            return true;
    return false;
}

std::map<std::string, double> padState(const SynthEngine& engine,
                                       const std::map<std::string, double>& params,
                                       const PadMap& map, const PadOverrides& overrides,
                                       const PadPositions& pads)
{
    std::map<std::string, double> out;
    // The result covers exactly the engine's parameters: the stored value where there is one,
    // otherwise the default. Entries in params that the engine lacks are dropped.
    for (const ParamDesc& row : engine.params) {
        const auto it = params.find(row.id);
        out[row.id] = it != params.end() ? it->second : row.defaultValue;
    }
    // At the centre the base values are returned without passing through snap.
    if (atCentre(pads))
        return out;

    std::map<std::string, double> offsets;
    for (int p = 0; p < 4; ++p) {
        const double x = coordinate(pads[p].x);
        const double y = coordinate(pads[p].y);
        // The sign picks the direction and the magnitude is the deflection. For example, x = -0.5
        // reads the left cell at 0.5, so a mirrored right amount of 0.4 adds -0.2.
        if (x != 0.0)
            addOffsets(map, overrides, p, x > 0.0 ? kPadDirRight : kPadDirLeft, std::fabs(x),
                       offsets);
        if (y != 0.0)
            addOffsets(map, overrides, p, y > 0.0 ? kPadDirUp : kPadDirDown, std::fabs(y),
                       offsets);
    }
    // Each parameter is snapped once, after all its offsets are summed. Offsets for ids the engine
    // does not know are skipped.
    for (const auto& [id, offset] : offsets) {
        const int i = engine.indexOf(id);
        if (i >= 0)
            out[id] = snap(engine.params[i], out[id] + offset);
    }
    return out;
}

void applyPads(SynthEngine& engine, const std::map<std::string, double>& params,
               const PadMap& map, const PadOverrides& overrides, const PadPositions& pads)
{
    // Every engine parameter is set, not only the offset ones, so pads returning to the centre put
    // back the stored values.
    for (const auto& [id, value] : padState(engine, params, map, overrides, pads))
        engine.set(id, value);
}

// ------ JSON forms

json::Value directionToJson(const PadDirection& cell, int direction)
{
    json::Value v = jsonread::objectValue();
    // A mirrored left or down cell is written only as {"mirror": true} and its list is not saved.
    // A mirror flag on right or up is not written at all.
    if (cell.mirror && (direction == kPadDirLeft || direction == kPadDirDown)) {
        jsonread::add(v, "mirror", json::boolValue(true));
        return v;
    }
    json::Value list = jsonread::arrayValue();
    for (const PadAssign& a : cell.assign) {
        json::Value item = jsonread::objectValue();
        jsonread::add(item, "param", json::stringValue(a.param));
        jsonread::add(item, "amount", json::numberValue(a.amount));
        list.arr.push_back(std::move(item));
    }
    jsonread::add(v, "assign", std::move(list));
    return v;
}

bool directionFromJson(const json::Value& v, int direction, PadDirection& cell)
{
    // A non-object is rejected and leaves the cell untouched. Otherwise the cell is replaced
    // whole.
    if (v.kind != json::Kind::Object)
        return false;
    PadDirection fresh;
    const json::Value* mirror = v.get("mirror");
    fresh.mirror = mirror && mirror->kind == json::Kind::Bool && mirror->b &&
                   (direction == kPadDirLeft || direction == kPadDirDown);
    const json::Value* list = v.get("assign");
    if (list && list->kind == json::Kind::Array) {
        for (const json::Value& item : list->arr) {
            const json::Value* param = item.get("param");
            // Items without a string "param" are skipped. A missing or non-number amount reads 0,
            // and every amount is clamped to -1..1.
            if (!jsonread::isString(param))
                continue;
            fresh.assign.push_back(
                {param->str, jsonread::clampTo(jsonread::numberOr(item.get("amount"), 0.0), -1.0, 1.0)});
        }
    }
    cell = std::move(fresh);
    return true;
}

json::Value padsToJson(const PadPositions& pads)
{
    json::Value v = jsonread::objectValue();
    for (int p = 0; p < 4; ++p) {
        json::Value pair = jsonread::arrayValue();
        pair.arr.push_back(json::numberValue(pads[p].x));
        pair.arr.push_back(json::numberValue(pads[p].y));
        jsonread::add(v, kPadIds[p], std::move(pair));
    }
    return v;
}

void padsFromJson(const json::Value& v, PadPositions& pads)
{
    // Every pad starts centred. A pad whose member is missing or is not a two-element array stays
    // at 0,0.
    pads = PadPositions{};
    for (int p = 0; p < 4; ++p) {
        const json::Value* pair = v.get(kPadIds[p]);
        if (!pair || pair->kind != json::Kind::Array || pair->arr.size() != 2)
            continue;
        pads[p].x = jsonread::clampTo(jsonread::numberOr(&pair->arr[0], 0.0), -1.0, 1.0);
        pads[p].y = jsonread::clampTo(jsonread::numberOr(&pair->arr[1], 0.0), -1.0, 1.0);
    }
}

// Only pads with at least one override appear, so no overrides at all gives an empty object.
json::Value overridesToJson(const PadOverrides& overrides)
{
    json::Value v = jsonread::objectValue();
    for (int p = 0; p < 4; ++p) {
        json::Value pad = jsonread::objectValue();
        for (int d = 0; d < 4; ++d) {
            const auto it = overrides.find({p, d});
            if (it != overrides.end())
                jsonread::add(pad, kPadDirIds[d], directionToJson(it->second, d));
        }
        if (!pad.obj.empty())
            jsonread::add(v, kPadIds[p], std::move(pad));
    }
    return v;
}

void overridesFromJson(const json::Value& v, PadOverrides& overrides)
{
    // Only directions that directionFromJson accepts become overrides; everything else falls back
    // to the map's cells.
    overrides.clear();
    for (int p = 0; p < 4; ++p) {
        const json::Value* pad = v.get(kPadIds[p]);
        if (!pad || pad->kind != json::Kind::Object)
            continue;
        for (int d = 0; d < 4; ++d) {
            const json::Value* member = pad->get(kPadDirIds[d]);
            PadDirection cell;
            if (member && directionFromJson(*member, d, cell))
                overrides[{p, d}] = std::move(cell);
        }
    }
}

// ------ The pad map file

std::string toJson(const PadMap& map)
{
    // Every cell of every pad is written, with two-space indentation and a final newline.
    json::Value v = jsonread::objectValue();
    jsonread::add(v, "format", json::stringValue("tavrin8.padmap"));
    jsonread::add(v, "version", json::numberValue(1));
    jsonread::add(v, "engine", json::stringValue(map.engine));
    json::Value pads = jsonread::objectValue();
    for (int p = 0; p < 4; ++p) {
        json::Value pad = jsonread::objectValue();
        for (int d = 0; d < 4; ++d)
            jsonread::add(pad, kPadDirIds[d], directionToJson(map.cells[p][d], d));
        jsonread::add(pads, kPadIds[p], std::move(pad));
    }
    jsonread::add(v, "pads", std::move(pads));
    return json::stringify(v, 2) + "\n";
}

bool fromJson(const std::string& text, PadMap& map, std::string* error)
{
    // On failure the map is left untouched. The message is stored only when error is non-null.
    auto fail = [error](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    json::Value doc;
    std::string message;
    if (!jsonread::openDocument(text, "tavrin8.padmap", "not a Tavrin 8 pad map", doc, message))
        return fail(message);
    const json::Value* version = doc.get("version");
    // A missing version fails. A string reads as 0 and passes. A number above 1, or NaN, fails.
    if (!version || !(jsonread::numberOr(version, 0.0) <= 1.0))
        return fail("a pad map from a newer Tavrin");
    const json::Value* engine = doc.get("engine");
    if (!jsonread::isString(engine))
        return fail("engine: missing");

    PadMap fresh;
    fresh.engine = engine->str;
    const json::Value* pads = doc.get("pads");
    for (int p = 0; pads && p < 4; ++p) {
        const json::Value* pad = pads->get(kPadIds[p]);
        if (!pad || pad->kind != json::Kind::Object)
            continue;
        for (int d = 0; d < 4; ++d)
            if (const json::Value* member = pad->get(kPadDirIds[d]))
                directionFromJson(*member, d, fresh.cells[p][d]);
    }
    // The map is replaced only after every read has finished.
    map = std::move(fresh);
    return true;
}

} // namespace tv8::synths
