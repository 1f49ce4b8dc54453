// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's side of the parameter road: binding the list, values and ramp targets
// handed over from any thread, randomisation and display feedback.
#include "core/kernel/DSPKernel.h"

#include "core/params/ParameterBufferList.h"
#include "core/params/ParameterList.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

void DSPKernel::setParameterList (ParameterList* list)
{
    if (listBound || list == nullptr)
        return;

    parameterList.reset (list);
    const auto n = (size_t) list->getNumSlots();
    displayValues.resize (n);
    displayValueCounts.assign (n, 0);
    changedFlags.reset (new std::atomic<bool>[n]);
    pendingValues.reset (new std::atomic<bool>[n]);
    requests.reset (new std::atomic<uint64_t>[n]);
    posting.reset (new std::atomic<bool>[n]);
    feedbackSamples.reset (new float[n]);
    std::fill (feedbackSamples.get(), feedbackSamples.get() + n, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < n; ++i)
    {
        changedFlags[i].store (false);
        pendingValues[i].store (false);
        requests[i].store (0);
        posting[i].store (false);
    }

    for (auto* p : list->getParameters())
        if (auto* ramp = p->getRamp())
            ramp->notifyPostsTo (&rampTargetsPosted, 1u);

    for (int index = 0; index < (int) n; ++index)
    {
        const auto& slot = list->getSlot (index);
        if (slot.displayValueCount > 0)
        {
            displayValueCounts[(size_t) index] = slot.displayValueCount;
            displayValues[(size_t) index].reset (new std::atomic<float>[(size_t) slot.displayValueCount]);
            for (int k = 0; k < slot.displayValueCount; ++k)
                displayValues[(size_t) index][(size_t) k].store (0.0f);
        }

        auto* p = list->getParameter (index);
        if (p == nullptr || p->destinationList == nullptr)
            continue;
        if (! p->destinationList->empty())
            destinationChoosers.push_back (p);
        for (auto& destination : *p->destinationList)
        {
            const auto target = mapParameterName (destination.name);
            for (auto* candidate : list->getParameters())
            {
                if (candidate->id == target)
                {
                    destination.boundParameter = candidate;
                    break;
                }
            }
        }
    }
    markedSlots.assign (destinationChoosers.size(), -1);
    nextMarkedSlots.assign (destinationChoosers.size(), -1);
    rowParameters.assign (n, nullptr);
    listBound = true;
}

void DSPKernel::setFeedbackRows (const std::vector<int>& slots)
{
    if (parameterList == nullptr)
        return;

    for (const auto& row : feedbackRows)
        rowParameters[(size_t) row.first] = nullptr;
    feedbackRows.clear();
    for (int index : slots)
    {
        auto* p = parameterList->getParameter (index);
        if (p == nullptr || index >= (int) displayValues.size() || displayValues[(size_t) index] == nullptr)
            continue;
        feedbackRows.emplace_back (index, p);
        rowParameters[(size_t) index] = p;
        feedbackSamples[(size_t) index] = std::numeric_limits<float>::quiet_NaN();
    }
    feedbackStale = true;
}

void DSPKernel::setParameterValue (int index, float v, uint64_t rampLength)
{
    auto* p = parameterList != nullptr ? parameterList->getParameter (index) : nullptr;
    if (p == nullptr)
        throw std::out_of_range ("not a parameter: " + std::to_string (index));

    // Hosts and restored states can send anything; a value that is not a number
    // changes nothing.
    if (! std::isfinite (v))
        return;

    const float s = p->scale;
    auto* ramp = p->getRamp();

    if (ramp == nullptr)
    {
        // The audio thread hands it to setParameter at the start of its next block.
        p->smoothing.setHeldValue (p->constrain (v) * s);
        pendingValues[(size_t) index].store (true, std::memory_order_release);
        anyValuePending.store (true, std::memory_order_release);
        return;
    }

    // The value and its length travel as one word, and one thread at a time turns the
    // latest word into the reported value and the ramp's target: two threads setting
    // one parameter cannot leave the two apart.
    const auto length = (uint32_t) std::min<uint64_t> (std::max<uint64_t> (rampLength, controlBlock.load()), 0xfffffffeu);
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    requests[(size_t) index].store (((uint64_t) length << 32) | bits);

    auto& busy = posting[(size_t) index];
    for (;;)
    {
        // Another thread posting now sees this request when it looks again.
        if (busy.exchange (true))
            return;
        const auto word = requests[(size_t) index].load();
        uint32_t valueBits = (uint32_t) (word & 0xffffffffu);
        float value;
        std::memcpy (&value, &valueBits, sizeof (value));
        postSmoothedValue (*p, value, word >> 32);
        busy.store (false);
        if (requests[(size_t) index].load() == word)
            return;
    }
}

