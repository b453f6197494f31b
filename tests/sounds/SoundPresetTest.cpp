// Sounds against the three real engines: capture, applyParams, applyMacro, and
// the macro helpers.

#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tv8::synths;

namespace {

// A continuous row whose default is not 0.2, to move it somewhere visible.
const ParamDesc* movableRow(const SynthEngine& engine)
{
    // Trim is skipped because the tests set it themselves. A default of exactly 0.2 is rejected
    // because the tests write 0.2, and that write must visibly differ from the default.
    for (const ParamDesc& row : engine.params)
        if (row.kind == ParamKind::Continuous && row.id != "trim" && row.defaultValue != 0.2)
            return &row;
    // A null result makes the caller's ASSERT_NE fail for an engine that has no such row.
    return nullptr;
}

} // namespace

TEST(SoundPreset, CaptureHoldsEveryParameterOfEachEngineWithTrim)
{
    for (const std::string& id : engineIds()) {
        SCOPED_TRACE(id);
        auto engine = makeEngine(id);
        ASSERT_TRUE(engine);
        // Trim is moved off its default so the check below proves that capture reads the engine's
        // current values, not its defaults.
        engine->set("trim", 0.75);
        const SoundPreset s = capture(*engine, "Grab");
        EXPECT_EQ(s.name, "Grab");
        EXPECT_EQ(s.engine, id);
        EXPECT_TRUE(s.tags.empty());
        EXPECT_TRUE(s.macros.empty());
        // A fresh capture expects no tags, macros or pad overrides and the pads at their centre.
        EXPECT_TRUE(atCentre(s.pads));
        EXPECT_TRUE(s.padOverrides.empty());
        // The equal sizes, together with at(), which throws on a missing id, show one entry per
        // engine row and no extras.
        ASSERT_EQ(s.params.size(), engine->params.size());
        for (const ParamDesc& row : engine->params)
            EXPECT_EQ(s.params.at(row.id), engine->get(row.id)) << row.id;
        EXPECT_EQ(s.params.at("trim"), 0.75);
    }
}

TEST(SoundPreset, ApplyingASoundResetsFirstSoMissingIdsPlayTheirDefaults)
{
    for (const std::string& id : engineIds()) {
        SCOPED_TRACE(id);
        auto engine = makeEngine(id);
        const ParamDesc* row = movableRow(*engine);
        ASSERT_NE(row, nullptr);
        // Leftovers of an earlier sound that the new one does not mention.
        engine->set(row->id, 0.2);
        engine->set("trim", 0.9);

        SoundPreset s;
        s.engine = id;
        // The sound names neither row->id nor a real id other than trim. The "_x" suffix checks
        // that ids must match whole, not by prefix.
        s.params = {{"trim", 0.3}, {"no_such_id", 0.5}, {row->id + "_x", 0.1}};
        applyParams(*engine, s);
        // The row was 0.2 and the sound does not mention it, so getting the exact default back
        // proves applyParams resets the engine before writing.
        EXPECT_EQ(engine->get(row->id), row->defaultValue);
        EXPECT_EQ(engine->get("trim"), 0.3);

        // Round trip through capture gives the same values on a fresh engine.
        engine->set(row->id, 0.2);
        // The captured values are a mix of defaults, trim at 0.3 and the row at 0.2.
        const SoundPreset grabbed = capture(*engine, "x");
        auto fresh = makeEngine(id);
        applyParams(*fresh, grabbed);
        // snapshot compares every parameter, so the fresh engine must end in exactly the captured
        // state.
        EXPECT_EQ(snapshot(*fresh), grabbed.params);
    }
}

TEST(SoundPreset, MacroMovesTargetsAlongTheirLinesWithTheControlClamped)
{
    auto engine = makeEngine("vudid");
    // The "unknown" target names no parameter and must be ignored without harming the trim target.
    const Macro m{"Bright", 0.5, {{"trim", 0.2, 0.6}, {"unknown", 0.0, 1.0}}};
    const struct {
        double x;
        double trim;
    } cases[] = {{0.0, 0.2}, {0.5, 0.4}, {1.0, 0.6}, {1.7, 0.6}, {-3.0, 0.2}};
    for (const auto& c : cases) {
        applyMacro(*engine, m, c.x);
        // DOUBLE_EQ allows rounding in the interpolation, where a plain EXPECT_EQ would not.
        EXPECT_DOUBLE_EQ(engine->get("trim"), c.trim) << c.x;
    }
    engine->set("trim", 0.33);
    // A NaN control writes nothing: trim keeps 0.33 instead of jumping to either end of the line.
    applyMacro(*engine, m, std::nan(""));
    EXPECT_EQ(engine->get("trim"), 0.33);
}

TEST(SoundPreset, MacroHelpers)
{
    // Names must match exactly: "bright" differs in case only and still gives -1.
    EXPECT_EQ(macroNameIndex("Bright"), 0);
    EXPECT_EQ(macroNameIndex("Width"), 6);
    EXPECT_EQ(macroNameIndex("bright"), -1);
    EXPECT_EQ(macroNameIndex(""), -1);

    // Only ids whose value changes between the two states become targets. "a" is equal in both,
    // and "c" appears only in the second state, so just "b" (0.5 to 0.9) is left. The control
    // value 1.4 is clamped to 1.0.
    const Macro m = macroFromStates("Move", {{"a", 0.2}, {"b", 0.5}},
                                    {{"a", 0.2}, {"b", 0.9}, {"c", 1.0}}, 1.4);
    EXPECT_EQ(m.name, "Move");
    EXPECT_EQ(m.value, 1.0);
    ASSERT_EQ(m.targets.size(), 1u);
    EXPECT_EQ(m.targets[0], (MacroTarget{"b", 0.5, 0.9}));
    // A change of 1e-10 counts as no change, so the comparison has a tolerance.
    EXPECT_TRUE(macroFromStates("Move", {{"a", 0.5}}, {{"a", 0.5 + 1e-10}}, 0).targets.empty());

    SoundPreset s;
    s.macros = {{"Bright", 0.5, {{"a", 0, 1}, {"b", 0, 1}}}, {"Punch", 0.5, {{"a", 1, 0}}}};
    // sharedTargets lists ids that more than one macro drives: "a" is in both Bright and Punch,
    // while "b" is only in Bright.
    EXPECT_EQ(sharedTargets(s), std::vector<std::string>{"a"});
    s.macros = {{"Bright", 0.5, {{"z", 0, 1}, {"z", 1, 0}, {"y", 0, 1}}}};
    // An id listed twice within one macro also counts as shared, and it is reported once.
    EXPECT_EQ(sharedTargets(s), std::vector<std::string>{"z"});
    // macro() returns a pointer into the macros vector, and null for a name that is absent.
    EXPECT_EQ(s.macro("Bright"), &s.macros[0]);
    EXPECT_EQ(s.macro("Punch"), nullptr);
}
