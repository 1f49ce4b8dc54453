// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** DK_ASSERT marks what a caller must hold to (block lengths, channel, bus, voice and
    slot indices): a call that breaks it stops a debug or sanitizer build at once, with
    the condition and its place, instead of being clamped away unseen. Release builds
    compile it to nothing and keep whatever safe behaviour the code has for a host that
    breaks the rule anyway.

    The audio layers use no JUCE headers, hence a macro of their own. It is on when
    DK_ASSERTIONS is 1 (the sanitizer build sets it) or, unless set, when NDEBUG is not
    defined. Stopping the process is the point: the audio thread only ever gets there
    after a caller broke a rule. */

#ifndef DK_ASSERTIONS
#ifdef NDEBUG
#define DK_ASSERTIONS 0
#else
#define DK_ASSERTIONS 1
#endif
#endif

#if DK_ASSERTIONS
#include <cstdio>
#include <cstdlib>

namespace dk
{
[[noreturn]] inline void preconditionFailed (const char* condition, const char* file, int line) noexcept
{
    std::fprintf (stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
    std::fflush (stderr);
    std::abort();
}
} // namespace dk

#define DK_ASSERT(condition)                                           \
    do                                                                 \
    {                                                                  \
        if (! (condition))                                             \
            ::dk::preconditionFailed (#condition, __FILE__, __LINE__); \
    } while (false)
#else
// Still compiled (never run), so a condition cannot rot unseen in release builds.
#define DK_ASSERT(condition)                 \
    do                                       \
    {                                        \
        (void) sizeof ((condition) ? 1 : 0); \
    } while (false)
#endif
