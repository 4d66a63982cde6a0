#!/usr/bin/env python3
# Draws the pictures the program ships: the user-interface images, one device image per device
# type of data/devices.txt (plus the unlearnt type's "Unknown"), and the pictures the shipped
# overlay rules name.  Flat shapes in the skin's colours, written as SVG and rendered with
# rsvg-convert (Debian package librsvg2-bin).  Every picture is drawn at the size that
# scripts/image-sizes.txt gives it; the layouts that cut and place the pictures fix those sizes,
# and the table says how.
#
# Run from the repository root:  python3 scripts/make-images.py
# It rewrites data/User Images, data/Device Images and data/Wireless Images; commit the PNGs so
# that the build never needs this script.

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
USER_DIR = os.path.join(DATA, "User Images")
DEVICE_DIR = os.path.join(DATA, "Device Images")
WIRELESS_DIR = os.path.join(DATA, "Wireless Images")
SIZE_TABLE = os.path.join(ROOT, "scripts", "image-sizes.txt")

# The skin's colours.
PRIMARY = "#7ac144"
BACKGROUND = "#111211"
LIGHT_GREY = "#808080"
DARK_GREY = "#404040"
WHITE = "#ffffff"
# Pure greys: the device state tints recolour exactly these.
GREY_BODY = "#a0a0a0"
GREY_DARK = "#606060"
GREY_LIGHT = "#d0d0d0"
# A green whose green is above its red and blue: the colour overlays recolour it.
KEY_GREEN = "#30c040"
# The face of the system devices box, the network view's field and the signal security strip.
# It carries the skin's black panel text (the box captions, the collecting message), its white
# information text (the strip's device numbers, the recording caption) and the black dashes to
# a hovered unit's neighbours, so it is the one grey against which black and white text both
# reach 4.5:1 and the dashes 3:1.
BOX_FACE = "#767676"
# The plate a device picture's type label stands on: light, so that the black label reads on
# whatever the picture is drawn over, and not a pure grey, so that the state tints leave it.
LABEL_PLATE = "#f4f4ec"

LED_COLOURS = {
    "Amber": "#e69f1c", "Blue": "#00a5ff", "Green": "#3cc43c", "Grey": "#707070",
    "Purple": "#9050d0", "Red": "#e02020", "Yellow": "#ffe703",
}

# The 158 user-interface images in index order.
IMAGE_NAMES = """3D Button Greyed Out|3D Button Over|3D Button Pressed|3D Button Unpressed|Alarm Icon (Secondary)|Alarm Icon|Amber Device Box (With Icon) White Edge|Amber Device Box (With Icon)|Amber LED Large|Amber LED Small|Attributes Set Button Over|Attributes Set Button Pressed|Attributes Set Button Unpressed|Battery Icon|Black Blank Button|Blank|Blue Device Box (With Icon) White Edge|Blue Device Box (With Icon)|Blue LED Large|Blue LED Small|Broadcast Progress|Button Pressed SMALL|Button Unpressed SMALL|Coloured Device Box (With Icon) White Edge|Coloured Device Box (With Icon)|Connect Button Over|Connect Button Pressed|Connect Button Unpressed|Connection Background (Selected)|Connection Background|Cross Button Over SMALL|Cross Button Over|Cross Button Pressed SMALL|Cross Button Pressed|Cross Button Unpressed SMALL|Cross Button Unpressed|Device Fault Icon|Disconnect Button Over|Disconnect Button Pressed|Disconnect Button Unpressed|Expander Window Status LEDs Colour|Expander Window Status LEDs Grey|Green Device Box (With Icon) White Edge|Green Device Box (With Icon)|Green LED Large|Green LED Medium|Green LED Small|Grey Box With Learn Arrow White Edge|Grey Box With Learn Arrow|Grey LED Large|Grey LED Medium|Grey LED Small|Help Button Over|Help Button Pressed|Help Button Unpressed|Jamming Icon|Large Dark Grey Background|Large Light Grey Background|Matrix Button Over|Matrix Button Pressed|Matrix Button Unpressed|Menu Bar Box Background|Menu Bar Button Over|Menu Bar Button Pressed|Menu Bar Button Unpressed|Minus Button Over|Minus Button Pressed|Minus Button Unpressed|Mode Box - Hover Background|Mode Box - Pressed|Mode Button - Always Awake Over|Mode Button - Always Awake Pressed|Mode Button - Always Awake Unpressed|Mode Button - Armed Over|Mode Button - Armed Pressed|Mode Button - Armed Unpressed|Mode Button - Auto Over|Mode Button - Auto Pressed|Mode Button - Auto Unpressed|Mode Button - Awake Part and Armed Over|Mode Button - Awake Part and Armed Pressed|Mode Button - Awake Part and Armed Unpressed|Mode Button - V2 Node Over|Mode Button - V2 Node Pressed|Mode Button - V2 Node Unpressed|Mode Icon - Armed|Mode Icon - Auto Mode|Mode Icon - Disarmed|Mode Icon - Part Armed|Mode Matrix Green|Mode Matrix Grey|Modes Button Over|Modes Button Pressed|Modes Button Unpressed|Network Connect Button Over SMALL|Network Connect Button Pressed SMALL|Network Connect Button Unpressed SMALL|On-Off Icon|Plus Button Over|Plus Button Pressed|Plus Button Unpressed|Vantrel 32RQ-W Over|Purple LED Large|Radio Icon|Red Device Box (With Icon) White Edge|Red Device Box (With Icon)|Red LED Large|Red LED Small|RX-TX LED's|Side Menu Bar Expander Box White Edge|Side Menu Bar Expander Box|Side Menu Bar|Signal Strength Bar EMPTY|Signal Strength Bar FULL|Signal Strength NO BAR|Tallyfob Arm Icon|Tallyfob Disarm Icon|Tallyfob Mode Button - Aux Over|Tallyfob Mode Button - Aux Pressed|Tallyfob Mode Button - Aux Unpressed|Tallyfob Mode Button - LED Over|Tallyfob Mode Button - LED Pressed|Tallyfob Mode Button - LED Unpressed|Tallyfob Mode Green|Tallyfob Mode Grey|Tallyfob PartArm Icon|Tamper Icon|Tick Button Over SMALL|Tick Button Over|Tick Button Pressed SMALL|Tick Button Pressed|Tick Button Unpressed SMALL|Tick Button Unpressed|Topology Button Over|Topology Button Pressed|Topology Button Unpressed|Unknown|USB Connect Button Over SMALL|USB Connect Button Pressed SMALL|USB Connect Button Unpressed SMALL|V2 Node Mode|Walk Test LED's OFF|Walk Test LED's ON|Walking Button Crossed Out Over|Walking Button Crossed Out Pressed|Walking Button Crossed Out Unpressed|Walking Button Man Only|Walking Button Over|Walking Button Pressed|Walking Button Unpressed|RQ Button Available|RQ Button Down|RQ Button Hover|RQ Button Unavailable|Yellow Device Box (With Icon) White Edge|Yellow Device Box (With Icon)|Yellow LED Large|Yellow LED Small""".split("|")
assert len(IMAGE_NAMES) == 158

