"""SIGINT and SIGTERM: an orderly shut-down first, the signal's default action when that stalls."""
import signal
import time
import unittest

from harness import Game

RUNNING = """
function UI_Loop() end function gcstep() end function render() end function UI_Key() end
function fuckshit() print("asked for state") return "" end
"""

# A script caught in an endless loop: the frame loop never gets back to its events.
HUNG = """
function UI_Loop() while true do end end
function gcstep() end function render() end function UI_Key() end function fuckshit() return "" end
"""


class QuitSignals(unittest.TestCase):
    def start(self, stage):
        game = Game(stage=stage)
        self.addCleanup(game.cleanup)
        game.start()
        game.window_id()
        time.sleep(0.5)  # well inside the frame loop (or the endless script)
        return game

    def test_first_signal_shuts_down_in_order(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                game = self.start(RUNNING)
                game.process.send_signal(number)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                tail = [l for l in result.lines if l][-4:]
                self.assertEqual(["asked for state", "lua closing", "lua closed", "exiting"], tail)

    def test_unanswered_first_signal_ends_a_hung_script_with_the_signals_default_action(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                game = self.start(HUNG)
                game.process.send_signal(number)
                result = game.finish(timeout=30)
                self.assertEqual(-number, result.status, result.stdout)
                self.assertNotIn("exiting", result.stdout)

    def test_second_signal_ends_a_hung_script_at_once(self):
        game = self.start(HUNG)
        game.process.send_signal(signal.SIGINT)
        time.sleep(0.5)
        self.assertIsNone(game.process.poll(), "the first signal asks for an orderly quit")
        game.process.send_signal(signal.SIGTERM)
        # Well before the first signal's own countdown of a few seconds ends it.
        result = game.finish(timeout=3)
        self.assertEqual(-signal.SIGTERM, result.status, result.stdout)
        self.assertNotIn("exiting", result.stdout)


if __name__ == "__main__":
    unittest.main()
