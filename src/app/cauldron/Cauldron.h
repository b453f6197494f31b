#pragma once
// MAGIC CAULDRON: the pot, its seed, the panel and the last brew, with the panel's commands.
// The dish is a pending TWIST IT result, so KEEP, UNDO and the fresh marks are TWIST IT's,
// which the cauldron is given with the sets; the shown pattern and the slots are the hub's. Nothing here is saved.
// Owned by the hub (Tavrin::cauldron()); every call runs with the hub's lock held.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app {

class Hub;
class Sets;
class Twist;

class Cauldron {
public:
    struct Ingredient {
        struct Step {
            std::optional<std::string> id; // none: skipped
            double amount = 0;
        };
        std::string name;
        std::string description;
        std::array<Step, 3> steps;
        std::array<bool, 4> keep{}; // KEEP pitch, contour, range, ends
    };

    Cauldron(Hub& hub, Sets& sets, Twist& twist);
    Cauldron(const Cauldron&) = delete;
    Cauldron& operator=(const Cauldron&) = delete;

    static const std::vector<Ingredient>& cauldronIngredients();
    // A step id's readable name ("the cut", a recipe's label, or the id itself).
    static std::string cauldronStepName(const std::string& id);

    // ------ What the panel shows
    // Ingredient indices in the order thrown in, at most five.
    const std::vector<int>& pot() const { return cauldron; }
    double seed() const { return cauldronSeed; }
    bool isOpen() const { return cauldronOpen; }
    // The report on the panel.
    const std::string& report() const { return cauldronMsg; }

    // ------ Cooking and the panel's commands
    // The mix applied once to notes; changes nothing but its outputs. lines gets one text
    // per ingredient (empty unless a step had nothing to do); skips gets the steps' refusals.
    std::vector<tv8::model::Note> cauldronCook(const std::vector<tv8::model::Note>& notes,
                                               const tv8::model::Pattern& pattern, std::string& desc,
                                               std::vector<std::string>* skips, std::vector<std::string>* lines);
    void cauldronBrew();
    void cauldronToggle();
    // An index outside 0..15 does nothing.
    void cauldronAdd(int index);
    void cauldronSync();
    // A position outside the list does nothing.
    void cauldronTake(int position);
    void cauldronEmpty();
    void cauldronStir();
    void cauldronKeep();
    void cauldronUndo();

    // The panel fills the pot only by adds and changes the seed only by STIR; these put a
    // mix or a seed in place without a brew, for a caller that replays a mix from a chosen
    // seed (the golden runs, the bench). Indices outside the table and a sixth are dropped.
    void setPot(const std::vector<int>& indices);
    void setSeed(double seed) { cauldronSeed = seed; }

private:
    Hub& hub;
    Sets& sets;
    Twist& twist;
    std::vector<int> cauldron;   // the pot
    double cauldronSeed = 1;     // changes only by STIR
    bool cauldronOpen = false;   // the panel is unfolded
    std::string cauldronMsg;     // the report
    // The pattern of the last brew, held weakly: a new pattern made where a freed one lived
    // must never count as the brewed one.
    std::weak_ptr<tv8::model::Pattern> cauldronPattern;
};

} // namespace tv8::app