FONT = "font-family='DejaVu Sans' font-weight='bold'"


def read_sizes():
    """{"folder/name": (width, height)} from the size table; "folder/*" covers a folder."""
    sizes = {}
    with open(SIZE_TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 3:
                raise SystemExit(f"{SIZE_TABLE}:{number}: expected name, width, height, reason")
            sizes[fields[0]] = (int(fields[1]), int(fields[2]))
    return sizes


SIZES = read_sizes()


def size_of(folder, name):
    key = f"{folder}/{name}"
    if key in SIZES:
        return SIZES[key]
    if f"{folder}/*" in SIZES:
        return SIZES[f"{folder}/*"]
    raise SystemExit(f"no size for '{key}' in {SIZE_TABLE}")


def svg(w, h, body):
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{w}' height='{h}' "
            f"viewBox='0 0 {w} {h}'>{body}</svg>")


def text(x, y, size, colour, s, anchor="middle"):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f"<text x='{x}' y='{y}' font-size='{size}' {FONT} fill='{colour}' "
            f"text-anchor='{anchor}'>{s}</text>")


# ---- glyphs: drawn in a 24 x 24 box, placed by glyph() ---------------------------------------

GLYPHS = {
    "tick": "<path d='M4 13 L10 19 L20 5' fill='none' stroke='{c}' stroke-width='4' "
            "stroke-linecap='round' stroke-linejoin='round'/>",
    "cross": "<path d='M5 5 L19 19 M19 5 L5 19' fill='none' stroke='{c}' stroke-width='4' "
             "stroke-linecap='round'/>",
    "plus": "<path d='M12 4 V20 M4 12 H20' stroke='{c}' stroke-width='4' stroke-linecap='round'/>",
    "minus": "<path d='M4 12 H20' stroke='{c}' stroke-width='4' stroke-linecap='round'/>",
    "help": "<circle cx='12' cy='12' r='10' fill='none' stroke='{c}' stroke-width='2.5'/>"
            "<path d='M8.5 9 a3.5 3.5 0 1 1 5 3.2 c-1.2 .6 -1.5 1.3 -1.5 2.8' fill='none' "
            "stroke='{c}' stroke-width='2.5'/><circle cx='12' cy='18.5' r='1.6' fill='{c}'/>",
    "matrix": "".join(f"<rect x='{3 + 7 * (i % 3)}' y='{3 + 7 * (i // 3)}' width='5' height='5' "
                      "fill='{c}'/>" for i in range(9)),
    "topology": "<path d='M12 4 L5 19 M12 4 L19 19 M5 19 H19' stroke='{c}' stroke-width='2'/>"
                "<circle cx='12' cy='4' r='3' fill='{c}'/><circle cx='5' cy='19' r='3' fill='{c}'/>"
                "<circle cx='19' cy='19' r='3' fill='{c}'/>",
    "modes": "<rect x='3' y='4' width='18' height='4' rx='2' fill='{c}'/>"
             "<rect x='3' y='10' width='12' height='4' rx='2' fill='{c}'/>"
             "<rect x='3' y='16' width='15' height='4' rx='2' fill='{c}'/>",
    "walk": "<circle cx='13' cy='3.5' r='2.5' fill='{c}'/><path d='M12 7 L10 14 L6 21 M10 14 "
            "L14 17 L15 22 M11 9 L7 12 M12 9 L17 11' fill='none' stroke='{c}' stroke-width='2.4' "
            "stroke-linecap='round'/>",
    "connect": "<path d='M2 12 H8 M16 12 H22' stroke='{c}' stroke-width='3'/>"
               "<rect x='8' y='7' width='8' height='10' rx='2' fill='{c}'/>",
    "disconnect": "<path d='M2 12 H7 M17 12 H22' stroke='{c}' stroke-width='3'/>"
                  "<rect x='5' y='8' width='5' height='8' rx='1.5' fill='{c}'/>"
                  "<rect x='14' y='8' width='5' height='8' rx='1.5' fill='{c}'/>",
    "network": "<rect x='8' y='3' width='8' height='6' fill='{c}'/><rect x='2' y='16' "
               "width='7' height='5' fill='{c}'/><rect x='15' y='16' width='7' height='5' "
               "fill='{c}'/><path d='M12 9 V13 M5 16 V13 H19 V16' fill='none' stroke='{c}' "
               "stroke-width='2'/>",
    "usb": "<path d='M12 2 V20 M12 8 L6 11 V14 M12 12 L18 9 V6' fill='none' stroke='{c}' "
           "stroke-width='2.2'/><circle cx='12' cy='20' r='2.5' fill='{c}'/>"
           "<rect x='4.5' y='13' width='3' height='3' fill='{c}'/>"
           "<circle cx='18' cy='5.5' r='1.8' fill='{c}'/>",
    "attributes": "<path d='M4 6 H20 M4 12 H20 M4 18 H20' stroke='{c}' stroke-width='2'/>"
                  "<circle cx='9' cy='6' r='2.5' fill='{c}'/><circle cx='16' cy='12' r='2.5' "
                  "fill='{c}'/><circle cx='7' cy='18' r='2.5' fill='{c}'/>",
    "alarm": "<path d='M12 2 L22 21 H2 Z' fill='{c}'/><rect x='10.8' y='8' width='2.4' "
             "height='7' fill='#000000'/><rect x='10.8' y='16.5' width='2.4' height='2.4' "
             "fill='#000000'/>",
    "battery": "<rect x='2' y='7' width='18' height='10' rx='1.5' fill='none' stroke='{c}' "
               "stroke-width='2'/><rect x='20' y='10' width='2.5' height='4' fill='{c}'/>"
               "<rect x='4.5' y='9.5' width='6' height='5' fill='{c}'/>",
    "fault": "<circle cx='12' cy='12' r='9' fill='none' stroke='{c}' stroke-width='2.5'/>"
             "<path d='M12 6 V13' stroke='{c}' stroke-width='2.8'/>"
             "<circle cx='12' cy='17' r='1.7' fill='{c}'/>",
    "jamming": "<path d='M2 12 Q5 4 8 12 T14 12 T20 12' fill='none' stroke='{c}' "
               "stroke-width='2.2'/><path d='M4 20 L20 4' stroke='{c}' stroke-width='2.5'/>",
    "radio": "<path d='M12 12 V22' stroke='{c}' stroke-width='2.5'/><circle cx='12' cy='10' "
             "r='2.5' fill='{c}'/><path d='M7 5 a7 7 0 0 0 0 10 M17 5 a7 7 0 0 1 0 10 M4 2 "
             "a11 11 0 0 0 0 16 M20 2 a11 11 0 0 1 0 16' fill='none' stroke='{c}' "
             "stroke-width='2'/>",
    "tamper": "<rect x='4' y='10' width='16' height='12' rx='2' fill='{c}'/><path d='M8 10 V6 "
              "a4 4 0 0 1 8 0' fill='none' stroke='{c}' stroke-width='2.5'/>",
    "onoff": "<path d='M7 6 a8 8 0 1 0 10 0' fill='none' stroke='{c}' stroke-width='2.5'/>"
             "<path d='M12 2 V11' stroke='{c}' stroke-width='2.5'/>",
    "armed": "<rect x='5' y='10' width='14' height='11' rx='2' fill='{c}'/><path d='M8 10 V7 "
             "a4 4 0 0 1 8 0 V10' fill='none' stroke='{c}' stroke-width='2.5'/>",
    "disarmed": "<rect x='5' y='10' width='14' height='11' rx='2' fill='{c}'/><path d='M8 10 "
                "V7 a4 4 0 0 1 8 0' fill='none' stroke='{c}' stroke-width='2.5'/>",
    "partarmed": "<rect x='5' y='10' width='14' height='11' rx='2' fill='none' stroke='{c}' "
                 "stroke-width='2'/><rect x='5' y='15' width='14' height='6' fill='{c}'/>"
                 "<path d='M8 10 V7 a4 4 0 0 1 8 0 V10' fill='none' stroke='{c}' "
                 "stroke-width='2.5'/>",
    "auto": "<circle cx='12' cy='12' r='9' fill='none' stroke='{c}' stroke-width='2.5'/>"
            "<path d='M8 17 L12 6 L16 17 M9.5 13 H14.5' fill='none' stroke='{c}' "
            "stroke-width='2.2'/>",
    "awake": "<circle cx='12' cy='12' r='5' fill='{c}'/><path d='M12 1 V4 M12 20 V23 M1 12 H4 "
             "M20 12 H23 M4 4 L6 6 M18 18 L20 20 M4 20 L6 18 M18 6 L20 4' stroke='{c}' "
             "stroke-width='2'/>",
    "v2": "<path d='M3 6 L8 18 L13 6' fill='none' stroke='{c}' stroke-width='2.6'/><path "
          "d='M14 9 a3.5 3.5 0 1 1 6 2.5 L14 18 H21' fill='none' stroke='{c}' "
          "stroke-width='2.4'/>",
    "aux": "<path d='M4 20 L10 4 H14 L20 20 M7 14 H17' fill='none' stroke='{c}' "
           "stroke-width='2.6'/>",
    "led": "<circle cx='12' cy='12' r='7' fill='{c}'/>",
    "arrow": "<path d='M3 12 H15 M10 6 L16 12 L10 18' fill='none' stroke='{c}' "
             "stroke-width='3' stroke-linecap='round' stroke-linejoin='round'/>",
    "fob": "<rect x='7' y='2' width='10' height='20' rx='4' fill='{c}'/>",
}


