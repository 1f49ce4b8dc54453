// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Keeps the code a short block runs every time close together. At 64 samples a block
    runs in a few microseconds, and the instructions it fetches, not the ones it
    executes, set its cost: a rarely taken branch inlined into a per-block function
    spreads the hot path over more cache lines.

    DK_COLD: a function that runs seldom on a per-block path (a change of setting, a
    first block, a voice waking). GCC keeps it out of line, away from the hot code, and
    lays the branch that calls it out of the way.
    DK_OUT_OF_LINE: a function that may run every block but is not worth copying into
    each caller.
    DK_SELDOM (condition): a branch most blocks do not take (a reset, a new setting, a
    block longer than the buffers); its body is laid out after the path they run.
    DK_USUAL (condition): a branch most blocks take, laid out as that path. */
#if defined(__GNUC__)
#define DK_COLD __attribute__ ((cold, noinline))
#define DK_OUT_OF_LINE __attribute__ ((noinline))
#define DK_SELDOM(condition) __builtin_expect (static_cast<bool> (condition), 0)
#define DK_USUAL(condition) __builtin_expect (static_cast<bool> (condition), 1)
#else
#define DK_COLD
#define DK_OUT_OF_LINE
#define DK_SELDOM(condition) (condition)
#define DK_USUAL(condition) (condition)
#endif
