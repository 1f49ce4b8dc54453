// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Editor.h"

#include "containers/DropdownListContainer.h"
#include "core/params/ModulationDestination.h"
#include "core/params/Parameter.h"
#include "core/params/ParameterList.h"
#include "core/processor/PluginProcessor.h"
#include "containers/ContainerBuilder.h"
#include "editor/Page.h"
#include "editor/PluginHeader.h"
#include "editor/Section.h"
#include "presets/PresetManager.h"

#include <cmath>

namespace
{
// Builds and runs the plugin window from a design: one container per parameter slot, sections
// placed on pages, a header with preset actions, a page selector, and overlays for the control
// editor, preset browser and about box. parameterValueChanged, given a slot index and a value,
// only stores rounded values and dirty flags in the rules and switches that watch that slot. The
// timer later applies the dirty ones on the message thread, alongside the container refreshes. The
// constructor's order matters: containers exist before colours and rules refer to them, and the
// rule lists exist before buildWatchers indexes them.
constexpr juce::uint32 backgroundColour = 0xff1d1d1d;
// The drop-down list container type: without labels it lists the value names.
constexpr int dropdownListType = 16;
}

Editor::Editor (PluginProcessor& p, std::unique_ptr<PluginDesign> designToUse, std::unique_ptr<ContainerBuilder> builder)
    : juce::AudioProcessorEditor (p), processor (p), design (std::move (designToUse))
{
    controlEditorOverlay = std::make_unique<ControlEditorOverlay>();
    controlEditorOverlay->setUndoManager (&processor.getUndoManager());
    pageSelector = std::make_unique<PageSelector>();
    pageSelector->pageSelectorDelegate = this;

    auto& kernel = processor.getKernel();
    // Tells the kernel an editor is open; the destructor clears this again.
    kernel.editorOpen = true;

    design->build (processor.getProductIdentifier());
    header = design->header.get();

    // One control per slot, in index order; the listeners know their index from here on.
    auto* list = kernel.getParameterList();
    const int slotCount = list != nullptr ? list->getNumSlots() : 0;
    std::vector<Parameter*> destinationLists;
    for (int index = 0; index < slotCount; ++index)
        buildControl (index, destinationLists, *builder);
    // The timer visits every container 60 times a second: a flat list, in index order.
    for (auto& entry : containers)
        tickedContainers.push_back (entry.second.get());

    // Section colours are applied before colourDestinations, which reads the colours buildControl
    // copied into the descriptors.
    for (auto* page : design->pages)
        for (const auto& placement : page->placements)
            if (placement.section != nullptr)
                placement.section->applyColour();
    colourDestinations (destinationLists);

    // The header's preset side: list, name, browser, undo and redo.
    presetActions = std::make_unique<PresetActions> (processor, *header);
    presetActions->attach();
    auto& manager = processor.getPresetManager();
    header->setPresetName (manager.currentPreset != nullptr ? manager.currentPreset->name : juce::String ("DEFAULT"));

    // The builder is needed only while containers are created, so it is freed once they all exist.
    builder.reset();

    for (auto* page : design->pages)
        for (const auto& placement : page->placements)
            if (placement.section != nullptr && placement.section->switchRule != nullptr)
                enableRules.push_back (placement.section->switchRule.get());
    for (auto* rule : design->getEnableRules())
        enableRules.push_back (rule);
    // Listed once: the timer applies them on every tick, and a list made there would allocate.
    visibilitySwitches = design->getVisibilitySwitches();
    // Must follow the two lists above, because the watchers point into them.
    buildWatchers();

    addAndMakeVisible (*header);

    std::vector<std::string> names;
    for (auto* page : design->pages)
    {
        addAndMakeVisible (page);
        names.push_back (page->name);
    }

    // A stored page index from an older or other design may name no page: show the
    // nearest one and remember that instead.
    const int pageCount = (int) design->pages.size();
    // Example: a stored index of 5 with three pages opens page 2 and stores 2. With no pages it is
    // 0.
    const int pageIndex = pageCount > 0 ? juce::jlimit (0, pageCount - 1, processor.editorPageIndex) : 0;
    processor.editorPageIndex = pageIndex;
    // The selector is shown only when there is more than one page to choose between.
    if (pageCount > 1)
    {
        pageSelector->setPages (names, pageIndex);
        addAndMakeVisible (*pageSelector);
    }
    showPage (pageIndex);

    // Added after the pages and the selector, so the overlays sit in front of them when shown.
    addChildComponent (*controlEditorOverlay);
    if (header->presetBrowser != nullptr)
        addChildComponent (header->presetBrowser);
    if (header->overlaysManager != nullptr && header->overlaysManager->aboutOverlay != nullptr)
        addChildComponent (*header->overlaysManager->aboutOverlay);

    // Rules and switches start from the current values before the window is sized or first seen.
    loadRuleStates();

    setResizable (false, true);
    sizeWindow();

    presetActions->refreshPresetList();
    // From here on resized stores the window size in the processor, so the sizes set during
    // construction are not stored by resized.
    layoutReady = true;

    const int interval = PluginDesign::timerIntervalFor (design->getRefreshRate());
    if (interval > 0)
        startTimer (interval);
}

