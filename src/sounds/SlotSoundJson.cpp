// The JSON forms of a slot's sound and of its voice, CHIP MODE and reverb settings.
#include "sounds/SlotSound.h"

#include <algorithm>
#include <cmath>

#include "sounds/JsonRead.h"

namespace tv8::synths {

namespace {

using json::Kind;
using synths::jsonread::add;
using synths::jsonread::objectValue;

// Only a JSON boolean is taken; a number 1 or the string "true" leaves the member as it was.
void readBool(const json::Value& object, const char* key, bool& member)
{
    if (const json::Value* v = object.get(key); v && v->kind == Kind::Bool)
        member = v->b;
}

void readUnit(const json::Value& object, const char* key, double& member)
{
    // Non-numbers, NaN and infinities are ignored; in-range values are clamped, so 1.7 is stored
    // as 1.0 and -0.2 as 0.0.
    if (const json::Value* v = object.get(key); v && v->kind == Kind::Number && std::isfinite(v->num))
        member = std::clamp(v->num, 0.0, 1.0);
}

// Clamped while still a double, so that a huge number never reaches the integer
// conversion; halves round away from zero.
void readIndex(const json::Value& object, const char* key, int last, int& member)
{
    // With last 10, 2.5 becomes 3, 12 becomes 10 and -3 becomes 0.
    if (const json::Value* v = object.get(key); v && v->kind == Kind::Number && std::isfinite(v->num))
        member = static_cast<int>(std::lround(std::clamp(v->num, 0.0, static_cast<double>(last))));
}

void addBool(json::Value& o, const char* key, bool b)
{
    add(o, key, json::boolValue(b));
}

void addNumber(json::Value& o, const char* key, double x)
{
    add(o, key, json::numberValue(x));
}

} // namespace

json::Value soundToJson(const synths::SoundPreset& sound)
{
    // The sound goes through its own file text so that sessions and projects embed exactly what a
    // sound file holds; if that text somehow fails to parse, an empty object is written instead.
    json::Value v;
    if (!json::parse(synths::toJson(sound), v, nullptr))
        return objectValue();
    return v;
}

bool soundFromJson(const json::Value& value, synths::SoundPreset& sound)
{
    // Re-stringifying and handing the text to the file reader applies the same checks as a file on
    // disk: format tag, version, name and a known engine.
    if (value.kind != Kind::Object)
        return false;
    return synths::fromJson(json::stringify(value, 0), sound, nullptr);
}

// ------ Voice

json::Value voiceToJson(const synths::SlotVoice& v)
{
    json::Value o = objectValue();
    addBool(o, "poly", v.poly);
    addBool(o, "unison", v.unison);
    addBool(o, "delay", v.delay);
    addNumber(o, "time", v.time);
    addNumber(o, "feedback", v.feedback);
    addNumber(o, "stereo", v.stereo);
    addNumber(o, "mix", v.mix);
    addBool(o, "sync", v.sync);
    addNumber(o, "div", v.div);
    return o;
}

synths::SlotVoice voiceFromJson(const json::Value* value, const synths::SlotVoice& base)
{
    // Starting from the base, a member missing or of the wrong type keeps the caller's value; the
    // CHIP MODE and reverb readers start from the defaults instead.
    synths::SlotVoice v = base;
    if (!value || value->kind != Kind::Object)
        return v;
    readBool(*value, "poly", v.poly);
    readBool(*value, "unison", v.unison);
    readBool(*value, "delay", v.delay);
    readUnit(*value, "time", v.time);
    readUnit(*value, "feedback", v.feedback);
    readUnit(*value, "stereo", v.stereo);
    readUnit(*value, "mix", v.mix);
    readBool(*value, "sync", v.sync);
    // div is an index 0..10, read like the other indexes.
    readIndex(*value, "div", 10, v.div);
    return v;
}

// ------ CHIP MODE

json::Value chipToJson(const synths::SlotChip& c)
{
    json::Value o = objectValue();
    addBool(o, "on", c.on);
    addNumber(o, "wave", c.wave);
    addNumber(o, "arp", c.arp);
    addNumber(o, "speed", c.speed);
    addNumber(o, "vibrato", c.vibrato);
    addNumber(o, "bits", c.bits);
    addNumber(o, "rate", c.rate);
    addNumber(o, "steps", c.steps);
    addNumber(o, "width", c.width);
    addNumber(o, "era", c.era);
    return o;
}

synths::SlotChip chipFromJson(const json::Value* value)
{
    // A default-constructed value, so an absent or non-object value gives the defaults whole.
    synths::SlotChip c;
    if (!value || value->kind != Kind::Object)
        return c;
    readBool(*value, "on", c.on);
    // wave is an index 0..4 and arp 0..3; fractional values round to the nearest step.
    readIndex(*value, "wave", 4, c.wave);
    readIndex(*value, "arp", 3, c.arp);
    readUnit(*value, "speed", c.speed);
    readUnit(*value, "vibrato", c.vibrato);
    readUnit(*value, "bits", c.bits);
    readUnit(*value, "rate", c.rate);
    readUnit(*value, "steps", c.steps);
    readUnit(*value, "width", c.width);
    readUnit(*value, "era", c.era);
    return c;
}

// ------ Reverb

json::Value reverbToJson(const synths::SlotReverb& r)
{
    json::Value o = objectValue();
    addBool(o, "on", r.on);
    addNumber(o, "size", r.size);
    addNumber(o, "decay", r.decay);
    addNumber(o, "mix", r.mix);
    return o;
}

synths::SlotReverb reverbFromJson(const json::Value* value)
{
    // Like CHIP MODE, anything missing keeps the default setting.
    synths::SlotReverb r;
    if (!value || value->kind != Kind::Object)
        return r;
    readBool(*value, "on", r.on);
    readUnit(*value, "size", r.size);
    readUnit(*value, "decay", r.decay);
    readUnit(*value, "mix", r.mix);
    return r;
}

} // namespace tv8::synths
