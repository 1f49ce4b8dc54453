// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class UIContainer;

/** Turns a section's switch container into the power button at the left end of its title
    bar: no title of its own, a power symbol instead of a face or text. */
void makeTitleBarSwitch (UIContainer& container);

/** Turns a section's LED container into the decaying light at the right end of its title
    bar. */
void makeTitleBarLed (UIContainer& container);
