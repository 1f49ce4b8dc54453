// SPDX-License-Identifier: GPL-3.0-or-later
// The X headers come in here alone: their macros (None, Bool, Status) would clash elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/WindowVisibility.h"

namespace
{
bool visibleUpToTop (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

bool isViewable (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return true;
    ::XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) peer.getNativeHandle(), &attributes) == 0)
        return true;
    // IsUnviewable: mapped itself, under a window that is not.
    return attributes.map_state == IsViewable;
#else
    return ! peer.isMinimised();
#endif
}
} // namespace

bool ScreenPresence::canBeSeen (const juce::Component& component)
{
    if (! visibleUpToTop (component))
        return false;
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return true;
    if (--callsUntilQuestion < 0)
    {
        callsUntilQuestion = callsPerQuestion - 1;
        windowViewable = isViewable (*peer);
    }
    return windowViewable;
}
