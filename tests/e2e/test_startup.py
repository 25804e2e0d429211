"""Start-up, the frame loop, the reload key and an orderly shut-down, end to end."""
import os
import re
import subprocess
import time
import unittest

from harness import Game, PrivateDisplay, close_window

# A start script whose generation (how many times the Lua state was started) is kept
# in a file, so each generation can return a different state string.
GENERATIONS = """
local f = io.open("gen.txt") local gen = f and tonumber(f:read("*a")) or 0 if f then f:close() end
f = io.open("gen.txt", "w") f:write(tostring(gen + 1)) f:close()
print("gen " .. gen .. " started")
local returns = {[0] = "first", [1] = nil, [2] = 42, [3] = ""}
function UI_Loop() if gen >= 4 then TriggerExit() end end
function gcstep() end function render() end function UI_Key() end
function fuckshit() return returns[gen] end
function de_fuckshit(s) print("gen " .. gen .. " got " .. s) end
"""


# Fixture kinds for a candidate file that is there but cannot be opened: a link to a file
# inside a directory without any permission, and a link to itself.
LOCKED, LOOP = object(), object()

# Root passes over permission bits; without these two capabilities it meets them too.
AS_PLAIN_USER = ("setpriv", "--bounding-set=-dac_override,-dac_read_search") if os.geteuid() == 0 else ()


