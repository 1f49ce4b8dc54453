// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 run through lilv with the port buffers laid out as an LV2 host may lay them:
// an input may share its own output's buffer, and nothing forbids a host to give two ports
// one buffer. Whatever the layout, every output the host gives a buffer of its own must
// carry what it carries when every port has its own buffer.
#include <lilv/lilv.h>
// JUCE's copy of the LV2 headers comes first in the include path; its atom utilities trip a
// warning of ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// What the plug-in takes from the heap while a block runs, on the thread that runs it: JUCE's
// buffers take theirs with malloc, which the operator new counter does not see. Sanitizer
// builds keep their own allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DK_TEST_KEEPS_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DK_TEST_KEEPS_ALLOCATOR 1
#endif
#endif
static thread_local bool countingMallocs = false;
static long mallocs = 0;
#ifdef DK_TEST_KEEPS_ALLOCATOR
constexpr bool countsMallocs = false;
#else
constexpr bool countsMallocs = true;

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        mallocs += countingMallocs;
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        mallocs += countingMallocs;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        mallocs += countingMallocs;
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        __libc_free (p);
    }
}
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr int numBlocks = 240;
constexpr int numInputs = 2, numOutputs = 28;

// The URID map of the test's own host.
std::map<std::string, LV2_URID>& uridTable()
{
    static std::map<std::string, LV2_URID> table;
    return table;
}

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    auto& table = uridTable();
    return table.emplace (uri, (LV2_URID) table.size() + 1).first->second;
}

const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    for (const auto& [uri, id] : uridTable())
        if (id == urid)
            return uri.c_str();
    return nullptr;
}

/** Which buffer each audio port is connected to: ports that name one index share it. The
    layouts follow one another block by block, so a host that moves its ports between blocks
    is covered too. */
struct Layout
{
    int inputs[numInputs];
    int outputs[numOutputs];
};

// Buffers 0 and 1 are kept for the inputs, 2 to 29 for the outputs.
constexpr Layout layout (int in0, int in1, int sharedOutput = -1, int sharedWith = -1)
{
    Layout l { { in0, in1 }, {} };
    for (int i = 0; i < numOutputs; ++i)
        l.outputs[i] = i == sharedOutput ? sharedWith + 2 : i + 2;
    return l;
}

constexpr Layout apart = layout (0, 1);
constexpr Layout inPlace = layout (2, 3);              // each input in its own output's buffer
constexpr Layout outputsShared = layout (0, 1, 2, 0);  // Voice 1's left output in the main left's
constexpr Layout inputInAnotherOutput = layout (0, 2); // the right input in the main left output

struct Case
{
    const char* name;
    std::vector<Layout> layouts;
};

/** The plug-in with Voice 1 a fifth up, fed a tone on the left input and the same tone
    softer on the right, as a host lays its ports out: every output sample of every block. */