def glyph(name, x, y, size, colour):
    scale = size / 24.0
    return (f"<g transform='translate({x} {y}) scale({scale:.4f})'>"
            + GLYPHS[name].replace("{c}", colour) + "</g>")


# ---- the user-interface images -----------------------------------------------------------

STATE_FACES = {
    # face fill, rim, glyph colour
    "Over": ("#2a3a22", PRIMARY, PRIMARY),
    "Pressed": ("#0c0d0c", DARK_GREY, "#5a8f33"),
    "Unpressed": ("#1e201e", LIGHT_GREY, WHITE),
    "Greyed Out": ("#1a1a1a", DARK_GREY, DARK_GREY),
    "Available": ("#1e201e", LIGHT_GREY, WHITE),
    "Down": ("#0c0d0c", DARK_GREY, "#5a8f33"),
    "Hover": ("#2a3a22", PRIMARY, PRIMARY),
    "Unavailable": ("#1a1a1a", DARK_GREY, DARK_GREY),
}


# The pictures hold no words: a button that shows one leaves room for it, and the program
# draws it there in the user's language (toolkit/PictureWords.h).  The room is the skin box
# "toolbarword" under the symbol of a toolbar button, "modeword" (the whole face) on a mode
# button and "setword" right of the symbol of the Attributes Set button; the picture layout
# test checks that each box stays clear of the symbol and the rim.