class StartupAndShutdown(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def test_orderly_run_logs_in_order_and_exits_zero(self):
        self.game = Game(stage="""
            local args = {...}
            print("args " .. #args .. " " .. table.concat(args, "|", 1, 1))
            local passes = 0
            function UI_Loop(dt)
              assert(type(dt) == "number" and dt >= 0)
              passes = passes + 1
              if passes == 3 then TriggerExit() end
            end
            function gcstep() print("gcstep " .. passes) end
            function render() end
            function UI_Key() end
            function fuckshit() print("fuckshit") return "kept" end
            function de_fuckshit(s) print("de_fuckshit " .. s) end
        """)
        result = self.game.run("level1", "--x")
        self.assertEqual(0, result.status, result.stdout)
        lines = result.lines
        self.assertEqual("path: " + self.game.workdir, lines[0])
        self.assertEqual("Corvine.ttf", lines[1])
        # Platform string, program path, then the two remaining arguments.
        self.assertIn("args 4 osx", result.stdout)
        # gcstep still runs in the pass that called TriggerExit.
        self.assertIn("gcstep 3", result.stdout)
        tail = [l for l in lines if l][-4:]
        self.assertEqual(["fuckshit", "lua closing", "lua closed", "exiting"], tail)
        self.assertNotIn("de_fuckshit", result.stdout)

    def test_stage_under_data_wins_over_zemble(self):
        self.game = Game(files={"zemble/stage.lua": "print('zemble stage') TriggerExit()"},
                         stage="print('data stage')\n" + "function UI_Loop() TriggerExit() end\n"
                               "function gcstep() end function render() end function fuckshit() end")
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("data stage", result.stdout)
        self.assertNotIn("zemble stage", result.stdout)

    def test_wrap_failing_under_data_falls_back_to_zemble(self):
        self.game = Game(files={"data/wrap.lua": "error('broken data wrap')"})
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)

    def test_missing_stage_fails_with_the_loader_error(self):
        self.game = Game(stage=None)
        result = self.game.run()
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"Error at zemble/core_lua\.cpp:\d+ - 0\n")
        self.assertIn("stage.lua", result.stdout)

    def place_special(self, name, kind):
        path = self.game.path(name)
        if kind is None:
            os.unlink(path)
        elif kind is LOOP:
            os.symlink(os.path.basename(name), path)
        elif kind is LOCKED:
            locked = os.path.join(os.path.dirname(path), "locked")
            os.makedirs(locked)
            with open(os.path.join(locked, os.path.basename(name)), "w") as f:
                f.write("\n")  # a chunk that would load
            os.symlink(os.path.join("locked", os.path.basename(name)), path)
            os.chmod(locked, 0)
            return locked
        return None

    def test_when_every_candidate_fails_the_last_existing_one_gives_the_error(self):
        # Files to write (None removes the repository's zemble/wrap.lua), then the
        # message expected, or None for a start that works through the fallback. The
        # wrap.lua cases fail before any start script is looked for.
        broken = "this is not lua\n"
        quit_now = "function UI_Loop() TriggerExit() end function gcstep() end function render() end\n" \
                   "function fuckshit() end\n"
        cases = [
            ({"data/stage.lua": broken}, r"data/stage\.lua:1: '=' expected near 'is'$"),
            ({"data/stage.lua": broken, "zemble/stage.lua": "x = = 1\n"}, r"zemble/stage\.lua:1: unexpected symbol"),
            ({"zemble/stage.lua": broken, "stage.lua": "local = 1\n"}, r" stage\.lua:1: '<name>' expected near '='$"),
            ({}, r"cannot open stage\.lua"),
            ({"data/stage.lua": broken, "zemble/stage.lua": quit_now}, None),
            ({"data/wrap.lua": broken, "zemble/wrap.lua": None}, r"^data/wrap\.lua:1: '=' expected near 'is'$"),
            ({"data/wrap.lua": "error('broken data wrap', 0)", "zemble/wrap.lua": None}, r"^broken data wrap$"),
            ({"data/wrap.lua": "error('broken data wrap', 0)", "zemble/wrap.lua": broken},
             r"^zemble/wrap\.lua:1: '=' expected near 'is'$"),
            ({"zemble/wrap.lua": None}, r"cannot open zemble/wrap\.lua"),
            # Files that are there but cannot be read give their own error.
            ({"data/stage.lua": LOCKED}, r"cannot open data/stage\.lua: Permission denied$"),
            ({"data/stage.lua": LOOP}, r"cannot open data/stage\.lua: Too many levels of symbolic links$"),
            ({"data/stage.lua": LOCKED, "zemble/stage.lua": quit_now}, None),
            ({"data/wrap.lua": LOCKED, "zemble/wrap.lua": None}, r"^cannot open data/wrap\.lua: Permission denied$"),
            ({"data/wrap.lua": LOOP, "zemble/wrap.lua": None},
             r"^cannot open data/wrap\.lua: Too many levels of symbolic links$"),
        ]
        for files, message in cases:
            with self.subTest(files=sorted(files), message=message):
                self.game = Game(stage=None, files={k: v for k, v in files.items() if v not in (None, LOCKED, LOOP)})
                locked = [self.place_special(name, text) for name, text in files.items()]
                result = self.game.run("--noreport", wrapper=AS_PLAIN_USER)
                for directory in filter(None, locked):
                    os.chmod(directory, 0o700)  # so that it can be removed
                if message is None:
                    self.assertEqual(0, result.status, result.stdout)
                else:
                    self.assertEqual(255, result.status, result.stdout)
                    error = re.search(r"Error at zemble/core_lua\.cpp:\d+ - 0\n(.*)\n", result.stdout).group(1)
                    self.assertRegex(error, message)
                    if "cannot open" not in message:
                        self.assertNotIn("cannot open", error)
                self.game.cleanup()

    def test_ui_loop_error_logs_crash_asks_for_state_and_fails(self):
        self.game = Game(stage="""
            function UI_Loop() error("boom in loop") end
            function gcstep() end function render() end
            function fuckshit() print("asked for state") return "s" end
        """)
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        crash = result.stdout.index("Crash\n")
        self.assertLess(crash, result.stdout.index("boom in loop"))
        self.assertLess(result.stdout.index("boom in loop"), result.stdout.index("asked for state"))
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - 0\n")

    def test_gcstep_error_logs_crash_and_fails(self):
        self.game = Game(stage="""
            function UI_Loop() end function render() end
            function gcstep() error("boom in gc") end
            function fuckshit() print("asked for state") end
        """)
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        out = result.stdout
        self.assertLess(out.index("Crash\n"), out.index("boom in gc"))
        self.assertLess(out.index("boom in gc"), out.index("asked for state"))

    def test_failing_fuckshit_ends_with_the_lua_error(self):
        self.game = Game(stage="""
            function UI_Loop() TriggerExit() end function render() end function gcstep() end
            function fuckshit() error("no state for you") end
        """)
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"Error at zemble/core_lua\.cpp:\d+ - 0\n[^\n]*no state for you")

    def test_error_points_at_the_script_line(self):
        self.game = Game(stage="""
            function UI_Loop()
              local x = nil
              return x.field
            end
            function gcstep() end function render() end function fuckshit() end
        """)
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"data/stage\.lua:4:")

    def test_profiler_report_is_written_at_shutdown(self):
        self.game = Game(stage="""
            pepperfish_profiler = {
              stop = function(self) print("profiler stopped") end,
              report = function(self, out) out:write("report body") end,
            }
            function UI_Loop() TriggerExit() end
            function gcstep() end function render() end function fuckshit() end
        """)
        before = int(time.time())
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("profiler stopped", result.stdout)
        reports = [n for n in os.listdir(self.game.workdir) if n.startswith("profile_")]
        self.assertEqual(1, len(reports))
        stamp = int(re.match(r"profile_(\d+)\.txt$", reports[0]).group(1))
        self.assertTrue(before <= stamp <= int(time.time()) + 1)
        with open(self.game.path(reports[0])) as f:
            self.assertEqual("report body", f.read())

    def test_no_display_fails_window_creation_through_the_assertion(self):
        self.game = Game()
        result = self.game.run(env={"DISPLAY": ":98765", "WAYLAND_DISPLAY": ""})
        self.assertNotEqual(0, result.status)
        self.assertIn("window()->Create(width, height, false, gws)", result.stdout)

    def test_missing_font_fails_check_test_and_bad_font_check_font(self):
        self.game = Game()
        import os
        os.unlink(self.game.path("Corvine.ttf"))
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status)
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - test\n")
        self.game.write("Corvine.ttf", "not a font")
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status)
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - font\n")


