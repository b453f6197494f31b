// The VOICE & DELAY and CHIP MODE value texts against Python's round and '%g' and node's
// toFixed (tests/data/app/gen_sound_texts.py), and the examples the panels show.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "app/slots/SoundPanelText.h"
#include "model/ScriptNumber.h"

using namespace tv8::app;

namespace {

// Joins the seven value texts for x with "|" in a fixed order. The vector file's sample lines and
// its hash use this same order.
std::string texts(double x)
{
    return pctText(x) + "|" + delayMsText(x) + "|" + decayText(x) + "|" + hzText(x) + "|" + bitText(x) + "|"
           + sampleRateText(x) + "|" + eraText(x);
}

} // namespace

TEST(SoundPanelText, TextsMatchTheReferenceScripts)
{
    // The header's four words are read as label, value count, label and hash. The first and third
    // go into word and are dropped.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/sound_text_vectors.txt");
    std::string head;
    std::getline(in, head);
    std::istringstream hs(head);
    std::string word, fnvWord;
    std::size_t count = 0;
    hs >> word >> count >> word >> fnvWord;

    // The generator's values, in its order.
    std::vector<double> values;
    // 2001 evenly spaced values from 0 to 1 in steps of 1/2000, then the extras, in the
    // generator's order. The header count must match, or the hash would cover different inputs.
    for (int k = 0; k <= 2000; ++k)
        values.push_back(k / 2000.0);
    for (double v : {0.404869556, 0.33, 0.3, 0.6, 0.4, 0.667, 0.55, 0.2, 0.8, 0.19999999999999998, 0.8000000000000002,
                     1e-9, 0.9999999})
        values.push_back(v);
    ASSERT_EQ(values.size(), count);
    // 32-bit FNV-1a over every value's texts, each ended by a newline: xor with the byte, then
    // multiply. Casting to unsigned char keeps bytes above 127 from sign-extending.
    std::uint32_t h = 0x811c9dc5u;
    for (double v : values)
        for (char ch : texts(v) + "\n")
            h = (h ^ static_cast<unsigned char>(ch)) * 0x01000193u;
    std::ostringstream hex;
    hex << std::hex << h;

    // The sample lines say which text differs.
    std::string line;
    int samples = 0;
    // Each later line is a value and its joined texts, split at the first space. A mismatch here
    // names the text that differs, which the hash alone cannot.
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const double v = tv8::model::parseFloatJs(line.substr(0, space));
        EXPECT_EQ(texts(v), line.substr(space + 1)) << line;
        ++samples;
    }
    // More than 50 sample lines must have been checked, so a file with only a header cannot pass.
    EXPECT_GT(samples, 50);
    EXPECT_EQ(hex.str(), fnvWord);
}

TEST(SoundPanelText, ThePanelsExamples)
{
    // The ends show each range: 2 to 2000 ms, 0.3 to 20.0 s, 8 to 60 Hz, 16 down to 4 bit, and
    // 48.0 k down to 4.0 k. 12.5% gives 12 but 37.5% gives 38, since halves go to the even
    // neighbour. Era reads RAW below 0.2 and MODERN above 0.8.
    const std::pair<std::string, const char*> cases[] = {
        {delayMsText(0.404869556), "250 ms"}, {delayMsText(1), "2000 ms"},   {delayMsText(0), "2 ms"},
        {decayText(0), "0.3 s"},              {decayText(0.4), "1.6 s"},     {decayText(1), "20.0 s"},
        {hzText(0.6), "26.7995 Hz"},          {hzText(1), "60 Hz"},          {hzText(0), "8 Hz"},
        {bitText(0.33), "12 bit"},            {bitText(0.3), "12.4 bit"},    {bitText(0), "16 bit"},
        {bitText(1), "4 bit"},                {bitText(0.667), "8 bit"},     {sampleRateText(0.3), "22.8 k"},
        {sampleRateText(0.55), "12.2 k"},     {sampleRateText(1), "4.0 k"},  {sampleRateText(0), "48.0 k"},
        {pctText(0.125), "12%"},              {pctText(0.375), "38%"},       {pctText(1), "100%"},
        {eraText(0.19), "RAW"},               {eraText(0.2), "20%"},         {eraText(0.8), "80%"},
        {eraText(0.81), "MODERN"},            {delayTimeText(0.7, true), "1/8."},
        {delayTimeText(0.4, true), "1/16."},  {delayTimeText(0.404869556, false), "250 ms"},
        // lround takes halves away from zero; outside 0..10 the name is the clamped one.
        {delayTimeText(0.05, true), "1/16T"}, {delayTimeText(-3, true), "1/32"},
        {delayTimeText(7, true), "1/2"},
        // Not finite reads as 0.
        {pctText(std::numeric_limits<double>::quiet_NaN()), "0%"},
        {delayMsText(std::numeric_limits<double>::infinity()), "2 ms"},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}
