// Pattern field editing and the KEY: stepping within the bounds, the fields that are not
// stepped, the KEY's rounding and refusal of unknown scales, and the pitch classes the
// piano roll reads.
#include <gtest/gtest.h>

#include <cmath>

#include "app/RecordTestUtil.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"

using tv8test::RecRig;

// Each case sets a field on pattern 2, bumps it by delta and checks the clamped result. It also
// checks which render hooks the bump fired.
TEST(EditFields, BumpStepsWithinTheBounds)
{
    struct Case {
        const char* name;
        const char* field;
        double from, delta, to;
        bool stepMods;
    };
    // Traces: noteOffset -10 - 5 is -15, held at -12. gateLength 6 + 0.5 stays 6.5 with no
    // rounding. next 3 + 1 is 4. A NaN delta leaves NaN in the field instead of being refused.
    const Case cases[] = {
        {"length +1 at 16 stays 16", "length", 16, 1, 16, true},
        {"start -1 at 1 stays 1", "start", 1, -1, 1, true},
        {"noteOffset -5 at -10 gives -12", "noteOffset", -10, -5, -12, false},
        {"loop -1 at 0 stays 0", "loop", 0, -1, 0, false},
        {"gateLength +0.5 at 6 gives 6.5, unrounded", "gateLength", 6, 0.5, 6.5, false},
        {"octaveSpan +1 at 4 stays 4", "octaveSpan", 4, 1, 4, false},
        {"next +1 at 3 gives 4", "next", 3, 1, 4, false},
        {"a delta that is not a number stays so", "loop", 2, NAN, NAN, false},
    };
    for (const Case& c : cases) {
        RecRig rig;
        auto& hub = rig.make();
        hub.editingSeq = 2;
        auto& p = rig.pattern(2);
        // setFieldValue is static and writes the field by name, with no hooks and no bounds.
        tv8::app::Edit::setFieldValue(p, c.field, c.from);
        // The log is cleared after the setup write, so saw() reports only what bumpField fired.
        rig.hooks.log.clear();
        // bumpField acts on the edited pattern, which is pattern 2 here through editingSeq.
        hub.edit().bumpField(c.field, c.delta);
        const double got = tv8::app::Edit::getFieldValue(p, c.field);
        if (std::isnan(c.to))
            EXPECT_TRUE(std::isnan(got)) << c.name;
        else
            EXPECT_EQ(got, c.to) << c.name;
        // Every accepted bump renders the sequence parameters and the steps.
        EXPECT_TRUE(rig.hooks.saw("renderSeqParams") && rig.hooks.saw("renderSteps")) << c.name;
        // Only length and start also render the step modifiers.
        EXPECT_EQ(rig.hooks.saw("renderStepMods"), c.stepMods) << c.name;
        // Only next renders the bank.
        EXPECT_EQ(rig.hooks.saw("renderBank"), std::string(c.field) == "next") << c.name;
        // Pattern 1 is not the edited one.
        EXPECT_EQ(tv8::app::Edit::getFieldValue(rig.pattern(1), "gateLength"), 6) << c.name;
    }
}

// direction and scale are known fields, and tempo and "" are unknown. None of them is stepped, and
// a refused bump fires no hook at all.
TEST(EditFields, DirectionScaleAndUnknownNamesAreNotStepped)
{
    RecRig rig;
    auto& hub = rig.make();
    auto& p = rig.pattern(1);
    p.part.scale = 2;
    // editingSeq is left at its default here, so the bumps would reach pattern 1 if any were
    // taken.
    for (const char* name : {"direction", "scale", "tempo", ""}) {
        rig.hooks.log.clear();
        hub.edit().bumpField(name, 1);
        EXPECT_TRUE(rig.hooks.log.empty()) << name;
    }
    // 3 is the direction a fresh pattern holds.
    EXPECT_EQ(p.direction, 3);
    EXPECT_EQ(p.part.scale, 2);
    EXPECT_EQ(tv8::app::Edit::getFieldValue(p, "direction"), 3);
    // An unknown name reads back as NaN, not as 0.
    EXPECT_TRUE(std::isnan(tv8::app::Edit::getFieldValue(p, "tempo")));
    // setFieldValue does not write direction either, so 3 remains.
    tv8::app::Edit::setFieldValue(p, "direction", 1); // not set by name
    EXPECT_EQ(p.direction, 3);

    // setScale is the route by which the scale changes. Here it lands on pattern 1, where
    // bumpField left it at 2.
    hub.edit().setScale(5);
    EXPECT_EQ(p.part.scale, 5);
}

