// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a bare PSOLA shifter (no voice chain) over a mono signal with a few voices set up
// at once, and keeps every voice's output.

#include "engine/pitch/PitchShifterPSOLA.h"
#include "engine/pitch/ScaleTable.h"

#include <string>
#include <vector>

namespace dktest
{
struct NoVoicePostParameters
{
    float unused = 0.0f;
};

/** Leaves a voice's signal as it is, so the shifter is measured alone. */
class NoVoicePost : public MultiChannelProcessBlock<NoVoicePostParameters>
{
public:
    void process (float*, int, int, const NoVoicePostParameters*) override {}
    void processStereo (float*, float*, int, const NoVoicePostParameters*) {}
};

using BareShifter = PitchShifterPSOLA<NoVoicePostParameters, NoVoicePost>;

struct ShiftedVoice
{
    float pitch = 0.0f; // semitones (Transpose) or the note (Flatten)
    bool corrected = false;
    int mode = 0;
};

struct ShifterTake
{
    std::vector<std::vector<float>> voices; // per voice set up, channel 0
    int latency = 0;
};

/** Sets the shifter's voices up: the first setUp.size() active as given (each with the
    scale and key), the others off, and one parameter record a voice. */
inline void setUpVoices (BareShifter& shifter, PitchShifterPSOLAParameters<NoVoicePostParameters>& records,
                         const std::vector<ShiftedVoice>& setUp, float correctionSeconds, const std::string& scale = "Chromatic", int key = 0)
{
    for (int v = 0; v < BareShifter::numVoices; ++v)
    {
        auto& voice = shifter.getVoice (v);
        const bool used = v < (int) setUp.size();
        voice.setActive (used);
        auto* r = records.append();
        r->formant.setConstant (0.0f);
        r->stereo.setConstant (0.0f);
        r->correctionTime.setConstant (correctionSeconds);
        r->fine.setConstant (0.0f);
        r->pitch.setConstant (used ? setUp[(size_t) v].pitch : 0.0f);
        if (used)
        {
            voice.setPitchMode (setUp[(size_t) v].mode);
            voice.setCorrectionEnable (setUp[(size_t) v].corrected ? 1.0f : 0.0f);
            voice.setScale (scaleDegrees (scale));
            voice.setKey (key);
        }
    }
}

inline ShifterTake runShifterVoices (const std::vector<float>& input, double rate, int block, const std::vector<ShiftedVoice>& setUp,
                                     bool realTime, float correctionSeconds, const std::string& scale = "Chromatic", int key = 0)
{
    BareShifter shifter;
    shifter.setRealTime (realTime);
    shifter.prepare (1, rate);
    PitchShifterPSOLAParameters<NoVoicePostParameters> records;
    setUpVoices (shifter, records, setUp, correctionSeconds, scale, key);

    ShifterTake take;
    take.latency = shifter.getVoiceLatency();
    take.voices.assign (setUp.size(), std::vector<float> (input.size(), 0.0f));
    std::vector<float> work ((size_t) block);
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, input.size() - pos);
        std::copy (input.begin() + (long) pos, input.begin() + (long) pos + n, work.begin());
        float* channels[] = { work.data() };
        shifter.process (channels, 1, n, records);
        for (size_t v = 0; v < setUp.size(); ++v)
            std::copy (shifter.getVoice ((int) v).getOutput (0), shifter.getVoice ((int) v).getOutput (0) + n, take.voices[v].begin() + (long) pos);
    }
    return take;
}
} // namespace dktest