class Lv2Run
{
public:
    Lv2Run()
    {
        world = lilv_world_new();
        const auto bundleUri = "file://" + std::string (DK_LV2_PATH) + "/";
        bundle = lilv_new_uri (world, bundleUri.c_str());
        lilv_world_load_bundle (world, bundle);
        const auto* plugins = lilv_world_get_all_plugins (world);
        LILV_FOREACH (plugins, it, plugins)
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (lilv_plugins_get (plugins, it)), bundle))
            plugin = lilv_plugins_get (plugins, it);
    }

    ~Lv2Run()
    {
        lilv_node_free (bundle);
        lilv_world_free (world);
    }

    const LilvPlugin* plugin = nullptr;
    long mallocsAfterTheFirstBlocks = 0; // in the last run's blocks after the first eight

    // outputs[block][channel][sample]; the blocks' lengths follow one another as the layouts do
    std::vector<std::vector<std::vector<float>>> run (const std::vector<Layout>& layouts, const std::vector<int>& lengths = { block })
    {
        static LV2_URID_Map map { nullptr, mapUri };
        static LV2_URID_Unmap unmap { nullptr, unmapUri };
        const int32_t maxBlock = block, sequenceSize = 8192;
        const auto intType = mapUri (nullptr, LV2_ATOM__Int);
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        auto* instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
            return {};

        // The ports that are not audio: control ports at their defaults, atom sequences.
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> controls (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
        std::vector<std::vector<uint64_t>> atoms (numPorts, std::vector<uint64_t> (sequenceSize / 8));
        std::vector<uint32_t> audioIn, audioOut, atomIn, atomOut;
        auto* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
                (isInput ? audioIn : audioOut).push_back (p);
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                (isInput ? atomIn : atomOut).push_back (p);
                lilv_instance_connect_port (instance, p, atoms[p].data());
            }
            else
            {
                controls[p] = std::isnan (controls[p]) ? 0.0f : controls[p];
                lilv_instance_connect_port (instance, p, &controls[p]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        EXPECT_EQ (audioIn.size(), (size_t) numInputs);
        EXPECT_EQ (audioOut.size(), (size_t) numOutputs);
        if (audioIn.size() != (size_t) numInputs || audioOut.size() != (size_t) numOutputs)
            return {};
        lilv_instance_activate (instance);

        std::vector<std::vector<float>> buffers (numInputs + numOutputs, std::vector<float> (block));
        std::vector<std::vector<std::vector<float>>> result;
        double phase = 0.0;
        mallocsAfterTheFirstBlocks = 0;
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto length = lengths[(size_t) b % lengths.size()];
            for (auto p : atomIn)
                writeInputEvents (atoms[p].data(), sequenceSize, b == 0);
            for (auto p : atomOut)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
                sequence->atom.size = sequenceSize - sizeof (LV2_Atom);
                sequence->atom.type = 0;
            }

            // A buffer the host shares with an output is filled with the input before the block.
            const auto& l = layouts[(size_t) b % layouts.size()];
            for (int k = 0; k < length; ++k, phase += 2.0 * 3.141592653589793 * 220.0 / rate)
            {
                const auto tone = (float) (0.25 * std::sin (phase) + 0.1 * std::sin (2.0 * phase) + 0.05 * std::sin (3.0 * phase));
                buffers[(size_t) l.inputs[0]][(size_t) k] = tone;
                buffers[(size_t) l.inputs[1]][(size_t) k] = 0.5f * tone;
            }
            for (int i = 0; i < numInputs; ++i)
                lilv_instance_connect_port (instance, audioIn[(size_t) i], buffers[(size_t) l.inputs[i]].data());
            for (int i = 0; i < numOutputs; ++i)
                lilv_instance_connect_port (instance, audioOut[(size_t) i], buffers[(size_t) l.outputs[i]].data());
            const auto before = mallocs;
            countingMallocs = b >= 8;
            lilv_instance_run (instance, (uint32_t) length);
            countingMallocs = false;
            mallocsAfterTheFirstBlocks += mallocs - before;

            result.emplace_back();
            for (int i = 0; i < numOutputs; ++i)
                result.back().emplace_back (buffers[(size_t) l.outputs[i]].begin(), buffers[(size_t) l.outputs[i]].begin() + length);
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        return result;
    }

private:
    // In the first block, Voice 1 is set a fifth up, as a host hands a fresh instance its patch.
    static void writeInputEvents (uint64_t* memory, int size, bool first)
    {
        LV2_URID_Map map { nullptr, mapUri };
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map);
        lv2_atom_forge_set_buffer (&forge, (uint8_t*) memory, (size_t) size);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (first)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, mapUri (nullptr, LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, mapUri (nullptr, LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, mapUri (nullptr, "http://dorvik.invalid/plugins/kalune:Voice1Pitch"));
            lv2_atom_forge_key (&forge, mapUri (nullptr, LV2_PATCH__value));
            lv2_atom_forge_float (&forge, 7.0f);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
    }

    LilvWorld* world = nullptr;
    LilvNode* bundle = nullptr;
};

