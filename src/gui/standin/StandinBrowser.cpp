// Stand-in for the player row and the sound browser until they land: bare sections that
// paint nothing; each refresh is recorded with its flag. Delete this file when the real
// ones exist.
#include "gui/PlayerSection.h"
#include "gui/SoundBrowser.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

PlayerSection::PlayerSection(Ctx& context) : Section(context, "") {}
PlayerSection::~PlayerSection() = default;
void PlayerSection::paint(juce::Graphics&) {}
void PlayerSection::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "player 1" : "player 0"); }
int PlayerSection::heightFor(int) { return 248; }

SoundBrowser::SoundBrowser(Ctx& context) : Section(context, "") {}
SoundBrowser::~SoundBrowser() = default;
void SoundBrowser::paint(juce::Graphics&) {}
void SoundBrowser::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "browser 1" : "browser 0"); }
int SoundBrowser::heightFor(int) { return 246; }

} // namespace tv8::gui