void DSPKernel::postSmoothedValue (Parameter& p, float v, uint64_t length)
{
    const float s = p.scale;
    float target;
    if (p.hasValueList())
    {
        const float last = (float) p.valueList.size() - 1.0f;
        const float storedIndex = std::clamp (v, 0.0f, std::min (p.maximum, last));
        p.storedIndex.store (storedIndex, std::memory_order_relaxed);
        target = p.valueList[(size_t) std::round (storedIndex)];
    }
    else
    {
        const float lo = p.minimum * s, hi = p.maximum * s;
        target = std::clamp (v * s, std::min (lo, hi), std::max (lo, hi));
        if (p.smoothing.isDiscrete())
            target = std::round (target);
    }

    p.smoothing.setHeldValue (target);
    p.getRamp()->postTarget (target, length);
}

float DSPKernel::getParameterValue (int index) const
{
    auto* p = parameterList != nullptr ? parameterList->getParameter (index) : nullptr;
    if (p == nullptr)
        throw std::out_of_range ("not a parameter: " + std::to_string (index));

    return valueOf (*p);
}

float DSPKernel::valueOf (const Parameter& p) noexcept
{
    if (p.hasValueList() && p.getRamp() != nullptr)
        return p.storedIndex.load (std::memory_order_relaxed);
    return p.smoothing.getHeldValue() / p.scale;
}

std::vector<std::pair<Parameter*, float>> DSPKernel::randomParameterValues()
{
    resetRequested = true;

    std::vector<std::pair<Parameter*, float>> result;
    if (parameterList == nullptr)
        return result;

    std::map<int, float> chosen;
    const auto exclusions = parameterList->getRandomiseExclusions();
    const std::set<int64_t> excluded (exclusions.begin(), exclusions.end());

    for (auto* p : parameterList->getParameters())
    {
        if (excluded.count (p->index) != 0)
            continue;

        float value;
        if (p->type == ParameterType::onOff)
        {
            value = randomiseRandom.next() % 1000 > 500 ? 1.0f : 0.0f;
        }
        else
        {
            const float r = (float) randomiseRandom.next() / (float) RandomSource::maxValue;
            if (p->toPlain != nullptr)
            {
                value = r;
                p->toPlain (p->minimum, p->maximum, &value, 1);
            }
            else
            {
                value = p->minimum + (p->maximum - p->minimum) * r;
            }
            if (p->type == ParameterType::integer)
                value = std::round (value);
        }

        value = randomiseParameter (chosen, p->index, value);
        chosen[p->index] = value;
        result.emplace_back (p, value);
    }
    return result;
}

void DSPKernel::settleParameterRamps()
{
    if (parameterList == nullptr)
        return;
    for (auto* p : parameterList->getParameters())
        if (auto* ramp = p->getRamp())
            ramp->applyPendingTargetImmediately();
    // The next block renders every ramp from where it now stands.
    rampTargetsPosted.fetch_or (1u, std::memory_order_release);
}

