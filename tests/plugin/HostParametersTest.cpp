// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a host parameter list that differs from the parameter table (count, order, kinds, steps, ranges, texts), typed text read in the wrong unit, and host changes that never reach the kernel.
#include "core/params/PitchParameterList.h"
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Each test gets its own processor; `list` is declared after `processor` because members are built
// in declaration order and the reference binds to that processor's kernel.
class HostParameters : public ::testing::Test
{
protected:
    // Looks the host-side parameter up by id and throws std::out_of_range carrying the id when
    // there is none, so a misspelt id fails the test instead of dereferencing null.
    juce::RangedAudioParameter& host (const char* id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        if (p == nullptr)
            throw std::out_of_range (id);
        return *p;
    }

    PitchProcessor processor;
    ParameterList& list = *processor.getKernel().getParameterList();
};

// Walks the host list and the kernel's parameter list in step by index, so the two must agree in
// count (189 each), order, id and kind.
TEST_F (HostParameters, TheHostSeesEveryParameterInCreationOrder)
{
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ (hostParameters.size(), 189);
    ASSERT_EQ (list.getParameters().size(), 189u);
    for (int k = 0; k < hostParameters.size(); ++k)
    {
        auto* hp = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[k]);
        ASSERT_NE (hp, nullptr);
        const auto* p = list.getParameters()[(size_t) k];
        EXPECT_EQ (hp->getParameterID().toStdString(), p->id);
        EXPECT_EQ (hp->getName (100).toStdString(), p->id);
        EXPECT_EQ (hp->getVersionHint(), 1);

        switch (p->type)
        {
            case ParameterType::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (hp), nullptr) << p->id;
                // Hosts show choices and whole numbers as steps, not as a continuous knob.
                EXPECT_TRUE (hp->isDiscrete()) << p->id;
                // Steps count both ends of the range; for example, an integer running 0 to 7 has 8
                // steps.
                EXPECT_EQ (hp->getNumSteps(), (int) (p->maximum - p->minimum) + 1) << p->id;
                break;
            case ParameterType::onOff:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (hp), nullptr) << p->id;
                EXPECT_TRUE (hp->isDiscrete()) << p->id;
                EXPECT_EQ (hp->getNumSteps(), 2) << p->id;
                break;
            default:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (hp), nullptr) << p->id;
                break;
        }

        const auto& range = hp->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, p->minimum) << p->id;
        EXPECT_FLOAT_EQ (range.end, p->maximum) << p->id;
        // The default is compared after a trip through the normalised range, within a thousandth
        // of the span; a 0 to 100 range allows 0.1.
        EXPECT_NEAR (hp->convertFrom0to1 (hp->getDefaultValue()), p->defaultValue, 1e-3f * (p->maximum - p->minimum)) << p->id;
    }
    EXPECT_EQ (hostParameters[0]->getName (100), "ModWheelAmount1");
    EXPECT_EQ (hostParameters[108]->getName (100), "DryWet");
    // Meters are kernel slots but not host parameters, so the lookup yields null.
    EXPECT_EQ (processor.getParameterState().getParameter ("Voice1Meter"), nullptr);
}

// Each case turns a plain value into its normalised form and asks the host-side parameter for its
// text, with room for 100 characters.
TEST_F (HostParameters, ValueTextsAreTheParametersOwn)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    const Case cases[] = {
        { "Lfo1FreeRate", 40.0f, "25ms" },
        { "Lfo1FreeRate", 0.015625f, "64.0s" },
        { "Scale", 1.0f, "Major" },
        { "Voice1Note", 60.0f, "C4" },
        { "ArpSyncRate", 3.0f, "1/16" },
        { "Lfo1SyncRate", 8.0f, "1/2" },
        { "SequencerStepsPerBeat", 5.0f, "1/4" },
        { "Lfo1Destination1", 22.0f, "Voice1Pan" },
        { "DryWet", 50.0f, "50%" },
        { "MidiAttack", 1500.0f, "1.5s" },
        { "ModWheelCurve", -0.25f, "-.25" },
        { "Voice1Stereo", -90.0f, "-90\xc2\xb0" },
        { "OutputGain", -6.0f, "-6dB" },
        { "TuneCorrection", 7.0f, "7" },
    };
    for (const auto& c : cases)
    {
        auto& p = host (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 100).toStdString(), c.text) << c.id;
    }
}

// The reverse trip: text is parsed to a normalised value and turned back into a plain one. The
// tolerance is 1% of the magnitude plus 1e-3, so 1500 allows 15.001. The "ArpFreeRate" case shows
// that a plain value in milliseconds is read from seconds typed by the user.
TEST_F (HostParameters, TypedTextIsReadInTheUnitShown)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] = {
        { "Lfo1FreeRate", "250ms", 4.0f },
        { "Lfo1FreeRate", "2.0s", 0.5f },
        { "ArpFreeRate", "1.5s", 1500.0f },
        { "Scale", "Natural Minor", 2.0f },
        { "Voice1Note", "A4", 69.0f },
        { "ArpSyncRate", "1/8", 5.0f },
        { "Lfo1Destination1", "Voice1Pan", 22.0f },
        { "OutputGain", "-6dB", -6.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = host (c.id);
        const float plain = p.convertFrom0to1 (p.getValueForText (c.text));
        EXPECT_NEAR (plain, c.plain, 0.01f * std::fabs (c.plain) + 1e-3f) << c.id << " \"" << c.text << "\"";
    }
}

