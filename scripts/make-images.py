#!/usr/bin/env python3
# Draws the pictures the program ships: the user-interface images, one device image per device
# type of data/devices.txt (plus the unlearnt type's "Unknown"), and the pictures the shipped
# overlay rules name.  Flat shapes in the skin's colours, written as SVG and rendered with
# rsvg-convert (Debian package librsvg2-bin).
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

LED_COLOURS = {
    "Amber": "#e69f1c", "Blue": "#00a5ff", "Green": "#3cc43c", "Grey": "#707070",
    "Purple": "#9050d0", "Red": "#e02020", "Yellow": "#ffe703",
}

# The 158 user-interface images in index order.
IMAGE_NAMES = """3D Button Greyed Out|3D Button Over|3D Button Pressed|3D Button Unpressed|Alarm Icon (Secondary)|Alarm Icon|Amber Device Box (With Icon) White Edge|Amber Device Box (With Icon)|Amber LED Large|Amber LED Small|Attributes Set Button Over|Attributes Set Button Pressed|Attributes Set Button Unpressed|Battery Icon|Black Blank Button|Blank|Blue Device Box (With Icon) White Edge|Blue Device Box (With Icon)|Blue LED Large|Blue LED Small|Broadcast Progress|Button Pressed SMALL|Button Unpressed SMALL|Coloured Device Box (With Icon) White Edge|Coloured Device Box (With Icon)|Connect Button Over|Connect Button Pressed|Connect Button Unpressed|Connection Background (Selected)|Connection Background|Cross Button Over SMALL|Cross Button Over|Cross Button Pressed SMALL|Cross Button Pressed|Cross Button Unpressed SMALL|Cross Button Unpressed|Device Fault Icon|Disconnect Button Over|Disconnect Button Pressed|Disconnect Button Unpressed|Expander Window Status LEDs Colour|Expander Window Status LEDs Grey|Green Device Box (With Icon) White Edge|Green Device Box (With Icon)|Green LED Large|Green LED Medium|Green LED Small|Grey Box With Learn Arrow White Edge|Grey Box With Learn Arrow|Grey LED Large|Grey LED Medium|Grey LED Small|Help Button Over|Help Button Pressed|Help Button Unpressed|Jamming Icon|Large Dark Grey Background|Large Light Grey Background|Matrix Button Over|Matrix Button Pressed|Matrix Button Unpressed|Menu Bar Box Background|Menu Bar Button Over|Menu Bar Button Pressed|Menu Bar Button Unpressed|Minus Button Over|Minus Button Pressed|Minus Button Unpressed|Mode Box - Hover Background|Mode Box - Pressed|Mode Button - Always Awake Over|Mode Button - Always Awake Pressed|Mode Button - Always Awake Unpressed|Mode Button - Armed Over|Mode Button - Armed Pressed|Mode Button - Armed Unpressed|Mode Button - Auto Over|Mode Button - Auto Pressed|Mode Button - Auto Unpressed|Mode Button - Awake Part and Armed Over|Mode Button - Awake Part and Armed Pressed|Mode Button - Awake Part and Armed Unpressed|Mode Button - V2 Node Over|Mode Button - V2 Node Pressed|Mode Button - V2 Node Unpressed|Mode Icon - Armed|Mode Icon - Auto Mode|Mode Icon - Disarmed|Mode Icon - Part Armed|Mode Matrix Green|Mode Matrix Grey|Modes Button Over|Modes Button Pressed|Modes Button Unpressed|Network Connect Button Over SMALL|Network Connect Button Pressed SMALL|Network Connect Button Unpressed SMALL|On-Off Icon|Plus Button Over|Plus Button Pressed|Plus Button Unpressed|Vantrel 32RQ-W Over|Purple LED Large|Radio Icon|Red Device Box (With Icon) White Edge|Red Device Box (With Icon)|Red LED Large|Red LED Small|RX-TX LED's|Side Menu Bar Expander Box White Edge|Side Menu Bar Expander Box|Side Menu Bar|Signal Strength Bar EMPTY|Signal Strength Bar FULL|Signal Strength NO BAR|Tallyfob Arm Icon|Tallyfob Disarm Icon|Tallyfob Mode Button - Aux Over|Tallyfob Mode Button - Aux Pressed|Tallyfob Mode Button - Aux Unpressed|Tallyfob Mode Button - LED Over|Tallyfob Mode Button - LED Pressed|Tallyfob Mode Button - LED Unpressed|Tallyfob Mode Green|Tallyfob Mode Grey|Tallyfob PartArm Icon|Tamper Icon|Tick Button Over SMALL|Tick Button Over|Tick Button Pressed SMALL|Tick Button Pressed|Tick Button Unpressed SMALL|Tick Button Unpressed|Topology Button Over|Topology Button Pressed|Topology Button Unpressed|Unknown|USB Connect Button Over SMALL|USB Connect Button Pressed SMALL|USB Connect Button Unpressed SMALL|V2 Node Mode|Walk Test LED's OFF|Walk Test LED's ON|Walking Button Crossed Out Over|Walking Button Crossed Out Pressed|Walking Button Crossed Out Unpressed|Walking Button Man Only|Walking Button Over|Walking Button Pressed|Walking Button Unpressed|RQ Button Available|RQ Button Down|RQ Button Hover|RQ Button Unavailable|Yellow Device Box (With Icon) White Edge|Yellow Device Box (With Icon)|Yellow LED Large|Yellow LED Small""".split("|")
assert len(IMAGE_NAMES) == 158

