// Drum and percussion builders: new and developed drums, percussion, bar by bar, and the
// sixteen drum patterns of a variation.
#include "app/genmath/GenDrums.h"

#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::app::gen {

namespace {

// Velocities come from files too: NaN lands on the floor rather than in a pattern.
double clampVel(double x)
{
    // NaN falls to 0.2 because fmax and fmin return the other argument for NaN; results stay in
    // 0.2..1.
    return std::fmin(1.0, std::fmax(0.2, x));
}

GLane& lane(GDrumBar& bar, const char* key)
{
    return bar[static_cast<std::size_t>(dk(key))];
}

const GLane& lane(const GDrumBar& bar, const char* key)
{
    return bar[static_cast<std::size_t>(dk(key))];
}

// A step of the grid: a whole number 0..15. Others (a fill before the bar, a step of a
// bar whose length is not whole) are skipped.
bool isStep(double x)
{
    return x >= 0 && x < 16 && x == std::floor(x);
}

// A later put on the same step replaces the velocity; off-grid steps are ignored.
void put(GDrumBar& bar, const char* key, double x, double vel)
{
    if (!isStep(x))
        return;
    auto& l = lane(bar, key);
    l.on[static_cast<std::size_t>(x)] = true;
    l.vel[static_cast<std::size_t>(x)] = vel;
}

void clear(GDrumBar& bar, const char* key, double x)
{
    if (isStep(x))
        lane(bar, key).on[static_cast<std::size_t>(x)] = false;
}

bool isOn(const GDrumBar& bar, const char* key, double x)
{
    return isStep(x) && lane(bar, key).on[static_cast<std::size_t>(x)];
}

// Hat velocities are louder on steps that are multiples of 4.
bool onFour(double x)
{
    return model::jsRem(x, 4) == 0;
}

double hatVel(double table, double e)
{
    return clampVel(round3(table * drumBase(e)));
}

bool lastBar(const DrumCtx& ctx, int bar)
{
    // A one-bar idea has no last bar, so it never gets a fill or tom run.
    return ctx.nBars >= 2 && bar == ctx.nBars - 1;
}

const std::vector<double>& barList(const std::vector<std::vector<double>>& lists, int bar)
{
    // Bars past the list's end read an empty list.
    static const std::vector<double> none;
    return bar >= 0 && static_cast<std::size_t>(bar) < lists.size() ? lists[static_cast<std::size_t>(bar)] : none;
}

} // namespace

double drumBase(double e)
{
    // e = −1 gives 0.63, e = 1 gives 0.93.
    return 0.78 + 0.15 * e;
}

double drumVel(double k, double e)
{
    // k = 0.95 at e = 0 gives 0.741.
    return clampVel(round3(k * drumBase(e)));
}

double posStep(double q, double len)
{
    // Maps a position on the 16-step grid into a bar of len steps: q = 12 in a 12-step bar gives
    // 9.
    return std::floor(q * len / 16);
}

// Copies the idea's BD, SD, CH and OH, keeping each hat hit with chance 0.55 + 0.45·target; then
// with chance target returns the copy, otherwise layers the technique's changes on it. The rng
// draws happen in this order, so reordering changes every later result.
GDrumBar drumsDevBar(const DrumCtx& ctx, const GDrumBar& idea, const Analysis& /*a*/, int bar,
                     double len, const std::string& t, GenRng& rng)
{
    GDrumBar out;
    const double e = ctx.e;
    const double keptHat = 0.55 + 0.45 * ctx.target;
    for (const char* key : {"BD", "SD", "CH", "OH"}) {
        const GLane& src = lane(idea, key);
        // Second letter 'H' selects CH and OH.
        const bool hat = key[1] == 'H';
        for (std::size_t s = 0; s < 16; ++s) {
            if (!src.on[s])
                continue;
            if (hat && !(rng() < keptHat))
                continue;
            put(out, key, static_cast<double>(s), clampVel(round3(src.vel[s])));
        }
    }
    if (rng() < ctx.target)
        return out;
    if (t == "hats" || e > 0.35) {
        const double step = e > 0.35 ? 1 : 2;
        for (double x = 0; x < len; x += step)
            put(out, "CH", x, hatVel(onFour(x) ? 1.0 : 0.62, e));
    }
    // Very low energy removes each hat off the quarter steps with chance 0.6.
    if (e < -0.45)
        for (double x = 0; x < len && x < 16; ++x)
            if (model::jsRem(x, 4) != 0 && isOn(out, "CH", x) && rng() < 0.6)
                clear(out, "CH", x);
    if (t == "ghost") {
        const double chance = 0.45 + 0.3 * e;
        for (double q : {6.0, 10.0, 14.0})
            if (rng() < chance)
                put(out, "BD", posStep(q, len), drumVel(0.7, e));
    }
    if (t == "open")
        for (double q : {6.0, 14.0})
            if (rng() < 0.6) {
                const double x = posStep(q, len);
                put(out, "OH", x, drumVel(0.8, e));
                clear(out, "CH", x);
            }
    // A snare roll on the last four steps of the last bar, velocities 0.5, 0.62, 0.74, 0.86, not
    // scaled by energy.
    if (t == "fill" && lastBar(ctx, bar))
        for (double x = len - 4; x <= len - 1; ++x)
            put(out, "SD", x, clampVel(round3(0.5 + 0.12 * (x - len + 4))));
    return out;
}