Editor::~Editor()
{
    // The timer and the parameter listeners are stopped first, so no tick or callback reaches the
    // containers, rules or design destroyed below.
    stopTimer();
    stopListening();
    processor.getKernel().editorOpen = false;
    listeners.clear();

    // header points into the design, so its delegate is cleared before the preset actions that use
    // it are freed.
    if (header != nullptr)
        header->headerDelegate = nullptr;
    presetActions.reset();

    // This flat list holds raw pointers into containers, so it is emptied first.
    tickedContainers.clear();
    containers.clear();
    enableRules.clear();
    visibilitySwitches.clear();
    pageSelector.reset();
    controlEditorOverlay.reset();
    header = nullptr;
    // Last: the header, pages and sections belong to the design.
    design.reset();
}

void Editor::startListening()
{
    // The flag keeps a listener from being registered twice for one slot.
    if (listening)
        return;
    auto& state = processor.getParameterState();
    auto* list = processor.getKernel().getParameterList();
    for (auto& listener : listeners)
        state.addParameterListener (juce::String (list->getSlot (listener->index).id), listener.get());
    listening = true;
    // Values read after the listeners are in place: no change falls between the two.
    loadRuleStates();
}

void Editor::stopListening()
{
    if (! listening)
        return;
    // Removal waits for a callback under way (the state's listener lists are locked).
    auto& state = processor.getParameterState();
    auto* list = processor.getKernel().getParameterList();
    for (auto& listener : listeners)
        state.removeParameterListener (juce::String (list->getSlot (listener->index).id), listener.get());
    listening = false;
}

void Editor::buildControl (int index, std::vector<Parameter*>& destinationLists, ContainerBuilder& builder)
{
    auto* list = processor.getKernel().getParameterList();
    auto& slot = list->getSlot (index);
    auto* parameter = list->getParameter (index);

    if (parameter != nullptr)
        listeners.push_back (std::make_unique<IndexListener> (*this, index));

    // The listener above is kept even when the slot has no container, so a rule on that slot still
    // learns of changes.
    auto& descriptor = design->descriptorFor (index);
    if (! descriptor.hasContainer())
        return;

    std::vector<ParameterBase*> extras;
    for (auto extra : descriptor.extraParameters)
        extras.push_back (&list->getSlot (extra));
    const auto caption = descriptor.caption;
    auto labels = descriptor.labels;
    const auto values = descriptor.values;
    const int type = descriptor.containerType;
    auto* adopted = descriptor.container;
    const auto edgeTicks = descriptor.edgeTicks;

    // A drop-down list without labels lists the parameter's value names. If it also has a
    // destination list, it is queued for colouring.
    if (type == dropdownListType && labels.empty() && parameter != nullptr)
    {
        labels = parameter->valueNames;
        if (parameter->destinationList != nullptr)
            destinationLists.push_back (parameter);
    }

    std::unique_ptr<UIContainer> container;
    if (adopted != nullptr)
    {
        // A container supplied by the descriptor is taken over here. Clearing the descriptor's
        // pointer leaves one owner.
        container.reset (adopted);
        descriptor.container = nullptr;
        container->setParameter (&slot);
    }
    else
    {
        container = builder.createContainer (&slot, caption, type, extras, labels, values);
    }
    if (container == nullptr)
        return;

    container->delegate = this;
    container->attachToState (processor.getParameterState());
    container->edgeTicks = edgeTicks;
    auto* raw = container.get();
    containers[index] = std::move (container);

    for (auto* page : design->pages)
    {
        for (const auto& placement : page->placements)
        {
            auto* section = placement.section;
            if (section == nullptr)
                continue;
            const auto indices = section->getParameterIndices();
            // Sections that do not list this slot are skipped.
            if (std::find (indices.begin(), indices.end(), index) == indices.end())
                continue;

            section->addContainer (index, raw);
            design->descriptorFor (index).colour = section->colour;
            for (auto extra : design->descriptorFor (index).extraParameters)
                design->descriptorFor (extra).colour = section->colour;
            // Only leaves the placements of this page, so a section listing the index on another
            // page also receives the container.
            break;
        }
    }
}