FONT = "font-family='DejaVu Sans' font-weight='bold'"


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


def button(w, h, state, glyph_name=None, label=None, radius=6):
    fill, rim, ink = STATE_FACES[state]
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='{radius}' fill='{fill}' "
            f"stroke='{rim}' stroke-width='2'/>")
    if state in ("Pressed", "Down"):
        body += (f"<rect x='3' y='3' width='{w - 6}' height='{h - 6}' rx='{max(radius - 2, 1)}' "
                 f"fill='none' stroke='#000000' stroke-width='1.5'/>")
    if glyph_name:
        g = min(w, h) * (0.55 if label is None else 0.42)
        gy = (h - g) / 2 if label is None else h * 0.12
        body += glyph(glyph_name, (w - g) / 2, gy, g, ink)
    if label:
        size = max(7, min(12, int(h / 4), int((w - 8) / (0.68 * len(label)))))
        y = h - h * 0.16 if glyph_name else h / 2 + size / 2.8
        body += text(w / 2, f"{y:.1f}", size, ink, label)
    return svg(w, h, body)


def led(w, h, colour, large):
    # A lamp: the body frames the icon drawn over it; the coloured lamp band lies in the
    # bottom border so that framing keeps it whole.
    if large:
        body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='5' fill='#202220' "
                f"stroke='{DARK_GREY}' stroke-width='2'/>"
                f"<rect x='4' y='{h - 11}' width='{w - 8}' height='7' rx='3' fill='{colour}'/>")
    else:
        r = min(w, h) / 2 - 1
        body = (f"<circle cx='{w / 2}' cy='{h / 2}' r='{r}' fill='{colour}' stroke='#000000' "
                f"stroke-width='1'/><circle cx='{w / 2 - r / 3}' cy='{h / 2 - r / 3}' "
                f"r='{r / 3}' fill='#ffffff' fill-opacity='0.45'/>")
    return svg(w, h, body)


def device_box(colour, white_edge, arrow=False):
    # The left and top 56 pixels hold the device picture; the right and bottom edges frame.
    w, h = 72, 64
    edge = WHITE if white_edge else "#000000"
    body = (f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' fill='{colour}' "
            f"stroke='{edge}' stroke-width='2'/>"
            f"<rect x='5' y='5' width='50' height='50' rx='4' fill='#000000' fill-opacity='0.25'/>")
    if arrow:
        body += glyph("arrow", 14, 14, 32, WHITE)
    return svg(w, h, body)


def background(w, h, fill, rim):
    return svg(w, h, f"<rect x='1' y='1' width='{w - 2}' height='{h - 2}' rx='6' fill='{fill}' "
                     f"stroke='{rim}' stroke-width='2'/>")


def icon(name, colour, w=24, h=20):
    g = min(w, h)
    return svg(w, h, glyph(name, (w - g) / 2, (h - g) / 2, g, colour))


BUTTON_GLYPHS = [
    ("Attributes Set Button", "attributes", None, 75, 62),
    ("Connect Button", "connect", "Connect", 75, 62),
    ("Disconnect Button", "disconnect", "Disconnect", 75, 62),
    ("Help Button", "help", None, 40, 40),
    ("Matrix Button", "matrix", None, 75, 62),
    ("Modes Button", "modes", None, 75, 62),
    ("Topology Button", "topology", None, 75, 62),
    ("Walking Button Crossed Out", "walk", None, 75, 62),
    ("Walking Button", "walk", None, 75, 62),
    ("Minus Button", "minus", None, 24, 24),
    ("Plus Button", "plus", None, 24, 24),
    ("Tick Button", "tick", None, 48, 48),
    ("Cross Button", "cross", None, 48, 48),
    ("Menu Bar Button", None, None, 60, 28),
    ("3D Button", None, None, 120, 28),
]
SMALL_GLYPHS = {"Tick": "tick", "Cross": "cross", "Network Connect": "network",
                "USB Connect": "usb", "": None}