def button(w, h, state, glyph_name=None, word_below=False, radius=6):
    """A face with its symbol centred, or, with word_below, in its upper part."""
    fill, rim, ink = STATE_FACES[state]
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='{radius}' fill='{fill}' "
            f"stroke='{rim}' stroke-width='2'/>")
    if state in ("Pressed", "Down"):
        body += (f"<rect x='3' y='3' width='{w - 6}' height='{h - 6}' rx='{max(radius - 2, 1)}' "
                 f"fill='none' stroke='#000000' stroke-width='1.5'/>")
    if glyph_name:
        g = min(w, h) * (0.42 if word_below else 0.55)
        gy = h * 0.12 if word_below else (h - g) / 2
        body += glyph(glyph_name, (w - g) / 2, gy, g, ink)
    return svg(w, h, body)


def side_button(w, h, state, glyph_name):
    """A short button with its symbol at the left and room for a word beside it."""
    fill, rim, ink = STATE_FACES[state]
    g = h - 10
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='4' fill='{fill}' "
            f"stroke='{rim}' stroke-width='2'/>" + glyph(glyph_name, 5, 5, g, ink))
    return svg(w, h, body)


def led(w, h, colour, large):
    # A lamp: the body frames the icon drawn over it; the coloured lamp band lies in the
    # bottom border (13 pixels) so that framing keeps it whole.
    if large:
        body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='5' fill='#202220' "
                f"stroke='{DARK_GREY}' stroke-width='2'/>"
                f"<rect x='4' y='{h - 11}' width='{w - 8}' height='7' rx='3' fill='{colour}'/>")
    else:
        rx, ry = w / 2 - 1, h / 2 - 1
        body = (f"<ellipse cx='{w / 2}' cy='{h / 2}' rx='{rx}' ry='{ry}' fill='{colour}' "
                f"stroke='#000000' stroke-width='1'/><ellipse cx='{w / 2 - rx / 3:.2f}' "
                f"cy='{h / 2 - ry / 3:.2f}' rx='{rx / 3:.2f}' ry='{ry / 3:.2f}' fill='#ffffff' "
                f"fill-opacity='0.45'/>")
    return svg(w, h, body)


def device_box(w, h, colour, white_edge, arrow=False):
    # A plain face: the device picture stands on it at 8,8, and the box grows by tiling the
    # columns and rows between the 56-pixel top-left corner and the 6-pixel right and bottom
    # edges, so nothing but the edge may differ along them.
    edge = WHITE if white_edge else "#000000"
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' fill='{colour}' "
            f"stroke='{edge}' stroke-width='2'/>")
    if arrow:
        # Centred where the device picture's centre (30,23) would stand.
        body += glyph("arrow", 8 + 30 - 16, 8 + 23 - 16, 32, WHITE)
    return svg(w, h, body)


def background(w, h, fill, rim):
    return svg(w, h, f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' fill='{fill}' "
                     f"stroke='{rim}' stroke-width='2'/>")


def icon(name, colour, w, h):
    g = min(w, h)
    return svg(w, h, glyph(name, (w - g) / 2, (h - g) / 2, g, colour))


def broadcast_progress(w, h):
    """Four frames side by side: not taking part, taking part, done (drawn over taking part)
    and failed (likewise)."""
    f = w // 4
    c, r = f / 2, min(f, h) / 2
    body = (f"<circle cx='{c}' cy='{h / 2}' r='{r * 0.45:.2f}' fill='{DARK_GREY}'/>"
            f"<circle cx='{f + c}' cy='{h / 2}' r='{r - 1:.2f}' fill='#1e201e' "
            f"stroke='{LIGHT_GREY}' stroke-width='1.5'/>"
            f"<circle cx='{2 * f + c}' cy='{h / 2}' r='{r - 2.5:.2f}' fill='{PRIMARY}'/>")
    body += glyph("cross", 3 * f + 1, 1, f - 2, "#e02020")
    return svg(w, h, body)


def connection_background(w, h, selected):
    """The connection dialog: the serial and network areas with their settings beside them,
    the field frames, and the Language, Cancel and Connect buttons.  The selected picture is the
    same with every area and button in its chosen or pressed face; the dialog cuts it there."""
    from_table = {  # x, y, width, height of the dialog's fixed rectangles
        "serial": (27, 107, 272, 185), "tcp": (27, 316, 272, 185),
        "connect": (408, 530, 183, 48), "cancel": (215, 530, 183, 48),
        "language": (406, 16, 183, 48),
        "comport": (329, 142, 242, 46), "host": (329, 355, 242, 46), "port": (470, 440, 102, 46)}
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='10' fill='{PRIMARY}' "
            f"stroke='{DARK_GREY}' stroke-width='2'/>"
            f"<rect x='2' y='2' width='{w - 4}' height='78' rx='9' fill='#1e201e'/>"
            f"<rect x='2' y='60' width='{w - 4}' height='20' fill='#1e201e'/>"
            + glyph("radio", 22, 20, 40, PRIMARY))
    # The settings of each method sit in a lighter band beside its area.
    for key in ("serial", "tcp"):
        x, y, bw, bh = from_table[key]
        body += (f"<rect x='{x + bw + 8}' y='{y}' width='{w - x - bw - 8 - 18}' height='{bh}' "
                 f"rx='8' fill='#ffffff' fill-opacity='0.18'/>")
        fill, rim, ink = ("#2a3a22", WHITE, PRIMARY) if selected else ("#1e201e", DARK_GREY, WHITE)
        body += (f"<rect x='{x + 1}' y='{y + 1}' width='{bw - 2}' height='{bh - 2}' rx='10' "
                 f"fill='{fill}' stroke='{rim}' stroke-width='{4 if selected else 2}'/>")
        body += glyph("usb" if key == "serial" else "network", x + (bw - 96) / 2,
                      y + (bh - 96) / 2, 96, ink)
    for key in ("comport", "host", "port"):
        x, y, bw, bh = from_table[key]
        body += (f"<rect x='{x + 1}' y='{y + 1}' width='{bw - 2}' height='{bh - 2}' rx='6' "
                 f"fill='{PRIMARY}' stroke='#000000' stroke-width='2'/>")
    for key in ("connect", "cancel", "language"):
        x, y, bw, bh = from_table[key]
        fill, rim = ("#0c0d0c", PRIMARY) if selected else ("#1e201e", LIGHT_GREY)
        body += (f"<rect x='{x + 1}' y='{y + 1}' width='{bw - 2}' height='{bh - 2}' rx='8' "
                 f"fill='{fill}' stroke='{rim}' stroke-width='2'/>")
    return svg(w, h, body)


