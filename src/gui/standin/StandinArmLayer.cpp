// Stand-in for the arm layer until it lands: a hidden layer that lights nothing and takes no
// clicks. Delete this file when the real one exists.
#include "gui/ArmLayer.h"

namespace tv8::gui {

ArmLayer::ArmLayer(TavrinView& owner) : ownerView(&owner)
{
    setInterceptsMouseClicks(false, false);
}

ArmLayer::~ArmLayer() = default;
void ArmLayer::update(app::Tavrin&) {}

std::string ArmLayer::idOf(juce::Component* c)
{
    if (c == nullptr)
        return {};
    return c->getProperties()["autoId"].toString().toStdString();
}

} // namespace tv8::gui
