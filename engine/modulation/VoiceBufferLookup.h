// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/** Where a MIDI voice finds its per-sample buffer of a parameter for the current block.

    The owner installs a lookup over the kernel's parameter buffers; without one a voice
    sees no buffers and uses each setting's fallback. A plain function pointer, so a
    lookup never allocates on the audio thread. */
struct VoiceBufferLookup
{
    float* (*lookup) (void* context, int64_t voice, int64_t parameterIndex) = nullptr;
    void* context = nullptr;

    float* get (int64_t voice, int64_t parameterIndex) const noexcept
    {
        return lookup != nullptr ? lookup (context, voice, parameterIndex) : nullptr;
    }
};
