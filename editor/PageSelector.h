// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/ButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

/** Told which page the user picked. */
class PageSelectorDelegate
{
public:
    virtual ~PageSelectorDelegate() = default;
    virtual void pageSelected (int pageIndex) = 0;
};

/** The row of page tabs under the header: one toggle per page, exactly one on, each click
    reported to the delegate. The editor fills it only when the design has several pages.
    Message thread only. */
class PageSelector : public juce::Component
{
public:
    PageSelector();
    ~PageSelector() override;

    /** Adds one tab per name, in order; the tab at selectedIndex is turned on (none when
        the index names no page). Called once. */
    void setPages (std::vector<std::string> names, int selectedIndex);

    void pageButtonClicked (int index);

    void resized() override;

    PageSelectorDelegate* pageSelectorDelegate = nullptr;
    std::vector<std::unique_ptr<juce::ToggleButton>> pageButtons;
    ButtonLookAndFeel pageButtonLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageSelector)
};
