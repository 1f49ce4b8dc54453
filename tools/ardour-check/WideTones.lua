-- SPDX-License-Identifier: GPL-3.0-or-later
ardour { ["type"] = "dsp", name = "DK Wide Tones", category = "Utility", license = "GPL-3.0-or-later", author = "dk", description = [[The plug-in's shape without the plug-in: one input and 28 outputs, output k a sine at 100 (k + 1) Hz, -20 dBFS, its input unheard: which outputs reach a channel, and how loud, shows in that channel's spectrum]] }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 28 } } end
function dsp_init (rate) sr = rate; done = 0 end
function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local o = outs[c]:array ()
		local w = 2 * math.pi * 100 * (c + 1) / sr
		for s = 1, n_samples do o[s] = 0.1 * math.sin (w * (done + s - 1)) end
	end
	done = done + n_samples
end
