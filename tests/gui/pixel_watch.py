#!/usr/bin/env python3
# Watches points of the screen and prints which of them (1 for the first) take the given colour,
# in the order they take it: a point is added when it has the colour and the last one added is
# another. Stops once the printed list holds the given run, or after the given seconds. One
# process that reads the points from the X server every 20 ms or so: screenshots through
# ImageMagick take seconds each on a loaded machine, longer than what they watch stays.
# Usage: pixel_watch.py <RRGGBB> <seconds> <run, e.g. "1 2 3 4 1"> <x,y>...
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

colour = int(sys.argv[1], 16)
end = time.monotonic() + float(sys.argv[2])
run = sys.argv[3].split()
points = [tuple(int(v) for v in p.split(",")) for p in sys.argv[4:]]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
root = x11.XDefaultRootWindow(display)


def pixel(x, y):
    image = x11.XGetImage(display, root, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
    if not image:
        return -1
    value = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
    x11.XDestroyImage(image)
    return value


seen = []
while time.monotonic() < end:
    for n, (x, y) in enumerate(points, 1):
        if pixel(x, y) == colour and (not seen or seen[-1] != str(n)):
            seen.append(str(n))
    if " ".join(run) in " ".join(seen):
        break
    time.sleep(0.02)
print(" ".join(seen))
