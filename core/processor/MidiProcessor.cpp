// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/MidiProcessor.h"

#include <thread>

MidiProcessor::~MidiProcessor() = default;

// Publishes the new delegate first and only then waits for the count to fall to zero. A report
// that starts after the store reads the new pointer, so once the count is zero no report can still
// be using the old one.
void MidiProcessor::setMidiDelegate (MidiProcessorDelegate* delegate)
{
    midiDelegate.store (delegate);
    // Yields instead of blocking; each report lasts at most one sub-block's messages.
    while (reportsInFlight.load() != 0)
        std::this_thread::yield();
}

template <typename Fn>
void MidiProcessor::reportToDelegate (Fn&& fn)
{
    // Returns before counting anything, so a class that answers false feeds neither the
    // performance marks nor the delegate.
    if (! reportsMidiToDelegate())
        return;

    // Counted before the pointer is read: setMidiDelegate waits for the count to drop,
    // so the delegate cannot be deleted under a report that has already begun.
    reportsInFlight.fetch_add (1);
    if (auto* delegate = midiDelegate.load())
    {
        // One pass feeds both, so what the report itself does happens once.
        struct Both : MidiProcessorDelegate
        {
            Both (MidiProcessorDelegate& a, MidiProcessorDelegate& b) : first (a), second (b) {}
            void noteOn (int note, bool isOutput) override
            {
                first.noteOn (note, isOutput);
                second.noteOn (note, isOutput);
            }
            void noteOff (int note, bool isOutput) override
            {
                first.noteOff (note, isOutput);
                second.noteOff (note, isOutput);
            }
            void pitchWheelMoved (float value) override
            {
                first.pitchWheelMoved (value);
                second.pitchWheelMoved (value);
            }
            void modWheelMoved (float value) override
            {
                first.modWheelMoved (value);
                second.modWheelMoved (value);
            }
            MidiProcessorDelegate& first;
            MidiProcessorDelegate& second;
        } both { performanceMarks, *delegate };
        fn (both);
    }
    else
    {
        // With no delegate set, the marks still hear everything, so the editor's strip stays
        // current.
        fn (performanceMarks);
    }
    reportsInFlight.fetch_sub (1);
}

void MidiProcessor::handleMidiMessages (const MidiEventRef* events, int numEvents)
{
    // The kernel gets the events before anything is reported.
    PluginProcessor::handleMidiMessages (events, numEvents);

    // Most sub-blocks bring no message: nothing to report, and no report to set up.
    if (numEvents <= 0)
        return;
    reportToDelegate ([&] (MidiProcessorDelegate& delegate) {
        for (int i = 0; i < numEvents; ++i)
        {
            const auto* d = events[i].data;
            // Empty events are skipped, and a missing data byte reads as 0.
            if (events[i].size < 1)
                continue;
            const int status = d[0];
            const int d1 = events[i].size > 1 ? d[1] : 0;
            const int d2 = events[i].size > 2 ? d[2] : 0;
            // Masks off the channel nibble: 0x93 gives 0x90.
            const int type = status & 0xf0;

            // A note-on of velocity 0 falls through to the note-off branch. The pitch wheel joins
            // its two 7-bit bytes, so d1 0 and d2 64 give 8192/16383 ≈ 0.5. The mod wheel maps
            // 0..127 to 0..1.
            if (type == 0x90 && d2 > 0)
                delegate.noteOn (d1, false);
            else if (type == 0x80 || type == 0x90)
                delegate.noteOff (d1, false);
            else if (status == 0xe0)
                delegate.pitchWheelMoved ((float) (((d2 << 7) | d1) / 16383.0));
            else if (status == 0xb0 && d1 == 1)
                delegate.modWheelMoved ((float) (d2 / 127.0));
            else if (type == 0xb0 && d1 >= 113 && d1 <= 116)
            {
                // Maps 0..127 to -1..+1, so 0 gives -1, 127 gives +1 and 64 gives about 0.008.
                const auto v = (float) (2.0 * (d2 / 127.0) - 1.0);
                // Controllers 113 and 114 set X and Y of pad 0, and 115 and 116 set them for pad
                // 1.
                switch (d1)
                {
                    case 113: setXYMidiX (v, 0); break;
                    case 114: setXYMidiY (v, 0); break;
                    case 115: setXYMidiX (v, 1); break;
                    default: setXYMidiY (v, 1); break;
                }
            }
        }
    });
}

void MidiProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample)
{
    if (rendersToMainOutput())
    {
        auto out = getBusBuffer (buffer, false, 0);
        // Keeps at most two channels; a mono main bus leaves the right pointer null.
        for (int channel = 0; channel < 2; ++channel)
            mainOutputChannels[channel] = channel < out.getNumChannels() ? out.getWritePointer (channel) : nullptr;
        // The kernel receives this member array, so the pointers it reads stay valid after this
        // call returns.
        kernel->mainOutputChannels = mainOutputChannels;
    }
    // The kernel receives the piece's length and its offset into the host block.
    kernel->process ((int) numSamples, (int) startSample, 0);
}

void MidiProcessor::renderMidiOutput (juce::MidiBuffer& output)
{
    if (midiKernel == nullptr)
        return;

    const int count = midiKernel->takeMidiOutput (outputScratch, MidiKernel::maxMidiOutput);
    for (int i = 0; i < count; ++i)
    {
        // The low byte holds the status and the next two bytes the data. The upper 32 bits hold
        // the sample position, read as signed. For example, 0x0000000A00403C90 is a note-on for
        // note 0x3C at velocity 0x40 at sample 10.
        const auto packed = outputScratch[i];
        const auto status = (uint8_t) (packed & 0xff);
        const uint8_t bytes[3] = { status, (uint8_t) ((packed >> 8) & 0xff), (uint8_t) ((packed >> 16) & 0xff) };
        const int position = (int) (int32_t) (packed >> 32);
        const int length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
        // Single-byte and variable-length messages are dropped.
        if (length == 2 || length == 3)
            output.addEvent (bytes, length, position);
    }

    // The caller has cleared the buffer, so an empty one means the kernel produced nothing.
    if (output.cbegin() == output.cend()) // inline: isEmpty is a call into JUCE
        return;
    reportToDelegate ([&] (MidiProcessorDelegate& delegate) {
        for (const auto metadata : output)
        {
            const auto* d = metadata.data;
            const int type = d[0] & 0xf0;
            // The output's notes are marked as output, and a note-on of velocity 0 counts as a
            // note-off.
            if (type == 0x90 && metadata.numBytes > 2 && d[2] > 0)
                delegate.noteOn (d[1], true);
            else if ((type == 0x80 || type == 0x90) && metadata.numBytes > 1)
                delegate.noteOff (d[1], true);
        }
    });
}
