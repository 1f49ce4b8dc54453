# SPDX-License-Identifier: GPL-3.0-or-later
# Puts mono WAVs, already in the session's audio folder, on the first playlist of a saved
# Ardour 7 session as one region from 0: their sources, the whole-file region and the
# playlist's region. A second file makes a stereo region, the first file its left channel.
# AddRegion.py <session>.ardour <file name> <frames> [<right channel's file name>]
import sys
path, wav_names, frames = sys.argv[1], [sys.argv[2]] + sys.argv[4:5], int(sys.argv[3])
s = open(path).read()
sc = frames * 5880  # superclock ticks (282240000 per second) per sample at 48 kHz
sources = ''.join('\n    <Source name="%s" type="audio" flags="" id="%d" captured-for="" channel="0" origin="" gain="1"/>' % (name, 9010 + k)
                  for k, name in enumerate(wav_names))
s = s.replace('<Sources/>', '<Sources>%s\n  </Sources>' % sources, 1)
common = ('muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0" sync-marked="0" '
          'left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" '
          'length="a%d@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" '
          'layering-index="0" tags="" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="1" '
          'fade-out-active="1" scale-amplitude="1" type="audio" first-edit="nothing" %s channels="%d"') % (
              sc, ' '.join('source-%d="%d" master-source-%d="%d"' % (k, 9010 + k, k, 9010 + k) for k in range(len(wav_names))), len(wav_names))
s = s.replace('<Regions/>', '<Regions>\n    <Region name="voice" whole-file="1" id="9002" %s/>\n  </Regions>' % common, 1)
s = s.replace('frozen="0" combine-ops="0"/>', 'frozen="0" combine-ops="0">\n      <Region name="voice.1" whole-file="0" id="9003" %s/>\n    </Playlist>' % common, 1)
open(path, 'w').write(s)
