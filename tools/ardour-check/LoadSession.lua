-- SPDX-License-Identifier: GPL-3.0-or-later
-- Opens a saved session headless on the Dummy backend and prints how long that took.
io.stdout:setvbuf ("no")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
backend:set_buffer_size (1024)
local t0 = ARDOUR.LuaAPI.monotonic_time ()
local s = load_session (os.getenv ("DK_SESSION"), "s")
assert (s, "the session did not open")
print (string.format ("open: %.3f s", (ARDOUR.LuaAPI.monotonic_time () - t0) / 1e6))
close_session ()
quit ()
