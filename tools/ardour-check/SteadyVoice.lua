-- SPDX-License-Identifier: GPL-3.0-or-later
ardour { ["type"] = "dsp", name = "DK Steady Voice", category = "Utility", license = "GPL-3.0-or-later", author = "dk", description = [[A steady sung tone at 196 Hz, rolling or not: where the voice starts does not enter a timing measured against notes]] }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end
function dsp_init (rate) sr = rate; phase = 0 end
function dsp_run (ins, outs, n_samples)
	local o = outs[1]:array ()
	local step = 2 * math.pi * 196 / sr
	for s = 1, n_samples do
		local v = 0
		for h = 1, 8 do v = v + math.sin (h * phase) / h end
		o[s] = 0.2 * v
		phase = phase + step
		if phase > 2 * math.pi then phase = phase - 2 * math.pi end
	end
end
