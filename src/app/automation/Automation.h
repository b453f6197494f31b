#pragma once
// Automation: the automatable parameters, the shown lanes with their colours and modes, and
// the knobs a view holds; painting and recording lane values and playing them back onto the
// knobs. A lane's values live in the patterns, and the knobs in the knob registry it is
// given. Owned by the hub (Tavrin::automation()); every call runs with the
// hub's lock held (initAutomationParams inside the hub's constructor).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/AutoParam.h"

namespace tv8::model {
struct AutoLaneData;
}

namespace tv8::app {

class Hub;
class Input;
class Knobs;
class SlotSounds;
class Transport;

class Automation {
public:
    Automation(Hub& hub, Knobs& knobs, Transport& transport, SlotSounds& slotSounds, Input& input);
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // ------ What the views and the files read
    // The parameters by knob id, and their ids in registration order.
    const std::map<std::string, model::AutoParam>& params() const { return autoParams; }
    const std::vector<std::string>& paramOrder() const { return autoParamOrder; }
    // The shown lanes, in the order they were added.
    const std::vector<model::AutoLane>& lanes() const { return laneList; }
    // The knobs a view holds.
    const std::set<std::string>& touched() const { return touchedIds; }

    // ------ Parameters
    // Registers the sixteen parameters whose knobs exist and wraps their apply functions
    // so that every change is offered to captureAutomation.
    void initAutomationParams();
    // One parameter into the table (replacing one of the same id) without touching its
    // knob; the ids keep their first registration order.
    void addParam(const model::AutoParam& param);

    // ------ Lanes
    model::AutoLane* findLane(const std::string& id);
    // False for an id that is no parameter or already has a lane.
    bool addAutomationLane(const std::string& id);
    // Also erases the values from the edited list; other slots and sets keep theirs.
    void removeAutomationLane(const std::string& id);
    void toggleLaneMode(const std::string& id);
    // A lane as read from a session, after the others; no parameter check and no redraw.
    void putLane(model::AutoLane lane);
    void clearLanes();
    // Lane data of pattern n (1..16) of the edited list; null for any other n.
    tv8::model::AutoLaneData* laneData(double n, const std::string& id);
    tv8::model::AutoLaneData* ensureLaneData(double n, const std::string& id);
    bool laneHasData(double n, const std::string& id);
    // Pattern n 1..16 and step 0..15; anything else does nothing.
    void paintLanePointIn(const std::string& id, double n, int step, double value);
    void clearAutomationLaneIn(const std::string& id, double n);
    // The same on the pattern autoViewNum() names.
    void paintLanePoint(const std::string& id, int step, double value);
    void clearAutomationLane(const std::string& id);
    // The transport's pattern once it has started, else the selected pattern.
    double autoViewNum();

    // ------ Recording
    // A view starts (true) or ends (false) turning knob id: the knob counts as held in
    // touched, and an automated parameter captures its values meanwhile.
    void automationTouch(const std::string& id, bool touched);
    void automationWriteTouched();
    // Forgets every held knob (the work in hand is dropped).
    void clearTouched() { touchedIds.clear(); }
    // Records v at the transport's pattern and step into the shown list, when REC is armed
    // or the control is held; stamps the lane's last write even when stopped.
    void captureAutomation(const std::string& id, Knob& knob, double v);

    // ------ Playback, once per step or pattern change: the selected slot's playing pattern
    // sets the knobs; pad lanes also move the pads of the other slots.
    void applyAutomationForStep(double n, double step);
    void tv8BackgroundAutomation(double n);

private:
    Hub& hub;
    Knobs& knobs;
    Transport& transport;
    SlotSounds& slotSounds;
    Input& input;
    std::map<std::string, model::AutoParam> autoParams;
    std::vector<std::string> autoParamOrder;
    std::vector<model::AutoLane> laneList;
    std::set<std::string> touchedIds;
};

} // namespace tv8::app
