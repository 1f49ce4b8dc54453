-- SPDX-License-Identifier: GPL-3.0-or-later
-- Notes from a MIDI track played into the plug-in on a vocal track, headless on Ardour's
-- Dummy backend at 48 kHz, and exported: scripts/ardour-check-midi.sh measures when the
-- MIDI voices start against the notes. The vocal track sings a steady tone (SteadyVoice.lua),
-- so only the path of the notes decides when a voice starts; harmony voice 1 is off, so the
-- export holds the MIDI voices alone. The notes reach the plug-in by one of three routes:
--   sidechain  a MIDI sidechain input of the plug-in's insert, the MIDI pin mapped to it
--              (what a producer does in the insert's pin connections);
--   input      a MIDI port added to the vocal track's input, the MIDI track's output
--              connected to it (input-cue: the track's monitoring on input and disk);
--   bus        the plug-in on an audio bus with a MIDI input port, fed by the vocal track
--              and by the MIDI track.
-- Prints how far Ardour reads the MIDI track ahead on that route. Settings come from the
-- environment: DK_PLUGIN (vst3, lv2, fat1), DK_ROUTE, DK_REALTIME (1 = RealTime on), DK_OUT,
-- DK_NAME, DK_NOTES (seconds of the note-ons, at 120 beats a minute on the beat).
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN") or "vst3"
local route = os.getenv ("DK_ROUTE") or "sidechain"
local folder = os.getenv ("DK_OUT")
local name = os.getenv ("DK_NAME") or "midi-timing"
local seconds = 5

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
backend:set_buffer_size (tonumber (os.getenv ("DK_BLOCK") or "1024"))
local s = create_session (folder .. "/session-" .. name, "s", 48000)
assert (s, "no session")

local voc = s:new_audio_track (1, 1, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local gen = ARDOUR.LuaAPI.new_luaproc (s, "DK Steady Voice")
assert (not gen:isnil (), "the steady voice script is not installed")
voc:add_processor_by_index (gen, 0, nil, true)
voc:set_strict_io (true)

-- The notes: a MIDI region on the MIDI track. Ardour's Lua cannot import a file headless, so
-- the region is a bounce of the empty track, then filled through its model.
local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local notes = s:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, "Notes", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
local nt = notes:to_track ()
local region = nt:bounce_range (0, 48000 * seconds, ARDOUR.InterThreadInfo (), nt:main_outs (), false, "notes", false)
assert (not region:isnil (), "no MIDI region")
local model = region:to_midiregion ():midi_source (0):model ()
local cmd = model:new_note_diff_command ("notes")
local keys = { 72, 76, 79, 84 }
local i = 0
for t in (os.getenv ("DK_NOTES") or "1 2 3 4"):gmatch ("%S+") do
	i = i + 1
	-- At 120 beats a minute a beat is half a second; each note lasts one.
	cmd:add (ARDOUR.LuaAPI.new_noteptr (1, Temporal.Beats (math.floor (2 * tonumber (t)), 0), Temporal.Beats (1, 0), keys[(i - 1) % #keys + 1], 100))
end
model:apply_command (s, cmd)
nt:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)

local find = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "FindPlugin.lua")
local export = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Export.lua")
local plug
if kind == "fat1" then
	-- A stock plug-in with a MIDI input and a latency of its own: what Ardour computes for
	-- the notes' path does not depend on our plug-in.
	plug = ARDOUR.LuaAPI.new_plugin (s, "http://gareus.org/oss/lv2/fat1", ARDOUR.PluginType.LV2, "")
else
	local ptype = kind == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	plug = ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ptype), ptype, "")
end
assert (not plug:isnil (), "the plug-in did not load")
local pi = plug:to_insert ()

-- Parameters by name: the VST3's are plug-in parameters, the LV2's plug-in properties; both
-- are the insert's automation controls, whose labels are the parameter IDs.
local function set (label, value)
	local a = pi:to_automatable ()
	for p in a:all_automatable_params ():iter () do
		local ac = a:automation_control (p, false)
		if ac:desc ().label == label then
			ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
			return
		end
	end
	error ("no control " .. label)
end

local out = notes:output ()
out:disconnect_all (nil)
local midi_in
local host = voc
if route == "sidechain" then
	voc:add_processor_by_index (plug, 1, nil, true)
	assert (voc:add_sidechain (plug), "no sidechain")
	local sc = pi:sidechain_input ()
	sc:add_port ("", nil, ARDOUR.DataType ("midi"))
	-- A new sidechain comes with an audio port; the plug-in's sidechain is MIDI only here.
	while sc:n_ports ():n_audio () > 0 do sc:remove_port (sc:audio (0), nil) end
	midi_in = sc:midi (0)
elseif route == "input" or route == "input-cue" then
	voc:add_processor_by_index (plug, 1, nil, true)
	voc:input ():add_port ("", nil, ARDOUR.DataType ("midi"))
	midi_in = voc:input ():midi (0)
	if route == "input-cue" then
		voc:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorCue, PBD.GroupControlDisposition.NoGroup)
	end
elseif route == "bus" then
	local bus = s:new_audio_route (1, 2, nil, 1, "Harmony", ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order):front ()
	bus:set_strict_io (true)
	bus:add_processor_by_index (plug, 0, nil, true)
	bus:input ():add_port ("", nil, ARDOUR.DataType ("midi"))
	midi_in = bus:input ():midi (0)
	-- The vocal track feeds the bus only, as a producer sends a voice to a harmony bus.
	voc:output ():disconnect_all (nil)
	voc:output ():connect (voc:output ():audio (0), bus:input ():audio (0):name (), nil)
	host = bus
else
	error ("no route " .. route)
end
assert (out:connect (out:midi (0), midi_in:name (), nil) == 0, "the MIDI track's output did not connect")
if route == "sidechain" or route == "bus" then
	-- The plug-in's MIDI pin takes the first MIDI buffer, the notes (as the pin connections
	-- dialog sets it).
	local map = pi:input_map (0)
	map:set (ARDOUR.DataType ("midi"), 0, 0)
	pi:set_input_map (0, map)
end

if kind ~= "fat1" then
	set ("Voice1State", 0)
	set ("RealTime", (os.getenv ("DK_REALTIME") or "0") == "1" and 1 or 0)
end

ARDOUR.LuaAPI.usleep (300000)
local map = pi:input_map (0)
print (string.format ("route %s: plug-in latency %d, MIDI pin fed by buffer %s", route, plug:signal_latency (),
	tostring (map:get (ARDOUR.DataType ("midi"), 0))))
-- What the MIDI track's disk reader reads ahead by: the playback latency of the ports its
-- output feeds.
local ahead = out:midi (0):get_connected_latency_range (ARDOUR.LatencyRange (), true)[1]
print (string.format ("playback latency after the MIDI track's output %d; the plug-in's route %d", ahead.max, host:signal_latency ()))

export (s, folder, name, 48000 * seconds)
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()
