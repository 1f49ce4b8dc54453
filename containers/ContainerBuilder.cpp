// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/ContainerBuilder.h"

#include "containers/AnimatedContainers.h"
#include "containers/ButtonContainers.h"
#include "containers/CompressorContainers.h"
#include "containers/CurveSequencerContainer.h"
#include "containers/DropdownListContainer.h"
#include "containers/EnvelopeContainers.h"
#include "containers/MeterContainers.h"
#include "containers/MutableContainer.h"
#include "containers/PhaserViewContainer.h"
#include "containers/RangeFilterContainers.h"
#include "containers/SampleViewContainer.h"
#include "containers/ShaperContainers.h"
#include "containers/SliderContainer.h"
#include "containers/StepSequencerContainer.h"
#include "containers/XYPadContainers.h"
#include "core/params/Parameter.h"

namespace
{
// dynamic_cast gives nullptr for a null slot or one of another kind, so a container gets null
// rather than a wrongly typed pointer.
Parameter* asParameter (ParameterBase* slot) { return dynamic_cast<Parameter*> (slot); }
ParameterUI* asDisplay (ParameterBase* slot) { return dynamic_cast<ParameterUI*> (slot); }

// Keeps every position: a slot that is not a Parameter becomes nullptr instead of being dropped,
// so indices still match extras.
std::vector<ParameterBase*> asParameters (const std::vector<ParameterBase*>& slots)
{
    std::vector<ParameterBase*> list;
    for (auto* s : slots)
        list.push_back (asParameter (s));
    return list;
}

// Gives nullptr past the end, so optional extras need no size check.
ParameterBase* extraAt (const std::vector<ParameterBase*>& extras, size_t i)
{
    return i < extras.size() ? extras[i] : nullptr;
}
} // namespace