void Editor::colourDestinations (const std::vector<Parameter*>& destinationLists)
{
    auto* list = processor.getKernel().getParameterList();
    std::map<std::string, int> indexOfId;
    for (int i = 0; i < list->getNumSlots(); ++i)
        indexOfId[list->getSlot (i).id] = i;

    for (auto* parameter : destinationLists)
    {
        auto* dropdown = dynamic_cast<DropdownListContainer*> (getContainer (parameter->index));
        if (dropdown == nullptr)
            continue;

        // Each destination in the colour of the section where its control sits.
        std::vector<juce::Colour> colours;
        for (const auto& destination : *parameter->destinationList)
        {
            const auto found = indexOfId.find (destination.name);
            colours.push_back (found != indexOfId.end() ? design->descriptorFor (found->second).colour
                                                        : design->getParameterColour (destination.name));
        }

        // Marked first: a later accent colour would otherwise refill the menu in one colour.
        dropdown->usesItemColours = true;
        auto& box = dropdown->comboBox;
        const int selected = box.getSelectedId();
        box.clear (juce::dontSendNotification);
        const auto& items = dropdown->getItems();
        // Rebuilt with the container's own items. Items beyond the destination list take the
        // accent colour. Ids start at 1 because a ComboBox treats 0 as no selection, and the
        // previous selection is restored silently.
        for (int i = 0; i < items.size(); ++i)
        {
            const auto colour = i < (int) colours.size() ? colours[(size_t) i] : dropdown->accentColour;
            box.getRootMenu()->addColouredItem (i + 1, items[i], colour, true, false);
        }
        box.setSelectedId (selected, juce::dontSendNotification);
    }
}

void Editor::buildWatchers()
{
    auto* list = processor.getKernel().getParameterList();
    // One watcher per slot, all starting empty. Indices outside 0..slot count are ignored below.
    watchers.assign ((size_t) (list != nullptr ? list->getNumSlots() : 0), {});
    const auto valid = [this] (int index) { return index >= 0 && index < (int) watchers.size(); };

    for (auto* rule : enableRules)
    {
        std::vector<int> seen;
        for (auto& condition : rule->conditions)
        {
            // Only the first condition of a rule on a parameter takes its value.
            if (! valid (condition.parameterIndex)
                || std::find (seen.begin(), seen.end(), condition.parameterIndex) != seen.end())
                continue;
            seen.push_back (condition.parameterIndex);
            watchers[(size_t) condition.parameterIndex].conditions.emplace_back (&condition, rule);
        }
    }
    for (auto* visibilitySwitch : visibilitySwitches)
        if (valid (visibilitySwitch->parameterIndex) && watchers[(size_t) visibilitySwitch->parameterIndex].visibilitySwitch == nullptr)
            watchers[(size_t) visibilitySwitch->parameterIndex].visibilitySwitch = visibilitySwitch;
}

int Editor::toRuleValue (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    // Non-finite values count as 0. Others are clamped to ±1e9 so the rounded result fits an int.
    // 2.5 becomes 3 and -0.4 becomes 0.
    return (int) std::lround (juce::jlimit (-1.0e9f, 1.0e9f, value));
}

