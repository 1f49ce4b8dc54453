-- SPDX-License-Identifier: GPL-3.0-or-later
ardour { ["type"] = "dsp", name = "DK Test Voice", category = "Utility", license = "GPL-3.0-or-later", author = "dk", description = [[A sung tone as a region plays: a function of the transport position, silent while stopped]] }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end
function dsp_init (rate) sr = rate end
function dsp_run (ins, outs, n_samples)
	local o = outs[1]:array ()
	local rolling = Session:transport_rolling ()
	local pos = Session:transport_sample ()
	for s = 1, n_samples do
		local v = 0
		if rolling then
			local t = (pos + s - 1) / sr
			local f0 = 196 * (2 ^ ((math.floor (t / 0.5) % 5) / 12))
			local ph = 2 * math.pi * f0 * t
			for h = 1, 8 do v = v + math.sin (h * ph) / h end
			v = 0.2 * v
		end
		o[s] = v
	end
end