// Maps a type code to its container. It returns nullptr for an unknown code and for kinds whose
// required extras are missing, so callers must handle a null result.
std::unique_ptr<UIContainer> ContainerBuilder::createContainer (ParameterBase* main, std::string caption, int type,
                                                                std::vector<ParameterBase*> extras,
                                                                std::vector<std::string> labels,
                                                                std::vector<juce::uint32> values)
{
    switch (type)
    {
        case slider:
            return std::make_unique<SliderContainer> (asParameter (main), caption, labels);

        case knob:
        {
            auto container = std::make_unique<KnobContainer> (asParameter (main), caption, labels);
            // The first extra, if any, becomes the knob's activity display; further extras are
            // ignored.
            if (! extras.empty())
                container->activityParameter = asDisplay (extras[0]);
            return container;
        }

        case waveformKnob:
            // Only the first label is used, and an empty string when there is none.
            return std::make_unique<WaveformKnobContainer> (asParameter (main), caption,
                                                            labels.empty() ? std::string() : labels[0]);

        case onOff:
            return std::make_unique<OnOffContainer> (asParameter (main), caption, labels);

        case onOffGroup:
        {
            // Main goes first and each extra follows in order; slots that are not Parameters stay
            // as nullptr entries in the group.
            std::vector<ParameterBase*> list { asParameter (main) };
            for (auto* p : asParameters (extras))
                list.push_back (p);
            return std::make_unique<OnOffGroupContainer> (list, caption, labels);
        }

        case bitFlagsGroup:
            // A single parameter is passed; the group makes one switch per bit of its range.
            return std::make_unique<BitFlagsGroupContainer> (asParameter (main), caption, labels);

        case simpleButton:
            return std::make_unique<SimpleButtonContainer> (asParameter (main), caption);

        case radio:
            return std::make_unique<RadioContainer> (asParameter (main), caption, labels);

        case peakMeter:
            return std::make_unique<PeakMeterContainer> (asDisplay (main), caption);

        case led:
            return std::make_unique<LEDContainer> (asDisplay (main), caption);

        case dropdownList:
            // The main slot is passed uncast, so the dropdown also accepts slots that are not
            // Parameters.
            return std::make_unique<DropdownListContainer> (main, caption, labels, values);

        case curveSequencer:
            return std::make_unique<CurveSequencerContainer> (asParameter (main), asParameters (extras), caption);

        case adsr:
            return std::make_unique<ADSRContainer> (asParameter (main), asParameters (extras), caption);

        case simpleCurve:
            // extraAt lets both extras be missing; the curve then gets a null display and a null
            // parameter.
            return std::make_unique<SimpleCurveContainer> (asParameter (main), caption, asDisplay (extraAt (extras, 0)),
                                                           asParameter (extraAt (extras, 1)));

        case doubleSlider:
            if (extras.empty())
                return nullptr;
            return std::make_unique<DoubleSliderContainer> (asParameter (main), asParameter (extras[0]), caption, values);

        case xyControl:
            if (extras.empty())
                return nullptr;
            return std::make_unique<XYControlContainer<XYControlView>> (asParameter (main), asParameter (extras[0]), caption);

        case timeStopXY:
            if (extras.size() < 2)
                return nullptr;
            return std::make_unique<TimeStopXYControlContainer> (asParameter (main), asParameter (extras[0]), asParameter (extras[1]),
                                                                 caption);

        case xyMidi:
            if (extras.empty())
                return nullptr;
            // The second extra is optional and becomes nullptr when absent.
            return std::make_unique<XYMidiContainer> (asParameter (main), asParameter (extras[0]),
                                                      extras.size() >= 2 ? asParameter (extras[1]) : nullptr, caption);

        case filter:
            if (extras.empty())
                return nullptr;
            return std::make_unique<FilterContainer> (asParameter (main), asParameter (extras[0]), caption);

        case doubleFilter:
        {
            // The list is not cast; sortByKind splits main and extras into the two filters' slot
            // sets.
            std::vector<ParameterBase*> list { main };
            list.insert (list.end(), extras.begin(), extras.end());
            const auto filters = DoubleFilterContainer::sortByKind (list);
            return std::make_unique<DoubleFilterContainer> (filters.first, filters.second, caption);
        }

        case multiOscilloscope:
        {
            auto container = std::make_unique<MultiOscilloscopeContainer> (asDisplay (main), caption);
            // The builder, not the container, turns on periodic refresh for this view.
            container->refreshesPeriodically = true;
            return container;
        }

        case granulizer:
            return std::make_unique<GranulizerViewContainer> (asDisplay (main), caption);

        case stepSequencer:
            return std::make_unique<StepSequencerContainer> (asParameter (main), asParameters (extras), caption);

        case waveshaper:
            // Exactly one extra is refused. None gives two null parameters through extraAt, and a
            // third or later extra is ignored.
            if (extras.size() == 1)
                return nullptr;
            return std::make_unique<WaveshaperViewContainer> (asParameter (main), asParameter (extraAt (extras, 0)),
                                                              asParameter (extraAt (extras, 1)), caption);

        case phaser:
            if (extras.empty())
                return nullptr;
            return std::make_unique<PhaserViewContainer> (asParameter (main), asParameter (extras[0]), caption);

        case mutableContainer:
        {
            // Built like the on/off group: main first, then the extras cast in order, with nulls
            // kept.
            std::vector<ParameterBase*> list { asParameter (main) };
            for (auto* p : asParameters (extras))
                list.push_back (p);
            return std::make_unique<MutableContainer> (list, caption);
        }

        case firefly:
            return std::make_unique<FireflyViewContainer> (asDisplay (main), caption);

        case wavetable:
            if (extras.empty())
                return nullptr;
            return std::make_unique<WavetableViewContainer> (asParameter (main), asParameter (extras[0]), caption);

        case tableWaveshaper:
            if (extras.size() < 2)
                return nullptr;
            return std::make_unique<TableWaveshaperViewContainer> (asParameter (main), asParameter (extras[0]), asParameter (extras[1]),
                                                                   caption);

        case compressor:
            if (extras.size() < 2)
                return nullptr;
            // Main is taken as a display slot for its curve values; the two extras are the dragged
            // parameters.
            return std::make_unique<CompressorViewContainer> (asDisplay (main), asParameter (extras[0]), asParameter (extras[1]), caption);

        case multibandCompressor:
            // The extras count decides the band layout: 12 give four per band, any other count
            // two.
            return std::make_unique<MultibandCompressorContainer> (asDisplay (main), asParameters (extras), caption);

        case doubleCompressor:
            if (extras.size() < 2)
                return nullptr;
            return std::make_unique<DoubleCompressorViewContainer> (asDisplay (main), asParameter (extras[0]), asParameter (extras[1]),
                                                                    caption);

        case sampleView:
            return std::make_unique<SampleViewContainer> (asDisplay (main), asParameters (extras), caption);

        // Unknown codes get no container.
        default:
            return nullptr;
    }
}