GDrumBar drumsNewBar(const DrumCtx& ctx, const Analysis& a, int bar, double len,
                     const std::string& t, GenRng& rng)
{
    GDrumBar out;
    const double e = ctx.e;
    std::string tech = t;
    const auto& analysisKicks = barList(a.kicks, bar);
    // "bass" follows the analysis kicks and falls back to "backbeat" when the bar has none.
    if (tech == "bass" && analysisKicks.empty())
        tech = "backbeat";
    std::vector<double> kicks;
    if (tech == "four")
        kicks = {0, 4, 8, 12};
    else if (tech == "half")
        kicks = {0};
    else if (tech == "broken")
        kicks = {0, 6, 10};
    else if (tech == "bass")
        kicks = analysisKicks;
    else {
        // Backbeat and any other technique: kicks 0 and 8, plus 10 half the time; this is the only
        // rng draw of a new bar.
        kicks = {0, 8};
        if (rng() < 0.5)
            kicks.push_back(10);
    }
    const std::vector<double> snares = tech == "half" ? std::vector<double>{8} : std::vector<double>{4, 12};
    // Analysis kicks are bar steps already; the other kick positions are 16-grid positions scaled
    // by posStep.
    for (double k : kicks)
        put(out, "BD", tech == "bass" ? k : posStep(k, len), drumVel(1.0, e));
    for (double s : snares)
        put(out, "SD", posStep(s, len), drumVel(0.95, e));
    // Every step above energy 0.35, every 4 steps below −0.45, else every 2.
    const double hatStep = e > 0.35 ? 1 : e < -0.45 ? 4 : 2;
    for (double x = 0; x < len; x += hatStep)
        put(out, "CH", x, hatVel(onFour(x) ? 0.9 : 0.55, e));
    // Four-on-the-floor with positive energy opens the hats on 2, 6, 10, 14 and removes the closed
    // hat there.
    if (tech == "four" && e > 0)
        for (double q : {2.0, 6.0, 10.0, 14.0}) {
            const double x = posStep(q, len);
            put(out, "OH", x, drumVel(0.7, e));
            clear(out, "CH", x);
        }
    // A three-step snare roll at 0.55, 0.65, 0.75 ends the last bar unless energy is −0.2 or
    // lower.
    if (lastBar(ctx, bar) && e > -0.2)
        for (double x = len - 3; x <= len - 1; ++x)
            put(out, "SD", x, clampVel(round3(0.55 + 0.1 * (x - len + 3))));
    return out;
}

GDrumBar percBar(const DrumCtx& ctx, const GDrumBar& idea, const Analysis& a, int bar, double len,
                 const std::string& t, GenRng& rng)
{
    GDrumBar out;
    const double e = ctx.e;
    // Each idea percussion hit is kept with chance 0.5 + 0.5·target.
    if (ctx.ideaHasPerc) {
        const double kept = 0.5 + 0.5 * ctx.target;
        for (const auto& key : G_PERC) {
            const GLane& src = lane(idea, key.c_str());
            for (std::size_t s = 0; s < 16; ++s)
                if (src.on[s] && rng() < kept)
                    put(out, key.c_str(), static_cast<double>(s), clampVel(round3(src.vel[s])));
        }
    }
    // Claps follow the analysis snare steps, or scaled 4 and 12 when the bar has none, so snares
    // is never empty below.
    std::vector<double> snares = barList(a.snares, bar);
    if (snares.empty())
        snares = {posStep(4, len), posStep(12, len)};
    // With idea percussion, chance target stops after the copy.
    if (ctx.ideaHasPerc && rng() < ctx.target)
        return out;
    // Claps are added by the "clap" technique, or by any technique when energy is above 0.2 and
    // the idea has no percussion.
    const bool quiet = e <= 0.2 || ctx.ideaHasPerc;
    if (t == "clap" || !quiet)
        for (double s : snares)
            put(out, "HC", s, drumVel(0.85, e));
    if (t == "rim" || e > 0.5) {
        const double chance = 0.3 + 0.3 * std::fmax(0, e);
        for (double q : {3.0, 7.0, 11.0, 14.0})
            if (rng() < chance)
                put(out, "RS", posStep(q, len), 0.45);
    }
    if (t == "ride" && e > -0.3) {
        const double step = e > 0.3 ? 2 : 4;
        for (double x = 0; x < len; x += step)
            put(out, "RD", x, drumVel(0.6, e));
    }
    // "crash" hits the cymbal on even bars and adds a clap on the last snare step; otherwise only
    // bar 0 gets a cymbal, above energy 0.2.
    if (t == "crash") {
        if (bar % 2 == 0)
            put(out, "CY", 0, drumVel(1.0, e));
        put(out, "HC", snares.back(), drumVel(0.8, e));
    } else if (bar == 0 && e > 0.2) {
        put(out, "CY", 0, drumVel(1.0, e));
    }
    // A descending run HT, HT, MT, MT, LT, LT on the last six steps of the last bar, velocities
    // 0.6 up to 0.9; bars under six steps get none.
    if ((t == "toms" || e > 0.4) && lastBar(ctx, bar)) {
        const double x0 = len - 6;
        if (x0 >= 0) {
            put(out, "HT", x0, 0.6);
            put(out, "HT", x0 + 1, 0.66);
            put(out, "MT", x0 + 2, 0.72);
            put(out, "MT", x0 + 3, 0.78);
            put(out, "LT", x0 + 4, 0.84);
            put(out, "LT", x0 + 5, 0.9);
        }
    }
    return out;
}