void DSPKernel::updateParameterFeedback (ParameterBufferList& buffers)
{
    if (! editorOpen.load (std::memory_order_relaxed) || parameterList == nullptr)
        return;

    // A row's buffer moves only when a block began by handing over new values or ramp
    // targets, while a ramp glides on from an earlier target, or when a modulation source
    // writes to it; and sources write only to the parameters their chosen destinations
    // bind, which change only with a handed-over value.
    const bool stale = std::exchange (feedbackStale, false);
    if (stale)
        markChosenDestinations();
    const bool everyRow = stale || rampsWereMoving;
    rampsWereMoving = buffers.hasMovingRamps();

    if (everyRow)
    {
        for (const auto& [index, p] : feedbackRows)
            showFeedbackRow (buffers, index, *p);
        return;
    }
    for (size_t m = 0; m < markedCount; ++m)
    {
        const int index = markedSlots[m];
        if (const auto* p = rowParameters[(size_t) index])
            showFeedbackRow (buffers, index, *p);
    }
}

void DSPKernel::showFeedbackRow (ParameterBufferList& buffers, int index, const Parameter& p)
{
    const float* buffer = buffers.readBuffer (0, (uint64_t) index);
    if (buffer == nullptr)
        return;
    const float sample = buffer[0];
    // A value the display already shows needs no conversion again.
    if (sample == feedbackSamples[(size_t) index])
        return;
    feedbackSamples[(size_t) index] = sample;

    float value;
    if (p.hasValueList())
        value = p.nearestValueIndex (sample, 0.0f);
    else
        value = std::clamp (sample / p.scale, p.minimum, p.maximum);

    float normalised;
    if (p.toNormalised != nullptr)
    {
        normalised = value;
        p.toNormalised (p.minimum, p.maximum, &normalised, 1);
    }
    else
    {
        normalised = p.maximum != p.minimum ? (value - p.minimum) / (p.maximum - p.minimum) : 0.0f;
    }
    displayValues[(size_t) index][0].store (normalised, std::memory_order_relaxed);
}

void DSPKernel::markChosenDestinations()
{
    // The new marks are set before the old ones are cleared, so a parameter that stays
    // marked never reads as unmarked in between.
    size_t count = 0;
    for (auto* p : destinationChoosers)
    {
        const int chosen = (int) getParameterValue (p->index);
        if (chosen < 0 || chosen >= (int) p->destinationList->size())
            continue;
        const auto* bound = (*p->destinationList)[(size_t) chosen].boundParameter;
        if (bound == nullptr || bound->index < 0 || bound->index >= (int) displayValues.size())
            continue;
        changedFlags[(size_t) bound->index].store (true, std::memory_order_relaxed);
        nextMarkedSlots[count++] = bound->index;
    }

    for (size_t m = 0; m < markedCount; ++m)
    {
        const int old = markedSlots[m];
        if (std::find (nextMarkedSlots.begin(), nextMarkedSlots.begin() + (std::ptrdiff_t) count, old) == nextMarkedSlots.begin() + (std::ptrdiff_t) count)
            changedFlags[(size_t) old].store (false, std::memory_order_relaxed);
    }
    std::swap (markedSlots, nextMarkedSlots);
    markedCount = count;
}

void DSPKernel::beginProcess (int bus)
{
    // Called for every bus of every block: a plain load first keeps the usual case
    // (nothing asked for, nothing posted) off the locked exchanges.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false))
        reset();

    if (bus != 0 || parameterList == nullptr)
        return;

    if (anyValuePending.load (std::memory_order_relaxed) && anyValuePending.exchange (false, std::memory_order_acquire))
    {
        feedbackStale = true;
        for (auto* p : parameterList->getParameters())
            if (pendingValues[(size_t) p->index].exchange (false, std::memory_order_acquire))
                setParameter (p->index, p->smoothing.getHeldValue() / p->scale);
    }

    if (rampTargetsPosted.load (std::memory_order_relaxed) == 0 || rampTargetsPosted.exchange (0, std::memory_order_acquire) == 0)
        return;
    feedbackStale = true;
    for (auto* p : parameterList->getParameters())
        if (auto* ramp = p->getRamp())
            ramp->applyPendingTarget (parameterList->rampLength);
    rampTargetsMoved = true;
}