// The cases run in order on one hub, so a refused part of a call keeps what the call before it
// left.
TEST(EditFields, SetKeyRoundsTheRootAndTakesOnlyKnownScales)
{
    struct Case {
        double root, scale;
        double keyRoot, keyScale;
        bool on;
    };
    // Traces: root 13.5 rounds to 14 and wraps to 2, and -1 wraps to 11. Scales 9, 1.5, 3e10 and
    // NaN are refused as 0, which switches the KEY off. A NaN or infinite root keeps the 5 left by
    // the case before.
    const Case cases[] = {
        {13.5, 1, 2, 1, true},  {-1, 9, 11, 0, false},   {-0.5, 2, 0, 2, true},
        {11.5, 1.5, 0, 0, false}, {24, 3e10, 0, 0, false}, {5, NAN, 5, 0, false},
        {NAN, 1, 5, 1, true},   {INFINITY, 1, 5, 1, true},
    };
    // One rig serves all cases, so the root and scale carry from one call to the next.
    RecRig rig;
    auto& hub = rig.make();
    int saves = 0;
    // The session writer counts saves, so each setKey can be checked to write the session once.
    hub.files().setSessionWriter([&](tv8::json::Value) { ++saves; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root << ", " << c.scale);
        rig.hooks.log.clear();
        const int before = saves;
        hub.edit().setKey(c.root, c.scale);
        EXPECT_EQ(hub.edit().keyRoot(), c.keyRoot);
        EXPECT_EQ(hub.edit().keyScale(), c.keyScale);
        EXPECT_EQ(hub.edit().keyOn(), c.on);
        // keyPcsOf gives no pitch classes while the KEY is off.
        EXPECT_EQ(hub.edit().keyPcsOf(rig.pattern(1)).empty(), !c.on);
        EXPECT_TRUE(rig.hooks.saw("renderAll"));
        // Every call saves once, even a call whose scale was refused.
        EXPECT_EQ(saves, before + 1);
    }
}

// Pitch classes are given in the notes' stored terms, which is the sounding pitch minus
// noteOffset, so the roll can compare them directly with stored pitches.
TEST(EditFields, KeyPitchClassesAndSnappingAreInStoredNoteTerms)
{
    RecRig rig;
    auto& hub = rig.make();
    auto& p = rig.pattern(1);
    p.part.noteOffset = 2;
    // D major sounds 2, 4, 6, 7, 9, 11, 1. Each class minus the offset 2 gives 0, 2, 4, 5, 7, 9,
    // 11.
    hub.edit().setKey(2, 1);
    EXPECT_EQ(hub.edit().keyPcsOf(p), (std::vector<double>{0, 2, 4, 5, 7, 9, 11}));
    p.part.noteOffset = -13;
    // An offset of -13 moves every class up by 1 modulo 12, so 2 becomes 3 and the last class 1
    // becomes 2.
    EXPECT_EQ(hub.edit().keyPcsOf(p), (std::vector<double>{3, 5, 7, 8, 10, 0, 2}));

    // Major on C as it sounds: stored 59 sounds 61 (C#), snapped down to C = stored 58.
    p.part.noteOffset = 2;
    // The pattern's own scale is set before inKey is asked.
    p.part.scale = 1;
    EXPECT_EQ(hub.edit().inKey(p, 59), 58);
    EXPECT_EQ(hub.edit().inKey(p, 58), 58);
    // With the pattern's scale at 0, inKey leaves 59 as it is.
    p.part.scale = 0;
    EXPECT_EQ(hub.edit().inKey(p, 59), 59);
}

// Writes the selected step and moves the selection to the next step of the pattern's range. NaN
// writes nothing.
TEST(EditFields, SetSelectedStepValueWritesTheStepAndMovesOn)
{
    RecRig rig;
    auto& hub = rig.make();
    hub.editingSeq = 3;
    // selectedStep counts from 1, so 16 writes steps[15].
    hub.selectedStep = 16;
    // start 15 with length 4 covers steps 15, 16, 1 and 2. The step after 16 is therefore 1.
    rig.pattern(3).start = 15;
    rig.pattern(3).length = 4;
    hub.edit().setSelectedStepValue(40);
    EXPECT_EQ(rig.pattern(3).part.steps[15], 40);
    EXPECT_EQ(hub.selectedStep, 1);
    // NaN leaves step 1 as pattern 1 has it, and the selection stays on 1.
    hub.edit().setSelectedStepValue(NAN);
    EXPECT_EQ(rig.pattern(3).part.steps[0], rig.pattern(1).part.steps[0]);
    EXPECT_EQ(hub.selectedStep, 1);
}
