// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"
#include "editor/ControlEditorOverlay.h"
#include "editor/PageSelector.h"
#include "editor/PluginDesign.h"
#include "editor/PresetActions.h"
#include "editor/WindowVisibility.h"
#include "views/LayoutMetrics.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

class ContainerBuilder;
class PluginProcessor;
class PluginHeader;
class Page;

/** The plug-in's editor window, built once from a design description and a container
    builder: the header across the top, the page tabs, the pages with their sections and
    one container per parameter, and the hidden control editor. It keeps its size within
    the design's scale limits at a fixed aspect ratio and remembers its size and page in
    the processor, so a reopened editor looks as it was left.

    Threads: everything runs on the message thread except the parameter listeners, which
    run on whichever thread changed a parameter and only store integers into the rules'
    and switches' atomics (each listener knows its parameter index from construction).
    The timer applies them. */
class Editor : public juce::AudioProcessorEditor,
               public UIContainerDelegate,
               public PageSelectorDelegate,
               public LayoutMetricsSource,
               public juce::Timer
{
public:
    Editor (PluginProcessor& processor, std::unique_ptr<PluginDesign> design, std::unique_ptr<ContainerBuilder> builder);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Refreshes the views on the first tick and then while the editor can be seen;
        hidden, it leaves every change waiting in its flags and compared values for the
        first tick that shows it. */
    void timerCallback() final;
    /** One tick's work: header, containers that refresh periodically, rules. Each view
        repaints only when a value it shows changed. */
    virtual void refreshViews();

    void pageSelected (int pageIndex) override;
    void showControlEditor (std::vector<ControlEditorItem> items) override;

    const EditorLayoutMetrics& getLayoutMetrics() const noexcept override { return metrics; }

    /** Every rule and switch takes the current value of its parameters and is applied. */
    void loadRuleStates();
    /** Applies the rules and switches whose watched values changed. */
    void applyRules();
    void applyEnableRule (EnableRule& rule);
    void applyVisibilitySwitch (VisibilitySwitch& visibilitySwitch);

    /** A parameter changed, on any thread: integer work only. */
    virtual void parameterValueChanged (int parameterIndex, float value);

    /** Registers the parameter listeners and reads every watched value afresh. The
        most-derived editor calls it last in its constructor, and stopListening first in
        its destructor: a listener may run on another thread at any moment, so it must
        never meet a half-built or half-destroyed editor. */
    void startListening();
    void stopListening();

    PluginProcessor& getProcessor() noexcept { return processor; }
    PluginDesign& getDesign() noexcept { return *design; }
    UIContainer* getContainer (int parameterIndex) const;
    int getShownPage() const noexcept { return shownPage; }
    PluginHeader& getHeader() noexcept { return *header; }

    std::map<int, std::unique_ptr<UIContainer>> containers;
    std::unique_ptr<ControlEditorOverlay> controlEditorOverlay;
    std::unique_ptr<PageSelector> pageSelector;
    std::vector<EnableRule*> enableRules;
    std::vector<VisibilitySwitch*> visibilitySwitches;
    std::unique_ptr<PresetActions> presetActions;
    EditorLayoutMetrics metrics;
    bool layoutReady = false;

protected:
    /** Rounds halves away from zero: the one conversion of every watched value. */
    static int toRuleValue (float value) noexcept;

private:
    struct IndexListener : public juce::AudioProcessorValueTreeState::Listener
    {
        IndexListener (Editor& e, int i) : editor (e), index (i) {}
        void parameterChanged (const juce::String&, float newValue) override { editor.parameterValueChanged (index, newValue); }
        Editor& editor;
        const int index;
    };

    /** Where a parameter's value goes: the first condition of each rule that watches it,
        and the first switch. */
    struct Watchers
    {
        std::vector<std::pair<ParameterCondition*, EnableRule*>> conditions;
        VisibilitySwitch* visibilitySwitch = nullptr;
    };

    void buildControl (int parameterIndex, std::vector<Parameter*>& destinationLists, ContainerBuilder& builder);
    void colourDestinations (const std::vector<Parameter*>& destinationLists);
    void buildWatchers();
    void showPage (int pageIndex);
    void sizeWindow();

    PluginProcessor& processor;
    std::unique_ptr<PluginDesign> design;
    PluginHeader* header = nullptr;
    std::vector<std::unique_ptr<IndexListener>> listeners;
    bool listening = false;
    std::vector<Watchers> watchers;
    std::vector<UIContainer*> tickedContainers;
    int shownPage = 0;
    ScreenPresence screenPresence;
    bool ticked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