void Editor::parameterValueChanged (int parameterIndex, float value)
{
    if (parameterIndex < 0 || parameterIndex >= (int) watchers.size())
        return;

    const int v = toRuleValue (value);
    auto& w = watchers[(size_t) parameterIndex];
    for (auto& [condition, rule] : w.conditions)
    {
        // The value is stored relaxed, then the dirty flag with release. The acquire exchange in
        // applyEnableRule and applyVisibilitySwitch then sees the value stored before the flag.
        condition->currentValue.store (v, std::memory_order_relaxed);
        rule->dirty.store (true, std::memory_order_release);
    }
    if (w.visibilitySwitch != nullptr)
    {
        w.visibilitySwitch->currentValue.store (v, std::memory_order_relaxed);
        w.visibilitySwitch->dirty.store (true, std::memory_order_release);
    }
}

void Editor::loadRuleStates()
{
    for (auto* rule : enableRules)
    {
        for (auto& condition : rule->conditions)
            condition.currentValue = toRuleValue (processor.getParameterValue (condition.parameterIndex));
        // Every rule and switch is marked dirty so applyRules re-evaluates all of them, not just
        // those changed since the last tick.
        rule->dirty = true;
    }
    for (auto* visibilitySwitch : visibilitySwitches)
    {
        visibilitySwitch->currentValue = toRuleValue (processor.getParameterValue (visibilitySwitch->parameterIndex));
        visibilitySwitch->dirty = true;
    }
    applyRules();
}

void Editor::applyRules()
{
    for (auto* rule : enableRules)
        applyEnableRule (*rule);
    for (auto* visibilitySwitch : visibilitySwitches)
        applyVisibilitySwitch (*visibilitySwitch);
}

void Editor::applyEnableRule (EnableRule& rule)
{
    // Clearing the flag as it is read means a change stored after this point marks the rule dirty
    // again for the next tick.
    if (! rule.dirty.exchange (false, std::memory_order_acquire))
        return;

    // Targets are dimmed while the rule does not hold, and undimmed when it holds.
    const bool holds = rule.holds();
    for (auto target : rule.targets)
        if (auto* c = getContainer (target))
            c->setDimmed (! holds);
}

void Editor::applyVisibilitySwitch (VisibilitySwitch& visibilitySwitch)
{
    if (! visibilitySwitch.dirty.exchange (false, std::memory_order_acquire))
        return;

    // Every group is hidden before the chosen one is shown, so an index in several groups ends up
    // visible if the shown group has it. With no shown group all stay hidden.
    for (const auto& group : visibilitySwitch.groups)
        for (auto index : group)
            if (auto* c = getContainer (index))
                c->setVisible (false);
    if (const auto* shown = visibilitySwitch.shownGroup())
        for (auto index : *shown)
            if (auto* c = getContainer (index))
                c->setVisible (true);
}

UIContainer* Editor::getContainer (int parameterIndex) const
{
    const auto it = containers.find (parameterIndex);
    return it != containers.end() ? it->second.get() : nullptr;
}

void Editor::timerCallback()
{
    // The first tick comes before the window is first seen, so that it opens showing every
    // value, rule and switch as they stand.
    if (ticked && ! screenPresence.canBeSeen (*this))
        return;
    ticked = true;
    refreshViews();
}

void Editor::refreshViews()
{
    presetActions->tick();

    for (auto* container : tickedContainers)
    {
        // Each container's dimmed title is updated only when its dimmed state changed.
        if (container->dimmedChanged)
            container->applyDimmedTitle();
        if (container->refreshesPeriodically)
            container->refresh();
    }

    applyRules();
}

void Editor::showPage (int pageIndex)
{
    for (int i = 0; i < (int) design->pages.size(); ++i)
    {
        auto* page = design->pages[(size_t) i];
        if (i == pageIndex)
        {
            // A section placed on several pages belongs to the page shown.
            for (const auto& placement : page->placements)
            {
                if (placement.section != nullptr)
                {
                    placement.section->setVisible (true);
                    // A component has one parent, so adding the section here moves it from any
                    // other page it was placed on.
                    page->addAndMakeVisible (placement.section);
                }
            }
            // Laid out again, since the sections may have just been moved onto this page.
            page->resized();
        }
        page->setVisible (i == pageIndex);
    }
    shownPage = pageIndex;
}

