"""The font file when it is endless or huge: the load runs out of memory or refuses the
file, and either way the game ends in the failure path with the dump, never in abort."""
import os
import re
import unittest

from harness import LOAD_BOUND, MEMORY_PROBE, EndlessFileCase

FONT = "Corvine.ttf"


class EndlessFontFiles(EndlessFileCase):
    STAGE = MEMORY_PROBE + """
        memory("started")
        function UI_Loop() TriggerExit() end
        function gcstep() end function render() end function UI_Key() end
        function fuckshit() return "" end
    """
    PROBE = "started"

    def test_a_font_past_the_memory_left_ends_in_the_failure_path(self):
        self.assertEqual(0, self.calibrate().status)
        # A link to /dev/zero runs out of an address space of normal use plus 1 GiB while
        # its buffer grows (std::bad_alloc, outside any script call). A sparse font of
        # exactly the bound fits in normal use plus 3 GiB when it is held once, and is
        # then no font.
        cases = [
            ("link to /dev/zero", 1 << 30, lambda files: files.zero_link(FONT),
             r"Error at zemble/uncaught_exception\.cpp:\d+ - 0\n"
             r"uncaught exception of type std::bad_alloc: std::bad_alloc\n"),
            ("sparse font of exactly the bound", 3 << 30, lambda files: self.sparse_font(files.game, LOAD_BOUND),
             r"Error at zemble/core\.cpp:\d+ - font\n\n"),
        ]
        for label, room, make, failure in cases:
            with self.subTest(label):
                game = self.new_game()
                files = self.endless_files(game)
                os.unlink(game.path(FONT))  # a link to the repository's font
                make(files)
                result, peak = game.run_measured(address_space=self.normal_address_space + room)
                self.assertEqual(255, result.status, result.stdout[-3000:])
                self.assertRegex(result.stdout, failure)
                dump = re.search(r"^Wrote debug dump to (\S+)$", result.stdout, re.M)
                self.assertIsNotNone(dump, result.stdout[-3000:])
                os.unlink(dump.group(1))
                self.assertEqual(6, len(result.reporter_args()))
                self.assert_held_at_most_the_bound(peak)
                files.cleanup()
                game.cleanup()

    @staticmethod
    def sparse_font(game, size):
        with open(game.path(FONT), "wb") as f:
            f.truncate(size)


if __name__ == "__main__":
    unittest.main()
