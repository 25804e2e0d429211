"""GlShader, GlProgram and GlListID: their names live until the frame loop's deletion
step after the handles are collected, also when a reload closes the Lua state."""
import time
import unittest

from harness import Game, PrivateDisplay
from images import GL_FFI

HANDLES = GL_FFI + """
function alive(names)
  local out = {}
  for _, n in ipairs(names.lists) do out[#out + 1] = GL.glIsList(n) end
  for _, n in ipairs(names.shaders) do out[#out + 1] = GL.glIsShader(n) end
  for _, n in ipairs(names.programs) do out[#out + 1] = GL.glIsProgram(n) end
  return table.concat(out, "")
end
function make_handles()
  local h = { lists = {}, shaders = {}, programs = {} }
  local names = { lists = {}, shaders = {}, programs = {} }
  for i = 1, 3 do
    h.lists[i] = GlListID()
    h.shaders[i] = GlShader(i == 2 and "FRAGMENT_SHADER" or "VERTEX_SHADER")
    h.programs[i] = GlProgram()
    names.lists[i], names.shaders[i], names.programs[i] = h.lists[i]:get(), h.shaders[i]:get(), h.programs[i]:get()
  end
  return h, names
end
"""


class Handles(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def test_collected_handles_are_deleted_after_gcstep_of_the_same_pass(self):
        self.game = Game(stage=HANDLES + """
            local handles, names
            local passes = 0
            function UI_Loop()
              passes = passes + 1
              if passes == 1 then
                handles, names = make_handles()
                print("stable", handles.lists[1]:get() == names.lists[1] and handles.lists[1]:get() == names.lists[1])
                print("created " .. alive(names))
              elseif passes == 2 then
                handles = nil
                collectgarbage("collect")
                print("collected " .. alive(names))
              elseif passes == 3 then
                print("next pass " .. alive(names))
                TriggerExit()
              end
            end
            function gcstep() if passes == 2 then print("in gcstep " .. alive(names)) end end
            function render() end function UI_Key() end
            function fuckshit() return "" end
        """)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("stable\ttrue\n", result.stdout)
        self.assertIn("created 111111111\n", result.stdout)
        self.assertIn("collected 111111111\n", result.stdout)
        self.assertIn("in gcstep 111111111\n", result.stdout)
        self.assertIn("next pass 000000000\n", result.stdout)

    def test_shader_type_other_than_the_two_words_fails_the_engine_check(self):
        for kind in ["vertex_shader", "GEOMETRY_SHADER", ""]:
            with self.subTest(kind=kind):
                self.game = Game(stage="GlShader('%s') print('made')" % kind)
                result = self.game.run("--noreport")
                self.assertEqual(255, result.status, result.stdout)
                self.assertRegex(result.stdout, r"Error at zemble/gl_handles\.cpp:\d+ - 0\n")
                self.assertNotIn("made", result.stdout)
                self.game.cleanup()
                self.game = None

    def test_reload_deletes_the_old_states_handles_in_the_same_pass(self):
        with PrivateDisplay():
            self.game = Game(stage=HANDLES + """
                function UI_Loop()
                  if reloaded then
                    print("after reload " .. alive(old))
                    TriggerExit()
                  end
                end
                function gcstep() end function render() end function UI_Key() end
                -- Globals, so that nothing collects the handles before the reload.
                kept, names = make_handles()
                function fuckshit()
                  local parts = {}
                  for _, kind in ipairs({"lists", "shaders", "programs"}) do
                    parts[#parts + 1] = table.concat(names[kind], ",")
                  end
                  return table.concat(parts, ";")
                end
                function de_fuckshit(s)
                  local kinds = {"lists", "shaders", "programs"}
                  old = { lists = {}, shaders = {}, programs = {} }
                  local i = 0
                  for part in s:gmatch("[^;]+") do
                    i = i + 1
                    for n in part:gmatch("%d+") do table.insert(old[kinds[i]], tonumber(n)) end
                  end
                  print("restarted " .. alive(old))
                  reloaded = true
                end
            """)
            self.game.start()
            self.game.window_id()
            time.sleep(0.5)
            self.game.press("F12")
            result = self.game.finish(timeout=30)
        self.assertEqual(0, result.status, result.stdout)
        # The new state made handles of its own (its start script ran again), so only
        # the old state's names are checked: queued when the old state closed, still
        # there while the new state starts, gone by the next pass.
        self.assertIn("restarted 111111111\n", result.stdout)
        self.assertIn("after reload 000000000\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