MODE_BUTTONS = {"Always Awake": ("awake", "Awake"), "Armed": ("armed", "Armed"),
                "Auto": ("auto", "Auto"), "Awake Part and Armed": ("partarmed", "Part"),
                "V2 Node": ("v2", "V2")}
ICONS = {
    "Alarm Icon": ("alarm", "#e02020"), "Alarm Icon (Secondary)": ("alarm", "#e69f1c"),
    "Battery Icon": ("battery", WHITE), "Device Fault Icon": ("fault", "#ffe703"),
    "Jamming Icon": ("jamming", WHITE), "Radio Icon": ("radio", WHITE),
    "Tamper Icon": ("tamper", WHITE), "On-Off Icon": ("onoff", WHITE),
    "Mode Icon - Armed": ("armed", "#e02020"), "Mode Icon - Auto Mode": ("auto", WHITE),
    "Mode Icon - Disarmed": ("disarmed", PRIMARY), "Mode Icon - Part Armed": ("partarmed", "#e69f1c"),
    "Tallyfob Arm Icon": ("armed", "#e02020"), "Tallyfob Disarm Icon": ("disarmed", PRIMARY),
    "Tallyfob PartArm Icon": ("partarmed", "#e69f1c"), "V2 Node Mode": ("v2", PRIMARY),
}


def user_image(name):
    m = re.fullmatch(r"(.*) (Over|Pressed|Unpressed|Greyed Out)( SMALL)?", name)
    if m and m.group(3):
        base = m.group(1).replace(" Button", "").replace("Button", "")
        return button(32, 32, m.group(2), SMALL_GLYPHS[base.strip()])
    m2 = re.fullmatch(r"Button (Pressed|Unpressed) SMALL", name)
    if m2:
        return button(32, 32, m2.group(1))
    m3 = re.fullmatch(r"(?:Tallyfob )?Mode Button - (.*) (Over|Pressed|Unpressed)", name)
    if m3:
        kind = m3.group(1)
        if kind in ("Aux", "LED"):
            g, label = ("aux", "Aux") if kind == "Aux" else ("led", "LED")
        else:
            g, label = MODE_BUTTONS[kind]
        return button(40, 24, m3.group(2), None, label, 4)
    if m:
        for stem, g, label, w, h in BUTTON_GLYPHS:
            if m.group(1) == stem:
                body = button(w, h, m.group(2), g, label)
                if stem == "Walking Button Crossed Out":
                    ink = STATE_FACES[m.group(2)][2]
                    body = body.replace("</svg>", f"<path d='M14 10 L61 52' stroke='{ink}' "
                                        "stroke-width='4' stroke-linecap='round'/></svg>")
                return body
    m4 = re.fullmatch(r"RQ Button (Available|Down|Hover|Unavailable)", name)
    if m4:
        return button(64, 24, m4.group(1), None, "RQ", 4)
    m5 = re.fullmatch(r"(\w+) LED (Large|Medium|Small)", name)
    if m5:
        colour = LED_COLOURS[m5.group(1)]
        w, h = {"Large": (48, 40), "Medium": (20, 20), "Small": (14, 14)}[m5.group(2)]
        return led(w, h, colour, m5.group(2) == "Large")
    m6 = re.fullmatch(r"(\w+) Device Box \(With Icon\)( White Edge)?", name)
    if m6:
        colour = KEY_GREEN if m6.group(1) == "Coloured" else LED_COLOURS[m6.group(1)]
        return device_box(colour, bool(m6.group(2)))
    m7 = re.fullmatch(r"Grey Box With Learn Arrow( White Edge)?", name)
    if m7:
        return device_box(LIGHT_GREY, bool(m7.group(1)), arrow=True)
    if name in ICONS:
        g, colour = ICONS[name]
        return icon(g, colour)
    if name == "Black Blank Button":
        return background(75, 62, "#000000", "#000000")
    if name == "Blank":
        return svg(16, 16, "")
    if name == "Broadcast Progress":
        # Four frames side by side: a dot that walks along a row of four.
        body = ""
        for f in range(4):
            for d in range(4):
                fill = PRIMARY if d == f else DARK_GREY
                body += f"<circle cx='{f * 32 + 5 + d * 7.3:.1f}' cy='16' r='3' fill='{fill}'/>"
        return svg(128, 32, body)
    if name.startswith("Connection Background"):
        rim = PRIMARY if "Selected" in name else DARK_GREY
        return background(200, 40, "#1e201e", rim)
    if name.startswith("Expander Window Status LEDs"):
        colours = (["#e02020", "#ffe703", "#3cc43c", "#00a5ff"] if name.endswith("Colour")
                   else ["#707070"] * 4)
        body = "".join(f"<circle cx='{8 + 15 * i}' cy='8' r='5' fill='{c}'/>"
                       for i, c in enumerate(colours))
        return svg(60, 16, body)
    if name == "Large Dark Grey Background":
        return background(60, 60, "#262826", DARK_GREY)
    if name == "Large Light Grey Background":
        return background(60, 60, "#c8c8c8", LIGHT_GREY)
    if name == "Menu Bar Box Background":
        return background(40, 40, "#1e201e", PRIMARY)
    if name.startswith("Mode Box - "):
        fill = "#2a3a22" if "Hover" in name else "#0c0d0c"
        return background(48, 32, fill, PRIMARY)
    if name in ("Mode Matrix Green", "Mode Matrix Grey", "Tallyfob Mode Green",
                "Tallyfob Mode Grey"):
        colour = "#3cc43c" if name.endswith("Green") else "#707070"
        g = "matrix" if name.startswith("Mode") else "fob"
        return icon(g, colour, 40, 40)
    if name == "Vantrel 32RQ-W Over":
        return svg(120, 40, f"<rect x='1' y='1' width='118' height='38' rx='6' fill='#2a3a22' "
                            f"stroke='{PRIMARY}' stroke-width='2'/>" + text(60, 26, 14, PRIMARY, "32RQ-W"))
    if name == "RX-TX LED's":
        return svg(26, 11, "<rect x='0' y='0' width='13' height='11' rx='2' fill='#404040'/>"
                           "<rect x='13' y='0' width='13' height='11' rx='2' fill='#7ac144'/>")
    if name == "Side Menu Bar Expander Box":
        return background(40, 40, "#1e201e", DARK_GREY)
    if name == "Side Menu Bar Expander Box White Edge":
        return background(40, 40, "#1e201e", WHITE)
    if name == "Side Menu Bar":
        return svg(155, 680, f"<rect x='0' y='0' width='155' height='680' fill='{BACKGROUND}'/>"
                             f"<rect x='1' y='1' width='153' height='678' rx='8' fill='#181a18' "
                             f"stroke='{DARK_GREY}' stroke-width='2'/>"
                             f"<rect x='6' y='48' width='143' height='2' fill='{PRIMARY}'/>")
    if name.startswith("Signal Strength"):
        body = ""
        for i in range(5):
            full = name.endswith("FULL")
            if name.endswith("NO BAR"):
                continue
            fill = PRIMARY if full else DARK_GREY
            body += f"<rect x='{1 + i * 12}' y='{8 - i * 2}' width='9' height='{4 + i * 2}' fill='{fill}'/>"
        if name.endswith("NO BAR"):
            body = f"<path d='M2 10 H58' stroke='{DARK_GREY}' stroke-width='2'/>"
        return svg(60, 12, body)
    if name.startswith("Walk Test LED's"):
        fill = PRIMARY if name.endswith("ON") else DARK_GREY
        return svg(24, 12, f"<circle cx='6' cy='6' r='5' fill='{fill}'/>"
                           f"<circle cx='18' cy='6' r='5' fill='{fill}'/>")
    if name == "Walking Button Man Only":
        return svg(75, 62, glyph("walk", 20, 14, 34, WHITE))
    if name == "Unknown":
        return device_picture("Unknown", "?")
    raise SystemExit(f"no drawing for '{name}'")


