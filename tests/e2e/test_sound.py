"""Sounds by name, end to end: OpenAL Soft's wave driver writes the mix to a file, and
sox measures what really played (when, how long, how loud).

A sound's length in the file is exact, but the file's clock may fall behind the game's
on a busy machine, so checks that relate the two leave generous room."""
import array
import os
import re
import subprocess
import unittest

from harness import EndlessFileCase, Game, MEMORY_PROBE, feed_fifo, zeros_after

RATE = 8000  # analysis rate: plenty for the 440 Hz test tones
WINDOW = 0.01  # seconds per envelope step


def tone(game, name, seconds, amplitude=0.8):
    """A 440 Hz sine written by sox in the format the file name's extension gives."""
    path = game.path(name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", path, "synth", str(seconds),
                    "sine", "440", "vol", str(amplitude)], check=True)


def stage(timeline):
    """A start script running `timeline(t)` each pass with the milliseconds since the
    first pass; the timeline calls TriggerExit itself."""
    return """
        local t = nil
        function UI_Loop(dt)
          t = t and t + dt or 0
          timeline(t)
        end
        function gcstep() end
        function render() end
        function UI_Key() end
        function fuckshit() return "" end
        """ + timeline


def run_with_wave_output(game, timeout=30):
    """Runs the game with OpenAL Soft writing its mix to out.wav; returns the result."""
    out = game.path("out.wav")
    game.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = %s\n" % out)
    result = game.run(timeout=timeout, env={"ALSOFT_CONF": game.path("alsoft.conf"), "ALSOFT_DRIVERS": "wave"})
    return result, out