def side_menu_bar(w, h):
    """The side bar: a top with the logging trigger, a plain band that repeats to stretch the
    bar, and a bottom with the information line, the toolbar's place and the meters' slots."""
    body = (f"<rect x='0' y='0' width='{w}' height='{h}' fill='{BACKGROUND}'/>"
            f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='8' fill='#181a18' "
            f"stroke='{DARK_GREY}' stroke-width='2'/>"
            # logging trigger 11,12,32,32
            f"<circle cx='27' cy='28' r='14' fill='#0c0d0c' stroke='{LIGHT_GREY}' "
            f"stroke-width='2'/><circle cx='27' cy='28' r='6' fill='#e02020'/>"
            + text(104, 34, 15, PRIMARY, "QUILLMAR")
            + f"<rect x='6' y='48' width='{w - 12}' height='2' fill='{PRIMARY}'/>"
            # information line 12,343,131,15
            f"<rect x='6' y='339' width='{w - 12}' height='23' rx='4' fill='#0c0d0c'/>"
            # toolbar place 15,374 and the help button's corner
            f"<rect x='10' y='369' width='{w - 20}' height='258' rx='6' fill='#111211'/>")
    for y, word in ((631, "RX"), (649, "TX")):
        body += text(8, y + 10, 10, LIGHT_GREY, word, "start")
        for k in range(5):
            body += (f"<rect x='{29 + 13 * k + 1}' y='{y + 1}' width='11' height='9' rx='2' "
                     f"fill='#262826'/>")
    return svg(w, h, body)


def expander_box(w, h, rim):
    return svg(w, h, f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' fill='#1e201e' "
                     f"stroke='{rim}' stroke-width='2'/>")


def signal_strength(w, h, kind):
    """A link bar: five segments between borders of 3, with the two unit ids drawn over its
    ends; the full and empty bars are cut side by side at the filled width."""
    if kind == "NO BAR":
        return svg(w, h, f"<path d='M3 {h / 2} H{w - 3}' stroke='{DARK_GREY}' stroke-width='2'/>")
    fill = PRIMARY if kind == "FULL" else "#c0c0c0"
    seg = (w - 6) / 5
    body = f"<rect x='0.5' y='0.5' width='{w - 1}' height='{h - 1}' rx='2' fill='#404040'/>"
    for k in range(5):
        body += (f"<rect x='{3 + k * seg + 0.5:.2f}' y='1' width='{seg - 1:.2f}' "
                 f"height='{h - 2}' fill='{fill}'/>")
    return svg(w, h, body)


