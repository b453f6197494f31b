// The select and button audits.
#include "selftest/Audits.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "gui/widgets/Select.h"

namespace tv8::selftest {

namespace {

// Walks the tree depth first, testing each component before its children, and keeps those of type
// T that accept passes as safe pointers, so a component a later pick or press destroys reads as
// null instead of dangling.
template <typename T, typename Accept>
void collect(juce::Component& c, Accept&& accept, std::vector<juce::Component::SafePointer<T>>& out)
{
    if (auto* t = dynamic_cast<T*>(&c); t != nullptr && accept(*t))
        out.emplace_back(t);
    for (auto* child : c.getChildren())
        collect<T>(*child, accept, out);
}

// Exact texts of the buttons that open a file chooser, a device dialog, a menu of commands or
// the About window: pressing them from the audit would leave windows over the run.
const char* const kNeverPressed[] = {"FILE",         "File", "Import", "Export", "IMPORT", "EXPORT",
                                     "Connect MIDI", "CONNECT MIDI", "MIDI", "Clear", "CLEAR", "ABOUT"};

// Tooltip words of buttons that write or delete files, switch devices or clear work.
const char* const kGuarded[] = {"file", "Audio output", "Clear:", "project", "Delete every", "MIDI"};

} // namespace

// Gives the demangled name when demangling succeeds and the raw typeid name otherwise, so a
// failure line always names some type.
juce::String typeName(const juce::Component& c)
{
    const char* mangled = typeid(c).name();
    int status = 0;
    // The demangler returns a malloc'd buffer, or null on failure with a nonzero status, so the
    // unique_ptr frees it with std::free.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? juce::String(plain.get()) : juce::String(mangled);
}

SelectAudit auditSelects(juce::Component& root, const std::function<void()>& refresh)
{
    std::vector<juce::Component::SafePointer<gui::Select>> list;
    collect<gui::Select>(root, [](gui::Select& s) { return s.isShowing() && s.getNumItems() > 0; }, list);

    SelectAudit audit;
    // Counts every select collected, including the ones skipped below for being disabled, showing
    // a nothing-selected text or being destroyed meanwhile.
    audit.selects = static_cast<int>(list.size());
    for (auto& select : list) {
        if (select == nullptr)
            continue;
        // Read before the skip checks, so the restore at the end can return the select to its
        // starting item.
        const int before = select->getSelectedId();
        if (!select->isEnabled() || select->getTextWhenNothingSelected().isNotEmpty())
            continue;
        // Item texts are read up front: a pick may rebuild the items.
        const juce::String first = select->getItemText(0);
        // Each condition is checked again on every pass, because a pick may destroy the select,
        // change its item count or clear its onPick.
        for (int i = 0; select != nullptr && i < select->getNumItems() && select->onPick; ++i) {
            const int id = select->getItemId(i);
            // Items with id 0 are never picked.
            if (id == 0)
                continue;
            const juce::String text = select->getItemText(i);
            // The callback is copied before the call, so it outlives a pick that rebuilds or
            // destroys the select.
            const auto pick = select->onPick;
            pick(id);
            if (refresh)
                refresh();
            if (select == nullptr)
                break;
            // For example, a DrumSection select whose first item is "Kick" that shows id 2 after
            // "Snare" was picked adds "tv8::gui::DrumSection [Kick..]: Snare -> 2".
            if (select->getSelectedId() != id) {
                const juce::String parent =
                    select->getParentComponent() != nullptr ? typeName(*select->getParentComponent()) : "(none)";
                audit.failures.add(parent + " [" + first + "..]: " + text + " -> "
                                   + juce::String(select->getSelectedId()));
                break;
            }
        }
        // A starting id of 0 means nothing was selected, so nothing is restored.
        if (select != nullptr && before != 0 && select->onPick) {
            const auto pick = select->onPick;
            pick(before);
            if (refresh)
                refresh();
        }
    }
    return audit;
}

bool auditPresses(juce::Button& b, const juce::String& only)
{
    const juce::String text = b.getButtonText();
    for (const char* never : kNeverPressed)
        if (text == never)
            return false;
    // Any text button whose text contains export or import, in any case, is refused even when only
    // names it.
    if (dynamic_cast<juce::TextButton*>(&b) != nullptr
        && (text.containsIgnoreCase("export") || text.containsIgnoreCase("import")))
        return false;
    const juce::String tip = b.getTooltip();
    // With only set, the guarded words are not checked: a tooltip naming a file is still pressed
    // if it contains only.
    if (only.isNotEmpty())
        return tip.containsIgnoreCase(only);
    for (const char* word : kGuarded)
        if (tip.containsIgnoreCase(word))
            return false;
    return true;
}

int auditButtons(juce::Component& root, const juce::String& only, const ButtonAuditHooks& hooks)
{
    std::vector<juce::Component::SafePointer<juce::Button>> list;
    collect<juce::Button>(root, [](juce::Button& b) { return b.isShowing() && b.isEnabled(); }, list);

    int presses = 0;
    // Two passes without only, one with it.
    const int passes = only.isEmpty() ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (auto& button : list) {
            // Checked again at press time, because an earlier press may have destroyed, hidden or
            // disabled this button.
            if (button == nullptr || !button->isShowing() || !button->isEnabled() || !auditPresses(*button, only))
                continue;
            // A copy: the click may destroy the button and its callback with it.
            if (const auto click = button->onClick)
                click();
            // Closes any menu the click opened, so the next press is not left under it.
            juce::PopupMenu::dismissAllActiveMenus();
            if (hooks.refresh)
                hooks.refresh();
            // Counted even when the button has no onClick.
            ++presses;
        }
    if (hooks.afterPasses)
        hooks.afterPasses();
    if (only.isEmpty() && hooks.connectMidi)
        hooks.connectMidi();
    return presses;
}

} // namespace tv8::selftest
