-- SPDX-License-Identifier: GPL-3.0-or-later
-- What Ardour makes of a plug-in's stepped parameters: for each parameter named, the
-- descriptor of the insert's automation control (the one its generic controls and automation
-- lanes are drawn from): its range, whether it is an integer, a switch or a list, and its
-- steps. Headless on Ardour's Dummy backend.
-- Settings from the environment: DK_PLUGIN (vst3, lv2, probe: the minimal VST3 of
-- stepped-vst3/), DK_PARAMS (the parameter names), DK_OUT (a scratch folder).
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN") or "vst3"
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
local s = create_session (os.getenv ("DK_OUT") .. "/session-descriptors-" .. kind, "s", 48000)
assert (s, "no session")
local track = s:new_audio_track (2, 2, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local find = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "FindPlugin.lua")
local plug
if kind == "lv2" then
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.LV2), ARDOUR.PluginType.LV2, "")
else
	local pname = kind == "probe" and "DK Stepped Probe" or "Dorvik Kalune"
	plug = ARDOUR.LuaAPI.new_plugin (s, find (pname, ARDOUR.PluginType.VST3), ARDOUR.PluginType.VST3, "")
end
assert (not plug:isnil (), "the plug-in did not load")
track:add_processor_by_index (plug, 0, nil, true)

local want, order = {}, {}
for w in (os.getenv ("DK_PARAMS") or ""):gmatch ("%S+") do
	want[w] = true
	order[#order + 1] = w
end
local found = {}
local a = plug:to_insert ():to_automatable ()
for p in a:all_automatable_params ():iter () do
	local d = a:automation_control (p, false):desc ()
	if want[d.label] then found[d.label] = d end
end
for _, label in ipairs (order) do
	local d = found[label]
	if d then
		print (string.format ("  %-16s %5g to %-5g integer %-3s switch %-3s list %-3s steps %-3s step %.4f", label, d.lower, d.upper,
			d.integer_step and "yes" or "no", d.toggled and "yes" or "no", d.enumeration and "yes" or "no",
			d.rangesteps > 1 and tostring (d.rangesteps) or "-", d.smallstep))
	else
		print (string.format ("  %-16s not listed", label))
	end
end
close_session ()
quit ()
