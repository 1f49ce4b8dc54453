-- SPDX-License-Identifier: GPL-3.0-or-later
-- Inserts the plug-in on a new mono track and counts the controls Ardour shows at other than
-- their default, naming up to five of them with the value shown and the default.
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
local s = create_session (os.getenv ("DK_OUT") .. "/controls-" .. kind, "s", 48000)
assert (s, "no session")
local track = s:new_audio_track (1, 1, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local plug
if kind == "fat1" then
	plug = ARDOUR.LuaAPI.new_plugin (s, "http://gareus.org/oss/lv2/fat1", ARDOUR.PluginType.LV2, "")
else
	local ptype = kind == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == "Dorvik Kalune" and p.type == ptype then
			plug = ARDOUR.LuaAPI.new_plugin (s, p.unique_id, ptype, "")
		end
	end
end
assert (plug and not plug:isnil (), "the plug-in did not load")
track:add_processor_by_index (plug, 0, nil, true)
ARDOUR.LuaAPI.usleep (300000)
local count, off, named = 0, 0, {}
for p in plug:to_automatable ():all_automatable_params ():iter () do
	local c = plug:to_automatable ():automation_control (p, false)
	count = count + 1
	if math.abs (c:get_value () - c:normal ()) > 1e-6 then
		off = off + 1
		if #named < 5 then
			table.insert (named, string.format ("%s %g (default %g)", c:name ():gsub ("^.*:", ""), c:get_value (), c:normal ()))
		end
	end
end
print (string.format ("controls %d, at other than their default %d%s", count, off, #named > 0 and (": " .. table.concat (named, ", ")) or ""))
close_session ()
quit ()