// A normalised value times 1000 must be whole to within 1e-3. A host value of 0.12345 must then
// give the same plain value that the model gives for 0.123, which shows the host snaps its input
// to that grid.
TEST_F (HostParameters, CurvedRangesPutNormalisedValuesOnAGridOfAThousandth)
{
    for (const char* id : { "QuantizeSpeed", "MidiVolume", "Lfo1FreeRate", "MidiAttack" })
    {
        auto& p = host (id);
        const auto* model = list.getParameter (list.findIndex (id));
        // The fourth value lies 37% of the way from the minimum to the maximum.
        for (float plain : { model->minimum, model->maximum, model->defaultValue, 0.37f * model->maximum + 0.63f * model->minimum })
        {
            const float n = p.convertTo0to1 (plain);
            EXPECT_NEAR (n * 1000.0f, std::round (n * 1000.0f), 1e-3f) << id << " " << plain;
        }
        float expected = 0.123f;
        // toPlain converts the one value in place, from normalised to plain, over the model's
        // range.
        model->toPlain (model->minimum, model->maximum, &expected, 1);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.12345f), expected) << id;
    }
}

TEST_F (HostParameters, HostChangesReachTheKernelByIndex)
{
    auto& kernel = processor.getKernel();
    // Every default was pushed into the kernel at construction.
    for (auto* p : list.getParameters())
        EXPECT_NEAR (kernel.getParameterValue (p->index), p->defaultValue, 1e-6f) << p->id;

    auto& dryWet = host ("DryWet");
    // setValueNotifyingHost takes a normalised value, so 30 is converted first.
    dryWet.setValueNotifyingHost (dryWet.convertTo0to1 (30.0f));
    EXPECT_FLOAT_EQ (kernel.getParameterValue (PitchSlots::index (PitchSlot::DryWet)), 30.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue (PitchSlots::index (PitchSlot::DryWet)), 30.0f);

    auto& scale = host ("Scale");
    scale.setValueNotifyingHost (scale.convertTo0to1 (4.0f));
    EXPECT_EQ (kernel.getParameterValue (PitchSlots::index (PitchSlot::Scale)), 4.0f);

    // What a host may send that is no value changes nothing.
    processor.parameterChanged (PitchSlots::index (PitchSlot::DryWet), std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (kernel.getParameterValue (PitchSlots::index (PitchSlot::DryWet)), 30.0f);
    // Nor does a change for an index that is no host parameter.
    for (int index : { -1, PitchSlots::index (PitchSlot::Voice1Meter), PitchSlots::numSlots })
        processor.parameterChanged (index, 1.0f);
    EXPECT_FLOAT_EQ (kernel.getParameterValue (PitchSlots::index (PitchSlot::DryWet)), 30.0f);
}

// Each parameter in turn is sent to the opposite end of its normalised range (1 when below 0.5,
// else 0). A snapshot of every kernel value by list position, taken before and after, may differ
// only at that parameter's own position.
TEST_F (HostParameters, EachHostParameterChangesOnlyItsOwnSlot)
{
    auto& kernel = processor.getKernel();
    auto snapshot = [&] {
        std::vector<float> values;
        for (auto* p : list.getParameters())
            values.push_back (kernel.getParameterValue (p->index));
        return values;
    };

    for (size_t k = 0; k < list.getParameters().size(); ++k)
    {
        const auto* p = list.getParameters()[k];
        auto& hostParameter = host (p->id.c_str());
        const auto before = snapshot();
        hostParameter.setValueNotifyingHost (hostParameter.getValue() < 0.5f ? 1.0f : 0.0f);
        const auto after = snapshot();
        for (size_t other = 0; other < after.size(); ++other)
        {
            if (other == k)
                EXPECT_NE (after[other], before[other]) << p->id;
            else
                EXPECT_EQ (after[other], before[other]) << p->id << " moved " << list.getParameters()[other]->id;
        }
    }
}

TEST_F (HostParameters, ValueByIndex)
{
    // A meter slot reads as 0, Voice1Note reads its default of 60, and an index of numSlots
    // throws.
    EXPECT_EQ (processor.getParameterValue (PitchSlots::index (PitchSlot::Voice1Meter)), 0.0f); // a meter
    EXPECT_EQ (processor.getParameterValue (PitchSlots::index (PitchSlot::Voice1Note)), 60.0f);
    EXPECT_THROW (processor.getParameterValue (PitchSlots::numSlots), std::out_of_range);
}
} // namespace
