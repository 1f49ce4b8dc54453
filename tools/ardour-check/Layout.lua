-- SPDX-License-Identifier: GPL-3.0-or-later
-- What Ardour makes of the plug-in's buses on a track, headless on its Dummy backend at
-- 48 kHz: a track of DK_TRACK_CHANNELS (1 or 2) channels playing the test voice, strict I/O
-- as set (DK_STRICT), the plug-in inserted after the voice. Prints the insert's configuration
-- (plug-in inputs and outputs, the pin maps, the track's outputs and what reaches the
-- master), then exports DK_SECONDS of the track. DK_PANNER_OFF=1 bypasses the track's
-- panner; DK_TAP=k feeds the master's first input from the track's output k alone.
-- DK_PLUGIN: vst3, lv2, fat1, or copy (tools/ardour-check/WideCopy.lua, installed with
-- DK_WIDTH outputs as "DK Wide Copy <width>").
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN") or "none"
local strict = (os.getenv ("DK_STRICT") or "1") == "1"
local channels = tonumber (os.getenv ("DK_TRACK_CHANNELS") or "1")
local seconds = tonumber (os.getenv ("DK_SECONDS") or "2")
local folder = os.getenv ("DK_OUT")
local name = os.getenv ("DK_NAME") or "layout"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
backend:set_buffer_size (1024)
local s = create_session (folder .. "/session-" .. name, "s", 48000)
assert (s, "no session")
local track = s:new_audio_track (channels, channels, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
track:set_strict_io (strict)
local gen = ARDOUR.LuaAPI.new_luaproc (s, "DK Test Voice")
assert (not gen:isnil (), "the test voice script is not installed")
track:add_processor_by_index (gen, 0, nil, true)

local find = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "FindPlugin.lua")
local export = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Export.lua")

local plug
if kind == "vst3" then
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.VST3), ARDOUR.PluginType.VST3, "")
elseif kind == "lv2" then
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.LV2), ARDOUR.PluginType.LV2, "")
elseif kind == "copy" then
	plug = ARDOUR.LuaAPI.new_luaproc (s, "DK Wide Copy " .. (os.getenv ("DK_WIDTH") or "28"))
elseif kind == "fat1" then
	plug = ARDOUR.LuaAPI.new_plugin (s, "http://gareus.org/oss/lv2/fat1", ARDOUR.PluginType.LV2, "")
end
if plug then
	assert (not plug:isnil (), "the plug-in did not load")
	track:add_processor_by_index (plug, 1, nil, true)
	local pi = plug:to_insert ()
	print (string.format ("plugin in %d out %d (natural in %d out %d), instances %d",
		pi:input_streams ():n_audio (), pi:output_streams ():n_audio (),
		pi:natural_input_streams ():n_audio (), pi:natural_output_streams ():n_audio (), pi:get_count ()))
	local function map (m, what, count)
		local t = {}
		for i = 0, count - 1 do
			local v = m:get (ARDOUR.DataType ("audio"), i)
			t[#t + 1] = string.format ("%d->%s", i + 1, v < 4294967295 and tostring (v + 1) or "-")
		end
		print (what .. " " .. table.concat (t, " "))
	end
	map (pi:input_map (0), "input map (track -> plug-in)", pi:input_streams ():n_audio ())
	map (pi:output_map (0), "output map (plug-in -> track)", pi:natural_output_streams ():n_audio ())
end
print (string.format ("track outputs %d", track:n_outputs ():n_audio ()))
if os.getenv ("DK_PANNER_OFF") == "1" then track:panner_shell ():set_bypassed (true) end
local out = track:output ()
local master = s:master_out ():input ()
for i = 0, out:n_ports ():n_audio () - 1 do
	local p = out:audio (i)
	local c = {}
	for j = 0, master:n_ports ():n_audio () - 1 do
		if p:connected_to (master:audio (j):name ()) then c[#c + 1] = "master in " .. (j + 1) end
	end
	if #c > 0 then print (string.format ("track out %d -> %s", i + 1, table.concat (c, ", "))) end
end

-- DK_TAP=k: the track's output k alone feeds the master's first input.
local tap = tonumber (os.getenv ("DK_TAP") or "0")
if tap > 0 then
	for i = 0, out:n_ports ():n_audio () - 1 do out:audio (i):disconnect_all () end
	out:audio (tap - 1):connect (master:audio (0):name ())
	print (string.format ("track out %d alone -> master in 1", tap))
end

export (s, folder, name, math.floor (seconds * 48000))
close_session ()
quit ()
