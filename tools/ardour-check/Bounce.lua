-- SPDX-License-Identifier: GPL-3.0-or-later
-- One bounce in Ardour, headless on its Dummy backend at 48 kHz: a mono track (strict I/O as
-- set) plays through the plug-in, the engine running a given time with the transport
-- stopped before the export. Prints the plug-in's latency and its
-- per-block timing (PluginInsert:get_stats, in microseconds) over the export.
-- Settings come from the environment (scripts/ardour-check.sh sets them).
io.stdout:setvbuf ("no")
local kind = os.getenv ("DK_PLUGIN") or "none"
local block = tonumber (os.getenv ("DK_BLOCK") or "1024")
local before = tonumber (os.getenv ("DK_RUN_BEFORE") or "0.3")
local seconds = tonumber (os.getenv ("DK_SECONDS") or "4")
local strict = (os.getenv ("DK_STRICT") or "1") == "1"
local folder = os.getenv ("DK_OUT")
local name = os.getenv ("DK_NAME") or "bounce"
local count = tonumber (os.getenv ("DK_INSTANCES") or "1")

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
backend:set_buffer_size (block)
local s, track
if os.getenv ("DK_SESSION") then
	-- A saved session whose track plays a region (scripts/ardour-check.sh puts it there).
	s = load_session (os.getenv ("DK_SESSION"), "s")
	assert (s, "no session")
	for t in s:get_tracks ():iter () do track = t break end
else
	-- A new session whose track plays the test voice (TestVoice.lua): what it plays is a
	-- function of the transport position, silent while stopped, as a region is, except
	-- where Ardour's latency compensation moves a region and not a processor.
	s = create_session (folder .. "/session-" .. name, "s", 48000)
	assert (s, "no session")
	track = s:new_audio_track (1, 1, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	local gen = ARDOUR.LuaAPI.new_luaproc (s, "DK Test Voice")
	assert (not gen:isnil (), "the test voice script is not installed")
	track:add_processor_by_index (gen, 0, nil, true)
end
track:set_strict_io (strict)

local find = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "FindPlugin.lua")
local export = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Export.lua")

local function new_plugin ()
	if kind == "vst3" then
		return ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.VST3), ARDOUR.PluginType.VST3, "")
	elseif kind == "lv2" then
		return ARDOUR.LuaAPI.new_plugin (s, find ("Dorvik Kalune", ARDOUR.PluginType.LV2), ARDOUR.PluginType.LV2, "")
	elseif kind == "null" then
		return ARDOUR.LuaAPI.new_plugin (s, "http://dorvik.invalid/plugins/null-layout", ARDOUR.PluginType.LV2, "")
	elseif kind == "null3" then
		return ARDOUR.LuaAPI.new_plugin (s, find ("DK Null Layout", ARDOUR.PluginType.VST3), ARDOUR.PluginType.VST3, "")
	elseif kind:find ("^urn:") or kind:find ("^http") then
		-- Any LV2 by its URI (the probes of the check script).
		return ARDOUR.LuaAPI.new_plugin (s, kind, ARDOUR.PluginType.LV2, "")
	elseif kind == "fat1" then
		return ARDOUR.LuaAPI.new_plugin (s, "http://gareus.org/oss/lv2/fat1", ARDOUR.PluginType.LV2, "")
	end
end

local plug
if kind ~= "none" then
	-- Inserting count instances (the first on the measured track) times the insertion.
	local t0 = ARDOUR.LuaAPI.monotonic_time ()
	for i = 1, count do
		local p = new_plugin ()
		assert (not p:isnil (), "the plug-in did not load")
		track:add_processor_by_index (p, i + (os.getenv ("DK_SESSION") and -1 or 0), nil, true)
		if i == 1 then plug = p end
	end
	print (string.format ("insert %d: %.3f s", count, (ARDOUR.LuaAPI.monotonic_time () - t0) / 1e6))
	print ("latency " .. plug:signal_latency ())
end

-- The control of the plug-in named so (an LV2 parameter's name ends in ":" and the name).
local function control_named (cname)
	for p in plug:to_automatable ():all_automatable_params ():iter () do
		local c = plug:to_automatable ():automation_control (p, false)
		if c:name () == cname or c:name ():find (":" .. cname .. "$") then return c end
	end
	error ("no control " .. cname)
end

-- DK_SET="<control>:<fraction>,...": each control set to that fraction of its range.
if plug and os.getenv ("DK_SET") then
	for cname, fraction in os.getenv ("DK_SET"):gmatch ("([^:,]+):([^,]+)") do
		local c = control_named (cname)
		c:set_value (c:lower () + tonumber (fraction) * (c:upper () - c:lower ()), PBD.GroupControlDisposition.NoGroup)
		print (string.format ("set %s to %g", cname, c:get_value ()))
	end
end

-- DK_AUTOMATE="<control>:<seconds>:<fraction>": the plug-in's control steps at that time from
-- its default to that fraction of its range (the same fraction whatever scale the format shows).
local automate = os.getenv ("DK_AUTOMATE")
if plug and automate and automate ~= "" then
	local cname, at, fraction = automate:match ("^([^:]+):([^:]+):([^:]+)$")
	local control = control_named (cname)
	local target = control:lower () + tonumber (fraction) * (control:upper () - control:lower ())
	local step = math.floor (tonumber (at) * 48000)
	local list = control:alist ()
	-- Ardour keeps a property's automation in beats, where a point a sample before the step
	-- falls on the same tick: the step is a 10 ms ramp ending at the time given.
	list:add (Temporal.timepos_t (0), control:normal (), false, false)
	list:add (Temporal.timepos_t (step - 480), control:normal (), false, false)
	list:add (Temporal.timepos_t (step), target, false, false)
	control:set_automation_state (ARDOUR.AutoState.Play)
	print (string.format ("automation %s: %g to %g at sample %d", cname, control:normal (), target, step))
end

ARDOUR.LuaAPI.usleep (math.floor (before * 1e6))
if plug then plug:to_insert ():clear_stats () end

export (s, folder, name, math.floor (seconds * 48000))

if plug then
	local ok, r = plug:to_insert ():get_stats (0, 0, 0, 0)
	local min, max, avg, dev = r[1], r[2], r[3], r[4]
	if ok then print (string.format ("stats avg %.2f min %.2f max %.2f dev %.2f", avg, min, max, dev)) end
end
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()
