// SPDX-License-Identifier: GPL-3.0-or-later
// Fences an LV2 description that hosts read differently from the product's table. JUCE's
// LV2 wrapper describes each parameter as an LV2 parameter (a property the host sets with
// patch:Set messages), and a host such as Ardour takes its reset value and range from that
// description alone, read through lilv: a default, minimum or maximum off the table's, or
// a parameter it cannot set, would show up there and nowhere else.
#include "core/params/PitchParameterList.h"

#include <juce_core/juce_core.h>
#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace
{
const char* const pluginUri = "http://dorvik.invalid/plugins/kalune";

struct Described
{
    std::optional<float> defaultValue, minimum, maximum;
    juce::String range;
};

/** The built bundle as a lilv host loads it. */
class Lv2World
{
public:
    Lv2World() : world (lilv_world_new(), lilv_world_free)
    {
        const auto folder = juce::File (DK_LV2_PATH).getFullPathName() + "/";
        auto bundle = node (lilv_new_file_uri (world.get(), nullptr, folder.toRawUTF8()));
        lilv_world_load_bundle (world.get(), bundle.get());
        plugin = uri (pluginUri);
        lilv_world_load_resource (world.get(), plugin.get());
    }

    /** Each writable parameter by its id, with what a host reads of it. */
    std::map<juce::String, Described> writableParameters() const
    {
        std::map<juce::String, Described> result;
        const auto writable = uri ("http://lv2plug.in/ns/ext/patch#writable");
        LilvNodes* properties = lilv_world_find_nodes (world.get(), plugin.get(), writable.get(), nullptr);
        LILV_FOREACH (nodes, i, properties)
        {
            const LilvNode* property = lilv_nodes_get (properties, i);
            const auto id = juce::String (lilv_node_as_uri (property)).fromLastOccurrenceOf (":", false, false);
            auto& described = result[id];
            described.defaultValue = number (property, LILV_NS_LV2 "default");
            described.minimum = number (property, LILV_NS_LV2 "minimum");
            described.maximum = number (property, LILV_NS_LV2 "maximum");
            const auto range = get (property, LILV_NS_RDFS "range");
            if (range != nullptr && lilv_node_is_uri (range.get()))
                described.range = lilv_node_as_uri (range.get());
        }
        lilv_nodes_free (properties);
        return result;
    }

private:
    using Node = std::unique_ptr<LilvNode, void (*) (LilvNode*)>;

    static Node node (LilvNode* n) { return { n, lilv_node_free }; }
    Node uri (const char* text) const { return node (lilv_new_uri (world.get(), text)); }

    Node get (const LilvNode* subject, const char* predicate) const
    {
        return node (lilv_world_get (world.get(), subject, uri (predicate).get(), nullptr));
    }

    /** A number as a host takes it: a decimal or an integer literal. */
    std::optional<float> number (const LilvNode* subject, const char* predicate) const
    {
        const auto value = get (subject, predicate);
        if (value == nullptr)
            return std::nullopt;
        if (lilv_node_is_float (value.get()))
            return lilv_node_as_float (value.get());
        if (lilv_node_is_int (value.get()))
            return (float) lilv_node_as_int (value.get());
        return std::nullopt;
    }

    std::unique_ptr<LilvWorld, void (*) (LilvWorld*)> world;
    Node plugin { nullptr, lilv_node_free };
};
} // namespace

TEST (Lv2Description, EveryParameterIsWritableWithTheTableDefaultAndRange)
{
    const Lv2World world;
    const auto described = world.writableParameters();
    const PitchParameterList table;

    ASSERT_EQ (table.getParameters().size(), (size_t) PitchParameterList::numHostParameters);
    EXPECT_EQ (described.size(), (size_t) PitchParameterList::numHostParameters);
    for (const auto* p : table.getParameters())
    {
        const juce::String id (p->id);
        if (described.count (id) == 0)
        {
            ADD_FAILURE() << id << " is not writable, so a host cannot set it";
            continue;
        }
        const auto& d = described.at (id);
        EXPECT_EQ (d.range, "http://lv2plug.in/ns/ext/atom#Float") << id;

        // Plain values, as the host shows them and sends them back on a reset.
        if (! (d.defaultValue && d.minimum && d.maximum))
        {
            ADD_FAILURE() << id << " lacks a numeric default, minimum or maximum";
            continue;
        }
        EXPECT_FLOAT_EQ (*d.defaultValue, p->defaultValue) << id;
        EXPECT_FLOAT_EQ (*d.minimum, p->minimum) << id;
        EXPECT_FLOAT_EQ (*d.maximum, p->maximum) << id;
    }
}
