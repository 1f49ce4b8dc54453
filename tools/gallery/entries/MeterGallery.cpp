// SPDX-License-Identifier: GPL-3.0-or-later
// The level meter with the options the editor sets, at silence, -20 dBFS and full scale.
#include "Gallery.h"

#include "views/PeakMeterView.h"

#include <array>

namespace
{
/** A meter with its own display values, refreshed once as its container would. */
class SampleMeter : public PeakMeterView
{
public:
    SampleMeter (bool isStereo, float left, float right, bool isDimmed = false)
    {
        stereo = isStereo;
        topDown = true;
        dimmed = isDimmed;
        values[0] = left;
        values[1] = right;
        displayValues = values.data();
        displayValueCount = 2;
        refreshFromDisplayValues();
    }

    std::array<std::atomic<float>, 2> values {};
};

/** The engine's meter reading of a peak level in dBFS: 100 at full scale, 0 at -100 dB. */
float reading (float dbfs) { return juce::jmax (dbfs + 100.0f, 0.0f); }

gallery::Entry meter (const char* name, bool stereo, float left, float right, bool dimmed = false)
{
    return { name, 30, 120, [=] (gallery::Context&) { return std::make_unique<SampleMeter> (stereo, reading (left), reading (right), dimmed); } };
}

gallery::Registrar meters { "peak meters", {
                                               meter ("mono silence", false, -120.0f, -120.0f),
                                               meter ("mono -20 dBFS", false, -20.0f, -20.0f),
                                               meter ("mono full scale", false, 0.0f, 0.0f),
                                               meter ("stereo silence", true, -120.0f, -120.0f),
                                               meter ("stereo -20 / -6 dBFS", true, -20.0f, -6.0f),
                                               meter ("stereo full scale", true, 0.0f, 0.0f),
                                               meter ("stereo -20 dBFS dimmed", true, -20.0f, -20.0f, true),
                                               { "LFO meter, bipolar at 0.6", 30, 120, [] (gallery::Context&) {
                                                    auto m = std::make_unique<SampleMeter> (false, 0.6f, 0.0f);
                                                    m->decibelScale = false;
                                                    m->topDown = true;
                                                    m->bipolar = true;
                                                    return m;
                                                } },
                                           } };
} // namespace
