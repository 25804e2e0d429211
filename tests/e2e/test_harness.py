"""The displays that the tests start games on."""
import ctypes
import unittest

from harness import PrivateDisplay


class PrivateDisplays(unittest.TestCase):
    def test_a_client_that_comes_as_the_only_other_one_leaves_gets_the_display(self):
        # As a game starting while xdotool looks for a window that is not there yet.
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        with PrivateDisplay() as name:
            refused = 0
            for _ in range(50):
                display = x11.XOpenDisplay(name.encode())
                if display:
                    x11.XCloseDisplay(display)
                else:
                    refused += 1
        self.assertEqual(0, refused, "connections refused of 50")


if __name__ == "__main__":
    unittest.main()