def meters(w, h):
    """Both meters lit: receive in the first 11 rows, transmit in the last 11; 13-pixel
    segments, cut from the left as they light."""
    body = ""
    for y, colour in ((0, PRIMARY), (h - 11, "#e69f1c")):
        for k in range(w // 13):
            body += (f"<rect x='{13 * k + 1}' y='{y + 1}' width='11' height='9' rx='2' "
                     f"fill='{colour}'/>")
    return svg(w, h, body)


def walk_test_ring(w, h, lit):
    """The walk-test timer: a ring of 26 ten-pixel segments (10 along the top and the bottom,
    3 down each side) around the countdown's dark face.  The strips are cut from fixed places:
    top 15,0 and bottom 15,43 (100 x 15), right 114,15 and left 0,15 (15 x 30)."""
    colour = PRIMARY if lit else DARK_GREY
    body = ""
    if not lit:
        body += (f"<rect x='17' y='17' width='{w - 34}' height='{h - 34}' rx='4' "
                 f"fill='#0c0d0c' stroke='{DARK_GREY}' stroke-width='1'/>")
    for k in range(10):
        for y in (0, 43):
            body += (f"<rect x='{15 + 10 * k + 1}' y='{y + 2}' width='8' height='11' rx='2' "
                     f"fill='{colour}'/>")
    for k in range(3):
        for x in (0, 114):
            body += (f"<rect x='{x + 2}' y='{15 + 10 * k + 1}' width='11' height='8' rx='2' "
                     f"fill='{colour}'/>")
    return svg(w, h, body)


def mode_matrix(w, h, colour):
    # On a dark square, so that a lit quarter shows on a green box as well.
    hw, hh = w // 2, h // 2
    return svg(w, h, f"<rect x='0' y='0' width='{w}' height='{h}' rx='4' fill='#1e201e'/>" + "".join(
        f"<rect x='{x + 2}' y='{y + 2}' width='{cw - 4}' height='{ch - 4}' rx='3' fill='{colour}'/>"
        for x, y, cw, ch in ((0, 0, hw, hh), (hw, 0, w - hw, hh), (0, hh, hw, h - hh),
                             (hw, hh, w - hw, h - hh))))


def tallyfob_mode(w, h, colour):
    """Top half: the LED output; bottom half: the Aux output."""
    hh = h // 2
    g = hh - 6
    return svg(w, h, f"<rect x='2' y='2' width='{w - 4}' height='{hh - 3}' rx='3' fill='#1e201e' "
                     f"stroke='{colour}' stroke-width='2'/>"
                     f"<rect x='2' y='{hh + 1}' width='{w - 4}' height='{h - hh - 3}' rx='3' "
                     f"fill='#1e201e' stroke='{colour}' stroke-width='2'/>"
                     + glyph("led", (w - g) / 2, 3, g, colour)
                     + glyph("aux", (w - g) / 2, hh + 3, g, colour))


def walk_man(w, h):
    return icon("walk", WHITE, w, h)


# (picture, symbol, whether a word stands under the symbol)
BUTTON_GLYPHS = [
    ("Connect Button", "connect", True),
    ("Disconnect Button", "disconnect", True),
    ("Help Button", "help", False),
    ("Matrix Button", "matrix", False),
    ("Modes Button", "modes", False),
    ("Topology Button", "topology", False),
    ("Walking Button Crossed Out", "walk", False),
    ("Walking Button", "walk", False),
    ("Minus Button", "minus", False),
    ("Plus Button", "plus", False),
    ("Tick Button", "tick", False),
    ("Cross Button", "cross", False),
    ("Menu Bar Button", None, False),
    ("3D Button", None, False),
]
SMALL_GLYPHS = {"Tick": "tick", "Cross": "cross", "Network Connect": "network",
                "USB Connect": "usb", "": None}
ICONS = {
    "Alarm Icon": ("alarm", "#e02020"), "Alarm Icon (Secondary)": ("alarm", "#e69f1c"),
    "Battery Icon": ("battery", WHITE), "Device Fault Icon": ("fault", "#ffe703"),
    "Jamming Icon": ("jamming", WHITE), "Radio Icon": ("radio", WHITE),
    "Tamper Icon": ("tamper", WHITE), "On-Off Icon": ("onoff", WHITE),
    "Mode Icon - Armed": ("armed", "#e02020"), "Mode Icon - Auto Mode": ("auto", WHITE),
    "Mode Icon - Disarmed": ("disarmed", PRIMARY), "Mode Icon - Part Armed": ("partarmed", "#e69f1c"),
    "Tallyfob Arm Icon": ("armed", "#e02020"), "Tallyfob Disarm Icon": ("disarmed", PRIMARY),
    "Tallyfob PartArm Icon": ("partarmed", "#e69f1c"), "V2 Node Mode": ("v2", PRIMARY),
    "Walking Button Man Only": ("walk", WHITE),
}


def user_image(name):
    w, h = size_of("User Images", name)
    m = re.fullmatch(r"(.*) (Over|Pressed|Unpressed|Greyed Out)( SMALL)?", name)
    if m and m.group(3):
        base = m.group(1).replace(" Button", "").replace("Button", "")
        return button(w, h, m.group(2), SMALL_GLYPHS[base.strip()])
    m2 = re.fullmatch(r"Button (Pressed|Unpressed) SMALL", name)
    if m2:
        return button(w, h, m2.group(1))
    m3 = re.fullmatch(r"(?:Tallyfob )?Mode Button - (.*) (Over|Pressed|Unpressed)", name)
    if m3:
        return button(w, h, m3.group(2), radius=4)
    m8 = re.fullmatch(r"Attributes Set Button (Over|Pressed|Unpressed)", name)
    if m8:
        return side_button(w, h, m8.group(1), "attributes")
    if m:
        for stem, g, word_below in BUTTON_GLYPHS:
            if m.group(1) != stem:
                continue
            if stem == "3D Button":
                fill, rim, ink = STATE_FACES[m.group(2)]
                return button(w, h, m.group(2)).replace(
                    "</svg>", text(w / 2, f"{h / 2 + 10:.1f}", 28, ink, "3D") + "</svg>")
            body = button(w, h, m.group(2), g, word_below)
            if stem == "Walking Button Crossed Out":
                ink = STATE_FACES[m.group(2)][2]
                body = body.replace("</svg>", f"<path d='M{w * 0.2:.1f} {h * 0.18:.1f} "
                                    f"L{w * 0.8:.1f} {h * 0.82:.1f}' stroke='{ink}' "
                                    "stroke-width='4' stroke-linecap='round'/></svg>")
            return body
    m4 = re.fullmatch(r"RQ Button (Available|Down|Hover|Unavailable)", name)
    if m4:
        # The selector writes the expander's number over the face.
        state = m4.group(1)
        fill, rim = {"Available": ("#262826", LIGHT_GREY), "Down": ("#3d6b1f", PRIMARY),
                     "Hover": ("#2a3a22", PRIMARY), "Unavailable": ("#161716", "#2a2a2a")}[state]
        return svg(w, h, f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='5' "
                         f"fill='{fill}' stroke='{rim}' stroke-width='2'/>")
    m5 = re.fullmatch(r"(\w+) LED (Large|Medium|Small)", name)
    if m5:
        return led(w, h, LED_COLOURS[m5.group(1)], m5.group(2) == "Large")
    m6 = re.fullmatch(r"(\w+) Device Box \(With Icon\)( White Edge)?", name)
    if m6:
        colour = KEY_GREEN if m6.group(1) == "Coloured" else LED_COLOURS[m6.group(1)]
        return device_box(w, h, colour, bool(m6.group(2)))
    m7 = re.fullmatch(r"Grey Box With Learn Arrow( White Edge)?", name)
    if m7:
        return device_box(w, h, LIGHT_GREY, bool(m7.group(1)), arrow=True)
    if name in ICONS:
        g, colour = ICONS[name]
        return icon(g, colour, w, h)
    if name == "Black Blank Button":
        return background(w, h, "#000000", "#000000")
    if name == "Blank":
        return svg(w, h, "")
    if name == "Broadcast Progress":
        return broadcast_progress(w, h)
    if name.startswith("Connection Background"):
        return connection_background(w, h, "Selected" in name)
    if name.startswith("Expander Window Status LEDs"):
        colours = (["#e02020", "#ffe703", "#3cc43c", "#00a5ff"] if name.endswith("Colour")
                   else ["#707070"] * 4)
        step = w / 4
        body = "".join(f"<circle cx='{step * (i + 0.5):.1f}' cy='{h / 2}' r='{min(step, h) / 2 - 3}' "
                       f"fill='{c}'/>" for i, c in enumerate(colours))
        return svg(w, h, body)
    if name == "Large Dark Grey Background":
        return background(w, h, BOX_FACE, DARK_GREY)
    if name == "Large Light Grey Background":
        return background(w, h, "#c8c8c8", LIGHT_GREY)
    if name == "Menu Bar Box Background":
        return background(w, h, "#1e201e", PRIMARY)
    if name.startswith("Mode Box - "):
        fill = "#2a3a22" if "Hover" in name else "#0c0d0c"
        return background(w, h, fill, PRIMARY)
    if name in ("Mode Matrix Green", "Mode Matrix Grey"):
        return mode_matrix(w, h, "#3cc43c" if name.endswith("Green") else "#505050")
    if name in ("Tallyfob Mode Green", "Tallyfob Mode Grey"):
        return tallyfob_mode(w, h, "#3cc43c" if name.endswith("Green") else "#707070")
    if name == "Vantrel 32RQ-W Over":
        return svg(w, h, f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' "
                         f"fill='#2a3a22' stroke='{PRIMARY}' stroke-width='2'/>"
                         + text(w / 2, h / 2 + 4, 11, PRIMARY, "32RQ-W"))
    if name == "RX-TX LED's":
        return meters(w, h)
    if name == "Side Menu Bar Expander Box":
        return expander_box(w, h, DARK_GREY)
    if name == "Side Menu Bar Expander Box White Edge":
        return expander_box(w, h, WHITE)
    if name == "Side Menu Bar":
        return side_menu_bar(w, h)
    if name.startswith("Signal Strength"):
        return signal_strength(w, h, name.split(" ", 3)[-1].replace("Bar ", ""))
    if name.startswith("Walk Test LED's"):
        return walk_test_ring(w, h, name.endswith("ON"))
    if name == "Unknown":
        return device_picture("Unknown", "?", w, h)
    raise SystemExit(f"no drawing for '{name}'")


# ---- device pictures -----------------------------------------------------------------------

def device_shape(family):
    """A grey outline of the device kind on the 60 x 46 grid, pure greys so that the state
    tints apply."""
    b, d, l = GREY_BODY, GREY_DARK, GREY_LIGHT
    if family == 0x00:  # expander: a box with an aerial
        return (f"<rect x='8' y='12' width='44' height='30' rx='3' fill='{b}'/>"
                f"<rect x='40' y='2' width='4' height='12' fill='{d}'/>"
                f"<rect x='12' y='16' width='36' height='8' fill='{d}'/>")
    if family == 0x10:  # detectors: a body with a lens
        return (f"<rect x='16' y='3' width='28' height='40' rx='8' fill='{b}'/>"
                f"<ellipse cx='30' cy='17' rx='9' ry='7' fill='{d}'/>"
                f"<ellipse cx='28' cy='15' rx='3' ry='2' fill='{l}'/>")
    if family == 0x20:  # contacts: the unit and its magnet
        return (f"<rect x='10' y='6' width='24' height='34' rx='3' fill='{b}'/>"
                f"<rect x='38' y='10' width='12' height='26' rx='2' fill='{d}'/>")
    if family == 0x30:  # shock and glass: a pane with a crack
        return (f"<rect x='10' y='4' width='40' height='38' rx='3' fill='{l}'/>"
                f"<path d='M20 8 L30 22 L24 28 L36 40' fill='none' stroke='{d}' stroke-width='3'/>")
    if family == 0x40:  # fire: a disc
        return (f"<circle cx='30' cy='23' r='19' fill='{b}'/><circle cx='30' cy='23' r='9' "
                f"fill='{d}'/><circle cx='30' cy='23' r='4' fill='{l}'/>")
    if family == 0x50:  # sounders: a horn
        return (f"<path d='M10 16 H22 L40 4 V42 L22 30 H10 Z' fill='{b}'/>"
                f"<path d='M45 14 a12 12 0 0 1 0 18' fill='none' stroke='{d}' stroke-width='3'/>")
    if family == 0x60:  # repeater: a box with two aerials
        return (f"<rect x='8' y='14' width='44' height='28' rx='3' fill='{b}'/>"
                f"<rect x='14' y='2' width='4' height='14' fill='{d}'/>"
                f"<rect x='42' y='2' width='4' height='14' fill='{d}'/>")
    if family == 0x70:  # keyfobs
        return (f"<rect x='18' y='2' width='24' height='42' rx='10' fill='{b}'/>"
                f"<circle cx='30' cy='14' r='4' fill='{d}'/><circle cx='30' cy='25' r='4' "
                f"fill='{d}'/><circle cx='30' cy='36' r='3' fill='{l}'/>")
    return f"<rect x='12' y='4' width='36' height='38' rx='6' fill='{b}'/>"


# The device outlines are drawn on a 60 x 46 grid (centre 30,23) and scaled to the table's size.
SHAPE_W, SHAPE_H = 60, 46


def scaled(w, h, body):
    if (w, h) == (SHAPE_W, SHAPE_H):
        return svg(w, h, body)
    return svg(w, h, f"<g transform='scale({w / SHAPE_W:.4f} {h / SHAPE_H:.4f})'>{body}</g>")


def type_label(label):
    """The type's short name at the foot of the picture, black on its own light plate: the
    label runs past the outline onto whatever lies under the picture."""
    width = 7 * len(label) + 4
    return (f"<rect x='{30 - width / 2}' y='34' width='{width}' height='11' rx='2' "
            f"fill='{LABEL_PLATE}'/>" + text(30, 43, 10, "#000000", label))


def device_picture(description, label, w, h, family=None):
    body = device_shape(family) if family is not None else device_shape(-1)
    if family is not None:
        body += type_label(label)
    else:
        body += text(30, 31, 22, "#000000", label)
    return scaled(w, h, body)


def read_device_types(file_name="devices.txt", examples=False):
    """(type, first name, description) of every line of a device type file in data/; with
    examples, of the example lines its comments show instead ("#   0x20 ...")."""
    types = []
    with open(os.path.join(DATA, file_name), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if examples:
                if not re.match(r"#\s+0x[0-9a-fA-F]+\s", line):
                    continue
                line = line[1:].strip()
            elif not line or line[0] in "#;":
                continue
            words = line.split(None, 2)
            if len(words) < 3:
                continue
            rest = words[2]
            # Drop the parenthesised parts; what is left is the description.
            while True:
                rest = rest.lstrip()
                if not rest.startswith("("):
                    break
                depth, i = 0, 0
                for i, c in enumerate(rest):
                    depth += c == "("
                    depth -= c == ")"
                    if depth == 0:
                        break
                rest = rest[i + 1:]
            types.append((int(words[0], 0), words[1].split(",")[0], rest.strip() or "Unknown"))
    return types


# ---- overlay pictures ------------------------------------------------------------------------

def overlay_pictures():
    """Pictures the shipped overlay rules name: the open forms of the contacts."""
    open_magnet = (f"<rect x='10' y='6' width='24' height='34' rx='3' fill='{GREY_BODY}'/>"
                   f"<rect x='44' y='4' width='12' height='26' rx='2' fill='{GREY_DARK}' "
                   f"transform='rotate(20 50 17)'/>")
    pictures = {"Door Contact Open": "DC", "Window Contact Open": "WC"}
    return {name: scaled(*size_of("Wireless Images", name),
                         open_magnet + type_label(label))
            for name, label in pictures.items()}


def render(svg_text, path):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg_text)
        name = f.name
    try:
        subprocess.run(["rsvg-convert", "-f", "png", "-o", path, name], check=True)
    finally:
        os.unlink(name)


# ---- the application icon --------------------------------------------------------------------

def write_app_icons():
    """The window and desktop icon: a receiver with its radio waves and the mesh of units it
    hears, in the skin's green on a dark rounded tile.  One PNG per size the desktop asks for,
    written to data/Icons; the smallest sizes drop the outer units so that the shape stays clear."""
    icon_dir = os.path.join(DATA, "Icons")
    os.makedirs(icon_dir, exist_ok=True)
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        small = size < 32
        # Drawn on a 64 x 64 grid; strokes thicken as the picture shrinks.
        stroke = 5 if small else 3.2
        body = (f"<rect x='2' y='2' width='60' height='60' rx='12' fill='{BACKGROUND}' "
                f"stroke='{PRIMARY}' stroke-width='{3 if small else 2}'/>")
        units = [] if small else [(14, 16), (50, 16), (12, 46), (52, 46)]
        for ux, uy in units:
            body += (f"<line x1='32' y1='40' x2='{ux}' y2='{uy}' stroke='{LIGHT_GREY}' "
                     f"stroke-width='1.6'/>")
        for ux, uy in units:
            body += f"<circle cx='{ux}' cy='{uy}' r='4.2' fill='{GREY_LIGHT}'/>"
        # Two radio arcs above the receiver.
        for r in ((11, 19) if small else (10, 17)):
            body += (f"<path d='M {32 - r * 0.8:.2f} {40 - r * 0.6:.2f} "
                     f"A {r} {r} 0 0 1 {32 + r * 0.8:.2f} {40 - r * 0.6:.2f}' fill='none' "
                     f"stroke='{PRIMARY}' stroke-width='{stroke}' stroke-linecap='round'/>")
        # The receiver: a wide box with two lights.
        body += (f"<rect x='{16 if small else 19}' y='39' width='{32 if small else 26}' "
                 f"height='{15 if small else 13}' rx='3' fill='{PRIMARY}'/>")
        for lx in ((25, 39) if small else (26, 38)):
            body += f"<circle cx='{lx}' cy='{46.5 if small else 45.5}' r='{3 if small else 2.2}' fill='{BACKGROUND}'/>"
        picture = (f"<svg xmlns='http://www.w3.org/2000/svg' width='{size}' height='{size}' "
                   f"viewBox='0 0 64 64'>{body}</svg>")
        render(picture, os.path.join(icon_dir, f"quillmar-monitor-{size}.png"))


def main():
    for d in (USER_DIR, DEVICE_DIR, WIRELESS_DIR):
        os.makedirs(d, exist_ok=True)
        for old in os.listdir(d):
            if old.endswith(".png"):
                os.unlink(os.path.join(d, old))
    for name in IMAGE_NAMES:
        render(user_image(name), os.path.join(USER_DIR, name + ".png"))
    # The renamed type that user-devices.txt shows as an example gets its picture too, so the
    # example works as written.
    for nType, short, description in read_device_types() + read_device_types("user-devices.txt",
                                                                            examples=True):
        if nType == 0xFF:
            continue  # "Unknown" is also a user-interface image and serves both
        # The loading bay monitor watches a door: it takes the contacts' outline.
        family = 0x20 if nType == 0x58 else nType & 0xF0
        label = re.sub(r"\d+$", "", short)
        render(device_picture(description, label, *size_of("Device Images", description), family),
               os.path.join(DEVICE_DIR, description + ".png"))
    for name, picture in overlay_pictures().items():
        render(picture, os.path.join(WIRELESS_DIR, name + ".png"))
    write_app_icons()
    return 0


if __name__ == "__main__":
    sys.exit(main())
