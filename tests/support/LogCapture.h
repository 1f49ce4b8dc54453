// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Keeps every line written to JUCE's log while it lives, from any thread. */
struct LogCapture : public juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    /** The lines that contain the text. */
    int count (const juce::String& part)
    {
        const juce::ScopedLock sl (lock);
        int n = 0;
        for (const auto& line : lines)
            n += line.contains (part) ? 1 : 0;
        return n;
    }

    juce::String text()
    {
        const juce::ScopedLock sl (lock);
        return lines.joinIntoString ("\n");
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};
