// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Marks a function whose loops work sample by sample (no sum across samples, no
    fused multiply-add): on x86-64 it is compiled twice, for AVX and for the baseline,
    and the loader picks the one the processor runs. Each sample takes the same steps in
    either, so the output has the same bits; AVX does eight samples where SSE does four.
    Not under the thread sanitizer: the loader runs the clones' chooser before the
    sanitizer's runtime is up, and the instrumented chooser crashes the program. */
#if defined(__SANITIZE_THREAD__)
#define DK_NO_WIDE_LOOPS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DK_NO_WIDE_LOOPS 1
#endif
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && ! defined(DK_NO_WIDE_LOOPS)
#define DK_WIDE_LOOPS __attribute__ ((target_clones ("avx", "default")))
#define DK_WIDE_LOOPS_ON 1
#else
#define DK_WIDE_LOOPS
#define DK_WIDE_LOOPS_ON 0
#endif

/** For wide code chosen at run time instead (a target ("avx") function beside a narrow
    one, which the thread sanitizer runs as well): whether the processor has AVX. Safe in
    a static initialiser, before the runtime has looked at the processor itself. */
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define DK_AVX_AT_RUN_TIME 1
inline bool processorHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}
#else
#define DK_AVX_AT_RUN_TIME 0
#endif