// Drums, then percussion, each only when ticked; one rng draw per ticked category picks the
// technique as (pos + i + 3 + floor(2r)) mod the list size, so with 5 entries, drums, i = 1 and r
// = 0.7 give index 0. Then every bar is built, and the technique's word is appended to words.
DrumGrids buildDrums(const Proj& proj, const Analysis& a, const std::map<std::string, bool>& ticked,
                     double e, double target, int i, GenRng& rng, std::vector<std::string>& words)
{
    DrumGrids g;
    // cats.at throws if the idea has no "perc" category.
    DrumCtx ctx{e, target, proj.nBars, proj.cats.at("perc").has};
    for (int pos = 0; pos < 2; ++pos) {
        const std::string cat = pos == 0 ? "drums" : "perc";
        const GCat& gc = proj.cats.at(cat);
        const auto tick = ticked.find(cat);
        if (tick == ticked.end() || !tick->second)
            continue;
        const auto& list = pos == 1 ? PC_NEW : gc.has ? DR_DEV : DR_NEW;
        const double r = rng();
        const auto pick = static_cast<std::size_t>(
            std::fmod(pos + i + 3 + std::floor(2 * r), static_cast<double>(list.size())));
        const std::string& t = list[pick];
        auto& grids = pos == 0 ? g.drums : g.perc;
        for (int b = 0; b < proj.nBars; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            const double len = proj.len[bi];
            if (pos == 1)
                grids.push_back(percBar(ctx, proj.drums[bi], a, b, len, t, rng));
            else if (gc.has)
                grids.push_back(drumsDevBar(ctx, proj.drums[bi], a, b, len, t, rng));
            else
                grids.push_back(drumsNewBar(ctx, a, b, len, t, rng));
        }
        (pos == 0 ? g.drumsBuilt : g.percBuilt) = true;
        words.push_back(gLabel(cat) + ": " + gWord(cat, t));
    }
    return g;
}

// Builds 16 sequences, keeping slot0's start and length where slot0 has one and setting direction
// 3. Each lane comes from the built grid or the idea for bars below nBars; later sequences get
// default lanes.
model::PatternRow drumPatterns(const Proj& proj, const DrumGrids& grids, const model::PatternRow& slot0)
{
    model::PatternRow out;
    for (int b = 0; b < 16; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        auto p = model::makeDefaultSequence(b);
        if (bi < slot0.size() && slot0[bi]) {
            p->start = slot0[bi]->start;
            p->length = slot0[bi]->length;
        }
        p->direction = 3;
        auto fill = [&](const auto& keys, bool built, const std::vector<GDrumBar>& made) {
            for (const auto& key : keys) {
                const int k = model::drumKeyIndex(key);
                GLane src;
                if (b < proj.nBars)
                    src = built ? made[bi][static_cast<std::size_t>(k)] : proj.drums[bi][static_cast<std::size_t>(k)];
                auto& l = model::ensureDrumLane(p->drums, k);
                l.pattern = src.on;
                l.velocity = src.vel;
            }
        };
        fill(G_DRUMS, grids.drumsBuilt, grids.drums);
        fill(G_PERC, grids.percBuilt, grids.perc);
        out.push_back(p);
    }
    return out;
}

} // namespace tv8::app::gen