class WindowAndReload(unittest.TestCase):
    def test_window_is_titled_and_sized_and_closing_it_shuts_down_in_order(self):
        with PrivateDisplay():
            game = Game(stage="""
                function UI_Loop() end function gcstep() end function render() end
                function fuckshit() print("asked for state") end
            """)
            try:
                game.start()
                wid = game.window_id()
                name = subprocess.run(["xdotool", "getwindowname", wid], stdout=subprocess.PIPE).stdout.decode()
                self.assertEqual("Lumen Drift", name.strip())
                geometry = subprocess.run(["xdotool", "getwindowgeometry", wid], stdout=subprocess.PIPE).stdout.decode()
                self.assertIn("Geometry: 1024x768", geometry)
                close_window(wid)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                tail = [l for l in result.lines if l][-4:]
                self.assertEqual(["asked for state", "lua closing", "lua closed", "exiting"], tail)
            finally:
                game.cleanup()

    def test_kept_string_survives_nil_number_and_empty_returns(self):
        with PrivateDisplay():
            game = Game(stage=GENERATIONS)
            try:
                game.start()
                game.window_id()
                for _ in range(4):
                    time.sleep(0.4)
                    if game.process.poll() is not None:
                        break
                    game.press("F12", check=False)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                # Each generation reports what it was handed; a tap may span two passes
                # and restart twice, so check every generation against the rule.
                got = dict(re.findall(r"gen (\d+) got (\S*)", result.stdout))
                started = [int(g) for g in re.findall(r"gen (\d+) started", result.stdout)]
                self.assertGreaterEqual(max(started), 4)
                for gen in started[1:]:
                    previous = gen - 1
                    if previous == 0 or previous == 1:
                        self.assertEqual("first", got.get(str(gen)), result.stdout)
                    elif previous == 2:
                        self.assertEqual("42", got.get(str(gen)), result.stdout)
                    else:
                        self.assertNotIn(str(gen), got, result.stdout)
            finally:
                game.cleanup()


class ReloadKey(unittest.TestCase):
    def test_failing_de_fuckshit_ends_with_the_lua_error(self):
        with PrivateDisplay():
            game = Game(stage="""
                function UI_Loop() end function gcstep() end function render() end function UI_Key() end
                function fuckshit() return "kept" end
                function de_fuckshit(s) error("cannot take " .. s) end
            """)
            try:
                game.start("--noreport")
                game.window_id()
                time.sleep(0.5)
                game.press("F12", check=False)
                result = game.finish(timeout=30)
                self.assertEqual(255, result.status, result.stdout)
                self.assertRegex(result.stdout, r"Error at zemble/core_lua\.cpp:\d+ - 0\n[^\n]*cannot take kept")
            finally:
                game.cleanup()

    def test_f12_restarts_the_scripts_keeping_the_state_string(self):
        with PrivateDisplay():
            game = Game(stage="""
                kept = kept or nil
                local count = 0
                function UI_Loop() end
                function gcstep() end function render() end function UI_Key() end
                function fuckshit() return "generation" .. (generation or 0) end
                function de_fuckshit(s)
                  generation = tonumber(s:match("%d+")) + 1
                  print("restarted with " .. s)
                  if generation >= 1 then TriggerExit() end
                end
            """)
            try:
                game.start()
                game.window_id()
                time.sleep(0.5)
                game.press("F12")
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn("restarted with generation0", result.stdout)
            finally:
                game.cleanup()


if __name__ == "__main__":
    unittest.main()
