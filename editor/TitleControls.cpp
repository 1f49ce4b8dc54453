// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TitleControls.h"

#include "containers/ButtonContainers.h"

// Only an OnOffContainer gets the power symbol and loses its texts; any other container only loses
// its title.
void makeTitleBarSwitch (UIContainer& container)
{
    container.hideTitle();
    if (auto* onOff = dynamic_cast<OnOffContainer*> (&container))
    {
        onOff->lookAndFeel.powerSymbol = true;
        onOff->lookAndFeel.drawsIcon = true;
        onOff->setStateTexts ({ "" });
        onOff->lookAndFeel.onText = {};
        onOff->lookAndFeel.offText = {};
    }
    // resized runs again so the container lays itself out without the title it just hid.
    container.resized();
}

void makeTitleBarLed (UIContainer& container)
{
    container.hideTitle();
    container.resized();
}