def sox_stat(path, start=None, length=None):
    """sox's `stat` of a file or of a stretch of it, as a dict of floats."""
    command = ["sox", path, "-n"]
    if start is not None:
        command += ["trim", "%.3f" % start, "%.3f" % length]
    text = subprocess.run(command + ["stat"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          check=True).stdout.decode()
    return {m.group(1).strip(): float(m.group(2)) for m in re.finditer(r"^([A-Za-z ()]+):\s+(-?[\d.]+)$", text, re.M)}


def wave_sizes(path):
    """The sizes a WAV file's header declares (the RIFF chunk and its data chunk) and the
    sizes its bytes give for them, as two pairs."""
    with open(path, "rb") as f:
        data = f.read()
    riff_size = int.from_bytes(data[4:8], "little")
    at, data_size, data_held = 12, None, None
    while at + 8 <= len(data):
        name, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if name == b"data":
            data_size, data_held = size, len(data) - at - 8
            break
        at += 8 + size + (size & 1)
    return (riff_size, data_size), (len(data) - 8, data_held)


def loud_spans(path, threshold=0.05):
    """The stretches (start, end) in seconds where the mix is louder than `threshold`."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r", str(RATE), "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    samples = array.array("h", raw)
    step = int(RATE * WINDOW)
    spans, start = [], None
    for i in range(0, len(samples), step):
        loud = max((abs(s) for s in samples[i:i + step]), default=0) > threshold * 32767
        t = i / RATE
        if loud and start is None:
            start = t
        elif not loud and start is not None:
            spans.append((start, t))
            start = None
    if start is not None:
        spans.append((start, len(samples) / RATE))
    return spans


class SoundTestCase(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def make_game(self, timeline, **kwargs):
        self.game = Game(stage=stage(timeline), **kwargs)
        return self.game


class PlayedSounds(SoundTestCase):
    def play_once(self, volume):
        """Plays data/beep.wav (0.3 s) once at `volume`; the stretches that sounded and
        the loudest value of the first."""
        game = self.make_game("""
            function timeline(t)
              if t == 0 then PlaySound_Core("beep", %s) end
              if t >= 1200 then TriggerExit() end
            end""" % volume)
        tone(game, "data/beep.wav", 0.3)
        result, out = run_with_wave_output(game)
        self.assertEqual(0, result.status, result.stdout)
        spans = loud_spans(out)
        self.assertEqual(1, len(spans), spans)
        peak = sox_stat(out, spans[0][0], 0.25)["Maximum amplitude"]
        self.assertAlmostEqual(peak, sox_stat(out)["Maximum amplitude"], delta=0.01)
        game.cleanup()
        self.game = None
        return spans[0], peak

    def test_sound_plays_for_its_length_at_its_volume_step(self):
        (start, end), full = self.play_once(1.0)
        self.assertAlmostEqual(0.3, end - start, delta=0.04)
        self.assertGreater(full, 0.3)
        # 0.26 plays at the step 0.3125.
        (start, end), stepped = self.play_once(0.26)
        self.assertAlmostEqual(0.3, end - start, delta=0.04)
        self.assertAlmostEqual(0.3125, stepped / full, delta=0.02)

    def test_a_sound_file_that_is_a_fifo_plays_as_the_same_bytes_in_a_file_do(self):
        game = self.make_game("""
            function timeline(t)
              if t == 0 then PlaySound_Core("snd", 1) end
              if t >= 2500 then TriggerExit() end
            end""")
        # Longer than a pipe holds at once: the reader takes it in several reads.
        tone(game, "tone.wav", 1.5)
        with open(game.path("tone.wav"), "rb") as f:
            wav = f.read()
        self.assertGreater(len(wav), 65536)
        feed_fifo(game.path("data/snd.wav"), wav)
        result, out = run_with_wave_output(game)
        self.assertEqual(0, result.status, result.stdout)
        spans = loud_spans(out)
        self.assertEqual(1, len(spans), spans)
        self.assertAlmostEqual(1.5, spans[0][1] - spans[0][0], delta=0.04)

    def test_looping_sound_plays_until_stopped(self):
        game = self.make_game("""
            local src = nil
            function timeline(t)
              if t == 0 then src = ControlSound_Core("blip", 1.0, true) end
              if t >= 1000 and src then src:Stop() src = nil end
              if t >= 1800 then TriggerExit() end
            end""")
        tone(game, "data/blip.ogg", 0.1)
        result, out = run_with_wave_output(game)
        self.assertEqual(0, result.status, result.stdout)
        spans = loud_spans(out)
        self.assertEqual(1, len(spans), spans)
        start, end = spans[0]
        # Played far longer than the 0.1 s file (about 1 s), then stopped well before
        # the game ended.
        self.assertGreater(end - start, 0.3)
        self.assertLess(end - start, 1.5)
        self.assertGreater(sox_stat(out)["Length (seconds)"] - end, 0.15)

    def test_search_order_caf_ogg_wav_flac(self):
        # Each candidate file has its own length, so the played length tells which loaded.
        cases = [
            ("all four", {"caf": 0.1, "ogg": 0.2, "wav": 0.3, "flac": 0.4}, 0.1),
            ("ogg before wav", {"ogg": 0.2, "wav": 0.4}, 0.2),
            ("flac at the fourth attempt", {"flac": 0.3}, 0.3),
            ("broken caf is skipped", {"caf": None, "wav": 0.2}, 0.2),
        ]
        for label, files, expected in cases:
            with self.subTest(label):
                game = self.make_game("""
                    function timeline(t)
                      if t == 0 then PlaySound_Core("snd", 1.0) end
                      if t >= 1500 then TriggerExit() end
                    end""")
                for extension, seconds in files.items():
                    if seconds is None:
                        game.write("data/snd." + extension, "not a sound at all\n")
                    else:
                        tone(game, "data/snd." + extension, seconds)
                result, out = run_with_wave_output(game)
                self.assertEqual(0, result.status, result.stdout)
                spans = loud_spans(out)
                self.assertEqual(1, len(spans), spans)
                self.assertAlmostEqual(expected, spans[0][1] - spans[0][0], delta=0.04)
                game.cleanup()
                self.game = None

    def test_shut_down_with_sounds_playing_ends_cleanly(self):
        game = self.make_game("""
            function timeline(t)
              if t == 0 then
                PlaySound_Core("long", 1.0)
                ControlSound_Core("long", 0.5, true)
              end
              if t >= 300 then TriggerExit() end
            end""")
        # The sound lasts far longer than the run's time limit, so a shut-down that waited
        # for it would never end within the run.
        tone(game, "data/long.flac", 60.0)
        result, out = run_with_wave_output(game)
        self.assertEqual(0, result.status, result.stdout)
        self.assertTrue(result.stdout.rstrip().endswith("exiting"), result.stdout)
        # The device was closed properly: the writer fills in the file's sizes when it is
        # closed, so they match the bytes the file holds. How many samples the mixer wrote
        # before the close depends on how fast the machine ran, so that is not checked;
        # that the sound was playing into them is.
        declared, held = wave_sizes(out)
        self.assertEqual(held, declared)
        self.assertTrue(loud_spans(out), "the sound was not playing when the game shut down")


class SoundScriptInterface(SoundTestCase):
    def test_sources_are_new_objects_and_the_class_has_no_constructor(self):
        game = self.make_game("""
            function timeline(t)
              local a = ControlSound_Core("beep", 1, false)
              local b = ControlSound_Core("beep", 1, true)
              print("distinct " .. tostring(rawequal(a, b) == false))
              b:Stop()
              print("played none " .. tostring(PlaySound_Core("beep", 0.5) == nil))
              local ok, err = pcall(SourceSource_Make)
              print("construct " .. tostring(ok))
              print("no IsStopped " .. tostring(a.IsStopped == nil))
              TriggerExit()
            end""")
        tone(game, "data/beep.caf", 0.2)
        result = game.run()
        self.assertEqual(0, result.status, result.stdout)
        for line in ["distinct true", "played none true", "construct false", "no IsStopped true"]:
            self.assertIn(line + "\n", result.stdout)

    def test_without_a_sound_device_the_game_runs_silently(self):
        game = self.make_game("""
            function timeline(t)
              PlaySound_Core("beep", 1)
              ControlSound_Core("beep", 1, true):Stop()
              if t >= 100 then TriggerExit() end
            end""")
        tone(game, "data/beep.wav", 0.2)
        result = game.run(env={"ALSOFT_DRIVERS": "no-such-backend"})
        self.assertEqual(0, result.status, result.stdout)
        self.assertEqual(1, result.stdout.count("No sound device could be opened"), result.stdout)


class MissingSounds(SoundTestCase):
    def test_cache_is_keyed_by_name_and_volume_step(self):
        # Once loaded, a name plays at the same step without its file; a new step loads
        # the file again and, with the file gone, ends the process.
        game = self.make_game("""
            function timeline(t)
              PlaySound_Core("beep", 0.3)
              assert(os.remove("data/beep.wav"))
              PlaySound_Core("beep", 0.26)
              ControlSound_Core("beep", 0.3125, true):Stop()
              print("cached step played")
              PlaySound_Core("beep", 0.5)
              print("not reached")
            end""")
        tone(game, "data/beep.wav", 0.2)
        result = game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        self.assertIn("cached step played\n", result.stdout)
        self.assertNotIn("not reached", result.stdout)
        self.assertRegex(result.stdout, r"Error at zemble/sound\.cpp:\d+ - 0\nbeep\n")

    def test_a_name_without_a_playable_file_ends_the_process(self):
        cases = [
            ("no file", "no%such%dsound", {}),
            ("only broken files", "broken", {"data/broken.wav": "RIFF....WAVEfmt ", "data/broken.ogg": ""}),
            ("file in the wrong place", "stray", {"stray.wav": None}),
        ]
        for label, name, files in cases:
            with self.subTest(label):
                game = self.make_game("""
                    function timeline(t) PlaySound_Core("%s", 1.0) end""" % name)
                for path, text in files.items():
                    if text is None:
                        tone(game, path, 0.1)
                    else:
                        game.write(path, text)
                result = game.run("--noreport")
                self.assertEqual(255, result.status, result.stdout)
                self.assertRegex(result.stdout, r"Error at zemble/sound\.cpp:\d+ - 0\n%s\n" % re.escape(name))
                game.cleanup()
                self.game = None


class EndlessSoundFiles(EndlessFileCase):
    STAGE = MEMORY_PROBE + """
        function UI_Loop()
          memory("before")
          PlaySound_Core("n", 1.0)
          print("not reached")
        end
        function gcstep() end function render() end function UI_Key() end
        function fuckshit() return "" end
    """
    PROBE = "before"

    def test_a_file_that_never_ends_is_a_failed_load_within_the_bound(self):
        self.assertEqual(255, self.calibrate().status)
        cases = [
            ("FIFO with an endless writer", lambda files, path: files.fifo(path, zeros_after())),
            ("link to /dev/zero", lambda files, path: files.zero_link(path)),
            ("sparse file of a terabyte", lambda files, path: files.sparse(path, b"OggS")),
        ]
        for label, make in cases:
            with self.subTest(label):
                game = self.new_game()
                files = self.endless_files(game)
                make(files, "data/n.ogg")
                # The next extension: the search goes on past the endless file.
                files.sparse("data/n.wav", b"RIFF")
                result, peak = self.run_bounded(game)
                self.assertEqual(255, result.status, result.stdout)
                self.assertEqual(["data/n.ogg", "data/n.wav"], self.refused(result), result.stdout)
                self.assertRegex(result.stdout, r"Error at zemble/sound\.cpp:\d+ - 0\nn\n")
                self.assertNotIn("not reached", result.stdout)
                self.assert_held_at_most_the_bound(peak)
                files.cleanup()
                game.cleanup()

if __name__ == "__main__":
    unittest.main()
