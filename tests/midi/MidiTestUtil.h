#pragma once
// Byte building and one-line descriptions of midi::File records for the MIDI file tests.
#include "midi/MidiFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace tv8test {

// "4D 54 ..." (spaces and line breaks ignored) to bytes.
inline std::string unhex(const std::string& text)
{
    std::string out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

inline std::string hex(const std::string& bytes)
{
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
        out += buf;
    }
    return out;
}

inline std::string be(std::uint32_t v, int bytes)
{
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
    return out;
}

inline std::string mthd(int format, int tracks, int division)
{
    return "MThd" + be(6, 4) + be(static_cast<std::uint32_t>(format), 2)
        + be(static_cast<std::uint32_t>(tracks), 2) + be(static_cast<std::uint32_t>(division), 2);
}

// A chunk whose length is the body's.
inline std::string chunkOf(const std::string& id, const std::string& body)
{
    return id + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

inline std::string mtrk(const std::string& bodyHex)
{
    return chunkOf("MTrk", unhex(bodyHex));
}

// A format 1 file, division 480, of the given track bodies.
inline std::string smf(std::initializer_list<const char*> bodies, int format = 1, int division = 480)
{
    std::string out = mthd(format, static_cast<int>(bodies.size()), division);
    for (const char* b : bodies)
        out += mtrk(b);
    return out;
}

// RIFF "RMID" around a file, as the RIFF MIDI format wraps it in a "data" chunk.
inline std::string rmid(const std::string& smfBytes)
{
    auto le = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string data = "data" + le(static_cast<std::uint32_t>(smfBytes.size())) + smfBytes;
    if (smfBytes.size() % 2)
        data += '\0';
    return "RIFF" + le(static_cast<std::uint32_t>(4 + data.size())) + "RMID" + data;
}

// Everything a File holds, on one line, so a table row can state the whole expected result.
inline std::string describe(const tv8::midi::File& f)
{
    std::ostringstream o;
    o << "f" << f.format << " d" << f.division << " " << f.timeSigNum << "/" << f.timeSigDen;
    for (const auto& t : f.tempos)
        o << " T" << t.tick << "@" << t.bpm;
    for (const auto& tr : f.tracks) {
        o << " |" << tr.name << "|";
        for (const auto& n : tr.notes)
            o << " n" << n.start << "+" << n.length << ":" << n.channel << "/" << n.pitch << "/"
              << n.velocity;
        for (const auto& c : tr.ccs)
            o << " c" << c.tick << ":" << c.channel << "/" << c.controller << "=" << c.value;
        for (const auto& b : tr.bends)
            o << " b" << b.tick << ":" << b.channel << "=" << b.value;
    }
    return o.str();
}

inline std::string readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace tv8test