# ---- device pictures -----------------------------------------------------------------------

def device_shape(family):
    """A grey outline of the device kind; 60 x 46, pure greys so that the state tints apply."""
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


def device_picture(description, label, family=None, extra=""):
    body = device_shape(family) if family is not None else device_shape(-1)
    body += extra
    body += text(30, 43 if family is not None else 31, 10 if family is not None else 22,
                 "#000000", label)
    return svg(60, 46, body)


def read_device_types():
    """(type, first name, description) of every line of data/devices.txt."""
    types = []
    with open(os.path.join(DATA, "devices.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in "#;":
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
    return {
        "Door Contact Open": svg(60, 46, open_magnet + text(30, 43, 10, "#000000", "DC")),
        "Window Contact Open": svg(60, 46, open_magnet + text(30, 43, 10, "#000000", "WC")),
    }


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
    for nType, short, description in read_device_types():
        if nType == 0xFF:
            continue  # "Unknown" is also a user-interface image and serves both
        # The loading bay monitor watches a door: it takes the contacts' outline.
        family = 0x20 if nType == 0x58 else nType & 0xF0
        label = re.sub(r"\d+$", "", short)
        render(device_picture(description, label, family), os.path.join(DEVICE_DIR, description + ".png"))
    for name, picture in overlay_pictures().items():
        render(picture, os.path.join(WIRELESS_DIR, name + ".png"))
    write_app_icons()
    return 0


if __name__ == "__main__":
    sys.exit(main())