void Editor::pageSelected (int pageIndex)
{
    // Out-of-range indices are ignored. A valid one is also stored, so the editor reopens on this
    // page.
    if (pageIndex < 0 || pageIndex >= (int) design->pages.size())
        return;
    showPage (pageIndex);
    processor.editorPageIndex = pageIndex;
}

void Editor::showControlEditor (std::vector<ControlEditorItem> items)
{
    std::vector<ControlEditorEntry> entries;
    auto& state = processor.getParameterState();
    for (auto& item : items)
    {
        // Items without a parameter, or whose id has no host parameter, are dropped. If none
        // remain, the overlay stays hidden.
        if (item.parameter == nullptr)
            continue;
        if (auto* hostParameter = state.getParameter (juce::String (item.parameter->id)))
            entries.push_back ({ hostParameter, item });
    }
    if (entries.empty())
        return;

    controlEditorOverlay->showEntries (std::move (entries));
}

void Editor::sizeWindow()
{
    const float W = (float) design->width;
    const float H = (float) design->height;

    float w = W;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        w = std::min (w, 0.8f * (float) display->userArea.getWidth());
    // Height keeping the design's aspect ratio at the capped width. Example: a 1000 by 600 design
    // on a display 1000 wide gives w = 800 and K = 480.
    const float K = w * H / W;

    setResizeLimits ((int) (design->minScale * W), (int) (design->minScale * H), (int) (design->maxScale * W),
                     (int) (design->maxScale * H));
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (std::max (0.0, (double) w / (double) K));

    // Each editor keeps its own metrics, computed from the height it would open at; a
    // stored size only changes where it opens.
    metrics = EditorLayoutMetrics::forBaseHeight (K, design->pages.size() > 1, processor.reportsMidiToDelegate());
    metrics.currentHeight = K;

    // A size already stored wins over the computed one. Otherwise the computed size is stored, so
    // it becomes the stored size.
    if (processor.editorSizeStored)
    {
        setSize ((int) processor.editorWidth, (int) processor.editorHeight);
    }
    else
    {
        setSize ((int) w, (int) K);
        processor.editorWidth = w;
        processor.editorHeight = K;
        processor.editorSizeStored = true;
    }
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void Editor::resized()
{
    const float Wc = (float) getWidth();
    const float Hc = (float) getHeight();
    metrics.currentHeight = Hc;
    // Scale from the height the metrics were made for: at base 480 and a window 960 high, r = 2
    // and every strip doubles.
    const float r = Hc / metrics.baseHeight;
    const float hh = r * metrics.headerHeight;
    const float th = r * metrics.pageTabsHeight;
    const float sh = r * metrics.performanceStripHeight;

    if (header != nullptr)
        header->setBounds (0, 0, (int) Wc, (int) hh);
    if (design != nullptr)
        for (auto* page : design->pages)
            page->setBounds (0, (int) (th + hh), (int) Wc, (int) (Hc - hh - th - sh));
    if (design != nullptr && design->pages.size() > 1)
        pageSelector->setBounds (0, (int) hh, (int) Wc, (int) th);

    // The overlays cover the tab row and the page area but not the header or the strip.
    const auto overlayBounds = juce::Rectangle<float> (0.0f, hh, Wc, Hc - hh - sh).toNearestInt();
    controlEditorOverlay->setBounds (overlayBounds);
    if (header != nullptr)
    {
        if (header->presetBrowser != nullptr)
            header->presetBrowser->setBounds (overlayBounds);
        if (header->overlaysManager != nullptr && header->overlaysManager->aboutOverlay != nullptr)
            header->overlaysManager->aboutOverlay->setBounds (overlayBounds);
    }

    if (layoutReady)
    {
        processor.editorWidth = Wc;
        processor.editorHeight = Hc;
    }
}