double rmsOfSecondHalf (const std::vector<std::vector<std::vector<float>>>& out, int channel)
{
    double sum = 0.0;
    long count = 0;
    for (size_t b = out.size() / 2; b < out.size(); ++b)
        for (auto s : out[b][(size_t) channel])
            sum += (double) s * s, ++count;
    return std::sqrt (sum / (double) std::max (count, 1L));
}

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Lv2PortBuffers : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (Lv2PortBuffers, EveryOutputOfItsOwnCarriesWhatItDoesWithEveryPortApart)
{
    Lv2Run host;
    ASSERT_NE (host.plugin, nullptr) << DK_LV2_PATH;
    const auto expected = host.run ({ apart });
    ASSERT_EQ (expected.size(), (size_t) numBlocks);
    // The fifth up sounds on the main output and on Voice 1's own, so a fault in either shows.
    ASSERT_GT (rmsOfSecondHalf (expected, 0), 0.02);
    ASSERT_GT (rmsOfSecondHalf (expected, 2), 0.02);
    ASSERT_GT (rmsOfSecondHalf (expected, 3), 0.02);

    const auto& layouts = GetParam().layouts;
    const auto got = host.run (layouts);
    ASSERT_EQ (got.size(), (size_t) numBlocks);
    int firstWrongBlock = -1, wrongChannel = -1;
    for (int b = 0; b < numBlocks && firstWrongBlock < 0; ++b)
    {
        const auto& l = layouts[(size_t) b % layouts.size()];
        for (int c = 0; c < numOutputs && firstWrongBlock < 0; ++c)
        {
            int sharers = 0;
            for (int other = 0; other < numOutputs; ++other)
                sharers += l.outputs[other] == l.outputs[c];
            if (sharers == 1 && got[(size_t) b][(size_t) c] != expected[(size_t) b][(size_t) c])
                firstWrongBlock = b, wrongChannel = c;
        }
    }
    EXPECT_EQ (firstWrongBlock, -1) << "output channel " << wrongChannel;
}

// Hosts run shorter blocks where they split a cycle (a loop's end, an automation event).
TEST (Lv2PortBuffersBlocks, BlocksOfChangingLengthDoNotAllocate)
{
    if (! countsMallocs)
        GTEST_SKIP() << "a sanitizer's allocator";
    Lv2Run host;
    ASSERT_NE (host.plugin, nullptr) << DK_LV2_PATH;
    std::vector<std::vector<std::vector<float>>> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        outputs[k] = host.run ({ k == 0 ? apart : outputsShared }, { block, 17, block, 40, 1 });
        ASSERT_EQ (outputs[k].size(), (size_t) numBlocks);
        EXPECT_EQ (host.mallocsAfterTheFirstBlocks, 0) << (k == 0 ? "every port apart" : "two outputs in one buffer");
    }
    // The main right output has a buffer of its own in both.
    for (int b = 0; b < numBlocks; ++b)
        ASSERT_EQ (outputs[1][(size_t) b][1], outputs[0][(size_t) b][1]) << "block " << b;
}

INSTANTIATE_TEST_SUITE_P (
    HostLayouts, Lv2PortBuffers,
    ::testing::Values (Case { "EveryPortApart", { apart } },
                       Case { "EachInputInItsOwnOutput", { inPlace } },
                       Case { "TwoOutputsInOneBuffer", { outputsShared } },
                       Case { "AnInputInAnotherOutput", { inputInAnotherOutput } },
                       // A host that moves its ports between blocks: each layout follows another.
                       Case { "LayoutsChangingEveryBlock", { apart, inputInAnotherOutput, inPlace, outputsShared, inPlace } }),
    [] (const auto& info) { return std::string (info.param.name); });
