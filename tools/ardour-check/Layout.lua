-- SPDX-License-Identifier: GPL-3.0-or-later
-- What Ardour makes of the plug-in's buses on a track, headless on its Dummy backend at
-- 48 kHz: the first track of a saved session (DK_SESSION; the check script gives it a region),
-- strict I/O as set (DK_STRICT), the plug-in inserted first. Prints the insert's configuration
-- (plug-in inputs and outputs, the pin maps, the track's outputs and what reaches the master,
-- the panner's width), then exports DK_SECONDS of the session with the export preset
-- DK_EXPORT_PRESET (or Ardour's 16-bit WAV). DK_PANNER_OFF=1 bypasses the track's panner;
-- DK_PAN_WIDTH sets the panner's width (-1 to 1) and DK_TO_MASTER the track's connections to
-- the master before the export.
-- DK_PLUGIN: vst3, lv2, fat1, tones (tools/ardour-check/WideTones.lua) or none.
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN") or "none"
local strict = (os.getenv ("DK_STRICT") or "1") == "1"
local seconds = tonumber (os.getenv ("DK_SECONDS") or "2")
local folder = os.getenv ("DK_OUT")
local name = os.getenv ("DK_NAME") or "layout"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
backend:set_buffer_size (1024)
-- A saved session, reopened as a producer's project is.
local s = load_session (os.getenv ("DK_SESSION"), "s")
assert (s, "no session")
local track
for t in s:get_tracks ():iter () do track = t break end
track:set_strict_io (strict)

local find = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "FindPlugin.lua")
local export = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Export.lua")

local plug
if kind == "vst3" then
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.VST3), ARDOUR.PluginType.VST3, "")
elseif kind == "lv2" then
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.LV2), ARDOUR.PluginType.LV2, "")
elseif kind == "tones" then
	plug = ARDOUR.LuaAPI.new_luaproc (s, "DK Wide Tones")
elseif kind == "fat1" then
	plug = ARDOUR.LuaAPI.new_plugin (s, "http://gareus.org/oss/lv2/fat1", ARDOUR.PluginType.LV2, "")
end
if plug then
	assert (not plug:isnil (), "the plug-in did not load")
	track:add_processor_by_index (plug, 0, nil, true)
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

-- Ardour connects a track's new outputs in a thread of its own: the connections are read
-- once they have held still for half a second.
local out, master = track:output (), s:master_out ():input ()
local function connections ()
	local t = {}
	for i = 0, out:n_ports ():n_audio () - 1 do
		for j = 0, master:n_ports ():n_audio () - 1 do
			if out:audio (i):connected_to (master:audio (j):name ()) then t[#t + 1] = string.format ("track out %d -> master in %d", i + 1, j + 1) end
		end
	end
	return table.concat (t, "\n")
end
local seen, still = connections (), 0
while still < 500 do
	ARDOUR.LuaAPI.usleep (50000)
	local now = connections ()
	still = now == seen and still + 50 or 0
	seen = now
end
print (string.format ("track outputs %d", track:n_outputs ():n_audio ()))
print (seen)

if os.getenv ("DK_PANNER_OFF") == "1" then track:panner_shell ():set_bypassed (true) end
-- DK_TO_MASTER="<track output>:<master input> ...": the track reaches the master by these alone.
if os.getenv ("DK_TO_MASTER") then
	for i = 0, out:n_ports ():n_audio () - 1 do out:audio (i):disconnect_all () end
	for from, to in os.getenv ("DK_TO_MASTER"):gmatch ("(%d+):(%d+)") do
		out:audio (tonumber (from) - 1):connect (master:audio (tonumber (to) - 1):name ())
		print (string.format ("track out %s -> master in %s (set)", from, to))
	end
end
local width = track:pan_width_control ()
if not width:isnil () and os.getenv ("DK_PAN_WIDTH") then
	width:set_value (tonumber (os.getenv ("DK_PAN_WIDTH")), PBD.GroupControlDisposition.NoGroup)
end
print ("panner width " .. (width:isnil () and "none" or string.format ("%g", width:get_value ())))

export (s, folder, name, math.floor (seconds * 48000), os.getenv ("DK_EXPORT_PRESET"))
close_session ()
quit ()
