#!/usr/bin/env python3
"""Writes the sample model files shipped in data/.

Run by hand after editing the tables below:

    python3 tools/gen-models/gen_models.py          # writes into data/
    python3 tools/gen-models/gen_models.py OUTDIR   # writes elsewhere

The build and the tests never run this script; its output is committed.

Three models are produced, all of them invented:

  VX21S4a  VX vector drive, 400 V class, ROM 9000 and later (model code
           0x2113); the "a" variant that a VX unit with a new ROM resolves to.
  VX21S4   the same drive with an older ROM (base variant).
  MN21SEU2 MN mini drive, EU market, 200 V class (model code 0x4122).

Each model gets a series definition file (.ser) and a parameter configuration
file (.cfg); data/Data gets two sample parameter data files (.prm).

The function-code tables, value texts, terminal functions and fault texts
are our own arrangement and wording. A few codes have a meaning the program
relies on and stay where they are: F00 (data protection), F03 (maximum
output frequency, read by the drive window), E01..E09 and E20..E24 (X and Y
terminal functions), P01..P10 and A10..A17 (motor data and the measurement
request of the tuning page), H30 (link control; H30 and H31 on models with
two link codes).

Every row is checked before anything is written (range, step, display format
against data type, text lists long enough), and so are the fixed codes and
the values a demo station answers for them, so a bad edit stops the script.
"""
import math
import os
import sys

CRLF = "\r\n"

# ---------------------------------------------------------------------------
# Comma text (the list format of rows, list lines and alarm lines)
# ---------------------------------------------------------------------------


def needs_quotes(item):
    return any(c in item for c in ', "') or any(ord(c) < 32 for c in item)


def quote(item):
    return '"' + item.replace('"', '""') + '"'


def comma_text(items):
    return ",".join(quote(i) if needs_quotes(i) else i for i in items)


def show_chg_value(items):
    # A value-text list is read back by removing one pair of enclosing quotes
    # and, when a quote is left inside, adding one at each end again. That
    # only restores the list when the first and the last item are quoted, so
    # a list that needs any quotes gets them on every item.
    if any(needs_quotes(i) for i in items):
        return ",".join(quote(i) for i in items)
    return ",".join(items)


# ---------------------------------------------------------------------------
# Raw encodings of the mantissa/exponent data types. Values are given in
# hundredths of the shown number, as the change dialog's edit value.
# ---------------------------------------------------------------------------

PATTERN = {"F1": 0, "F2": 1, "F3": 2, "F4": 3, "R1": 8, "R2": 9, "R3": 10, "R4": 11}


def enc3(h, pattern="F1"):
    v = abs(h)
    for e, limit in enumerate((1000, 10000, 100000, 1000000)):
        if v < limit:
            return PATTERN[pattern] * 4096 + e * 1024 + v // (10 ** e)
    raise ValueError(h)


def enc4(h):
    return enc3(abs(h)) + (32768 if h < 0 else 0)


def enc5(h):
    v = abs(h)
    for e, limit in enumerate((10000, 100000, 1000000, 10000000)):
        if v < limit:
            return e * 16384 + v // (10 ** e)
    raise ValueError(h)


def decode(raw, dtype):
    """The number a raw value stands for (pattern bits of type 3 ignored)."""
    if dtype in (0, 2):
        return raw
    if dtype == 1:
        return raw - 65536 if raw >= 32768 else raw
    if dtype in (3, 4):
        m = min(raw & 0x3FF, 999)
        e = (raw >> 10) & 3
        x = m * (0.01, 0.1, 1, 10)[e]
        x = max(x, (0, 10, 100, 1000)[e])
        return -x if dtype == 4 and raw & 0x8000 else x
    if dtype == 5:
        m = min(raw & 0x3FFF, 9999)
        e = (raw >> 14) & 3
        x = m * (0.01, 0.1, 1, 10)[e]
        return max(x, (0, 100, 1000, 10000)[e])
    raise ValueError(dtype)


# Display formats each data type may use.
FORMATS_OF_TYPE = {
    0: set(range(0, 5)) | {7} | set(range(11, 1011)),
    1: set(range(0, 5)),
    2: {0, 5, 6},
    3: {8, 9},
    4: {9},
    5: {10},
}

# ---------------------------------------------------------------------------
# Value-text lists (ShowChgData). Lists 11 and 12 are the two two-word lists
# that the range text shows as words; the rest are numbered in order of use.
# ---------------------------------------------------------------------------

LISTS = {
    "off_on": ["Off", "On"],
    "no_yes": ["No", "Yes"],
    "protect": ["Everything editable", "Settings locked",
                "Speed setpoint locked", "Settings and setpoint locked"],
    "freqsrc": ["Keypad arrows", "Analog input A1 (0-10 V)",
                "Analog input A2 (4-20 mA)", "A1 plus A2",
                "Analog input A3 (-10 to +10 V)", "Setpoint card",
                "Raise/lower inputs", "Pulse input"],
    "runsrc": ["Keypad, both directions", "Run inputs",
               "Keypad, forward only", "Keypad, reverse only"],
    "rampshape": ["Straight", "Soft corners", "Adjustable corners",
                  "Rounded throughout"],
    "control": ["Voltage/frequency", "Voltage/frequency, slip compensated",
                "Flux-optimised voltage/frequency",
                "Voltage/frequency with encoder",
                "Flux-optimised with encoder", "Open-loop vector",
                "Closed-loop vector"],
    "load": ["Fan or pump curve", "Flat torque curve", "Automatic boost",
             "Power saving, fan or pump curve", "Power saving, flat curve",
             "Power saving, automatic boost"],
    "noise": ["Plain", "Spread slightly", "Spread more",
              "Spread widely"],
    "cooling": ["Shaft-mounted fan", "Separate blower"],
    "supplydip": ["Fault at once", "Fault when supply returns",
                  "Ramp down, then fault", "Ride through",
                  "Resume at previous speed", "Resume from start speed"],
    "climit": ["Off", "At steady speed only", "While ramping up and steady"],
    "stopmode": ["Ramp to stop", "Let the motor coast"],
    "direction": ["Both directions", "Forward only", "Reverse only"],
    "inlogic": ["Active when closed", "Active when open"],
    "aomode": ["Voltage 0-10 V", "Current 4-20 mA"],
    "aofunc": ["Output frequency", "Compensated output frequency",
               "Motor current", "Motor voltage", "Motor torque",
               "Load level", "Input power", "Process feedback",
               "Measured speed", "DC bus voltage", "Full scale (test)"],
    "aiuse": ["Not used", "Added to speed setpoint",
              "Scaled speed setpoint", "Process setpoint",
              "Process feedback", "Setpoint ratio", "Torque limit",
              "Torque offset"],
    "dispitem": ["Speed", "Motor current", "Motor voltage", "Torque",
                 "Input power", "Process setpoint", "Process feedback",
                 "Timer", "Controller output", "Load level",
                 "Shaft power", "Analog input"],
    "stopdisp": ["Setpoint", "Actual value"],
    "textpage": ["Status page", "Bar graph page"],
    "language": ["English", "German", "French", "Spanish", "Italian",
                 "Dutch"],
    "speeditem": ["Output frequency", "Compensated output frequency",
                  "Setpoint frequency", "Motor shaft speed",
                  "Machine shaft speed", "Line speed", "Feed time"],
    "menu": ["Quick settings", "Changed settings", "All settings"],
    "memory": ["Keep on power-down", "Keep after confirmation only"],
    "fallback": ["Stop", "Hold last setpoint", "Go to fallback speed"],
    "seqmode": ["Run once and stop", "Repeat", "Run once, then hold speed"],
    "polarity": ["Both polarities", "Positive only"],
    "sense": ["Direct", "Reversed"],
    "tuning": ["Off", "Measure at standstill",
               "Measure at standstill and turning"],
    "motortype": ["Catalogue motor", "Premium-efficiency motor",
                  "Custom motor"],
    "reset": ["Nothing", "All settings to defaults", "Motor 1 settings",
              "Motor 2 settings"],
    "fanmode": ["Always on", "On when warm"],
    "catch": ["Off", "After a supply dip", "At every start"],
    "pidmode": ["Off", "Process, direct", "Process, reversed",
                "Tension loop"],
    "pidsrc": ["Keypad", "Analog process setpoint", "Raise/lower inputs",
               "Serial link"],
    "link": ["Setpoint and run from terminals",
             "Setpoint from link, run from terminals",
             "Setpoint from terminals, run from link",
             "Setpoint and run from link"],
    "raisestart": ["Start from zero", "Start from last value"],
    "lowlimit": ["Hold at limit", "Stop below limit"],
    "slipwhen": ["Always", "Not while ramping", "Not above rated frequency",
                 "Only at steady speed below rated frequency"],
    "regen": ["Off", "Limit torque, stop if needed",
              "Hold DC bus, stop if needed", "Limit torque, never stop",
              "Hold DC bus, never stop"],
    "dcbrake": ["Gentle", "Fast"],
    "stopkey": ["Stop key local only, no start check",
                "Stop key always, no start check",
                "Stop key local only, start check",
                "Stop key always, start check"],
    "thermistor": ["None", "PTC, trip", "PTC, warn only", "NTC"],
    "m2switch": ["Whole motor 2 set", "Motor 2 ratings only"],
    "card": ["None", "Relay card", "Setpoint card", "Encoder card",
             "Fieldbus card"],
    "encoder": ["Pulse with direction", "Two pulse trains",
                "Quadrature A/B"],
    "busbaud": ["125 kbit/s", "250 kbit/s", "500 kbit/s", "1000 kbit/s"],
    "bususe": ["Nothing", "Speed setpoint", "Run commands",
               "Setpoint and run commands"],
    "busloss": ["Coast at once", "Coast after delay", "Ramp down after delay",
                "Keep running"],
    "cardformat": ["Binary, 8 bits", "Binary, 12 bits", "Binary, 15 bits",
                   "Decimal, 3 digits", "Decimal, 4 digits"],
    "block": ["Unused", "And", "Or", "Exclusive or", "Latch, set wins",
              "Latch, reset wins", "Rising edge pulse", "Falling edge pulse",
              "Delayed on", "Delayed off"],
    "logicmode": ["Off", "Always", "Only while stopped"],
    "logicout": ["Unused", "Logic result 1", "Logic result 2",
                 "Logic result 3", "Logic result 4", "Logic result 5"],
}

# Terminal functions: (short code shown on terminal lamps and buttons, name
# in the selection list). The position is the value of the terminal's
# function code.
INPUT_FUNCS = [
    ("FW", "Forward run"),
    ("RV", "Reverse run"),
    ("ENA", "Drive enable"),
    ("FREE", "Free-wheel stop"),
    ("QSTP", "Quick stop"),
    ("CLR", "Fault reset"),
    ("EXT", "External fault"),
    ("LTCH", "Three-wire latch"),
    ("PS1", "Preset speed bit 1"),
    ("PS2", "Preset speed bit 2"),
    ("PS3", "Preset speed bit 3"),
    ("PS4", "Preset speed bit 4"),
    ("RMP1", "Ramp set bit 1"),
    ("RMP2", "Ramp set bit 2"),
    ("INCH", "Inching"),
    ("RAIS", "Raise setpoint"),
    ("LOWR", "Lower setpoint"),
    ("SRC2", "Use second setpoint source"),
    ("RUN2", "Use second run source"),
    ("MOT2", "Use motor 2"),
    ("DCB", "DC brake request"),
    ("TQL2", "Use second torque limits"),
    ("NOTQ", "Bypass torque control"),
    ("NOPC", "Bypass process controller"),
    ("INV", "Reverse controller action"),
    ("PCZ", "Clear controller integral"),
    ("PCF", "Freeze controller integral"),
    ("BUS", "Accept link commands"),
    ("LOC", "Keypad in control"),
    ("EDIT", "Allow keypad edits"),
    ("CTCH", "Catch a spinning motor"),
    ("HEAT", "Standstill heating"),
    ("ILK", "Supply interlock"),
    ("BYP", "Switch to mains bypass"),
    ("ENC", "Use encoder feedback"),
    ("GPI", "General input to the link"),
    ("LGCR", "Reset logic timers"),
    ("CNT", "Count pulse"),
    ("HOLD", "Hold output frequency"),
    ("BRKF", "Brake released feedback"),
]

OUTPUT_FUNCS = [
    ("RUNS", "Running"),
    ("ATSP", "At setpoint"),
    ("FLV1", "Frequency above level 1"),
    ("LOWV", "Supply voltage low"),
    ("REGN", "Regenerating"),
    ("LIM", "In current or torque limit"),
    ("RSUM", "Resuming after supply dip"),
    ("MWRN", "Motor overload warning"),
    ("KEYC", "Keypad in control"),
    ("RDY", "Ready"),
    ("BYPM", "Close mains bypass contactor"),
    ("BYPD", "Close drive output contactor"),
    ("INCT", "Close input contactor"),
    ("FANR", "Fan running"),
    ("AUTO", "Automatic restart pending"),
    ("LNKO", "Set by the link"),
    ("HSW", "Heatsink warm"),
    ("WEAR", "Wear part due for service"),
    ("SPLS", "Setpoint lost"),
    ("LDPR", "Overload avoidance active"),
    ("ILV1", "Current above level 1"),
    ("ILV2", "Current above level 2"),
    ("PCDV", "Process deviation too large"),
    ("PCON", "Process controller in use"),
    ("BRKR", "Release mechanical brake"),
    ("TLV1", "Torque above level 1"),
    ("TLV2", "Torque above level 2"),
    ("M2ON", "Motor 2 in use"),
    ("FLT", "Fault"),
    ("AILS", "Analog input lost"),
    ("FLV2", "Frequency above level 2"),
    ("ZSPD", "Zero speed"),
]

LISTS["infunc"] = [n for _, n in INPUT_FUNCS]
LISTS["outfunc"] = [n for _, n in OUTPUT_FUNCS]
IN = {m: i for i, (m, _) in enumerate(INPUT_FUNCS)}
OUT = {m: i for i, (m, _) in enumerate(OUTPUT_FUNCS)}

# ---------------------------------------------------------------------------
# Fault lists: code, short text, name. 1, 5, 17 and 24 are the faults a
# demo station reports, 37 is a failed motor measurement (the tuning
# dialog stops on it).
# ---------------------------------------------------------------------------

ALARMS_VX = [
    (0, "----", "No fault"),
    (1, "ICU", "Current too high while ramping up"),
    (2, "ICD", "Current too high while ramping down"),
    (3, "ICS", "Current too high at steady speed"),
    (4, "EAR", "Earth leakage"),
    (5, "XF", "External fault input"),
    (6, "BHU", "DC bus too high while ramping up"),
    (7, "BHD", "DC bus too high while ramping down"),
    (8, "BHS", "DC bus too high at steady speed"),
    (9, "BLO", "DC bus too low"),
    (11, "SPH", "Supply phase missing"),
    (12, "MPH", "Motor phase missing"),
    (13, "FUS", "DC bus fuse open"),
    (15, "BRT", "Brake resistor too hot"),
    (17, "HST", "Heatsink too hot"),
    (18, "CAB", "Drive interior too hot"),
    (19, "MTS", "Motor sensor trip"),
    (21, "DOL", "Drive overloaded"),
    (23, "MO1", "Motor 1 overloaded"),
    (24, "MO2", "Motor 2 overloaded"),
    (26, "OSP", "Speed over limit"),
    (27, "ENC", "Encoder signal lost"),
    (29, "MEM", "Settings memory fault"),
    (30, "KPL", "Keypad connection lost"),
    (31, "CPU", "Control processor fault"),
    (33, "OCL", "Option card connection lost"),
    (34, "OCF", "Option card fault"),
    (36, "SBL", "Start blocked"),
    (37, "MMF", "Motor measurement failed"),
    (38, "SLL", "Serial link lost"),
    (40, "PWB", "Power board fault"),
    (41, "STO", "Safe stop circuit fault"),
    (43, "DSV", "Settings not saved at power loss"),
]

ALARMS_MN = [
    (0, "----", "No fault"),
    (1, "ICU", "Current too high while ramping up"),
    (2, "ICD", "Current too high while ramping down"),
    (3, "ICS", "Current too high at steady speed"),
    (4, "EAR", "Earth leakage"),
    (5, "XF", "External fault input"),
    (6, "BHU", "DC bus too high while ramping up"),
    (7, "BHD", "DC bus too high while ramping down"),
    (8, "BHS", "DC bus too high at steady speed"),
    (9, "BLO", "DC bus too low"),
    (11, "SPH", "Supply phase missing"),
    (12, "MPH", "Motor phase missing"),
    (15, "BRT", "Brake resistor too hot"),
    (17, "HST", "Heatsink too hot"),
    (19, "MTS", "Motor sensor trip"),
    (21, "DOL", "Drive overloaded"),
    (23, "MO1", "Motor overloaded"),
    (24, "MO2", "Motor 2 overloaded"),
    (29, "MEM", "Settings memory fault"),
    (30, "KPL", "Keypad connection lost"),
    (31, "CPU", "Control processor fault"),
    (36, "SBL", "Start blocked"),
    (37, "MMF", "Motor measurement failed"),
    (38, "SLL", "Serial link lost"),
]

# ---------------------------------------------------------------------------
# Capacity tables: (capacity code in 0.01 kW, text).
# ---------------------------------------------------------------------------

CAPS_VX = [(c, t) for c, t in [
    (40, "0.4"), (75, "0.75"), (150, "1.5"), (220, "2.2"), (370, "3.7"),
    (550, "5.5"), (750, "7.5"), (1100, "11"), (1500, "15"), (1850, "18.5"),
    (2200, "22"), (3000, "30"), (3700, "37"), (4500, "45"), (5500, "55"),
    (7500, "75"), (9000, "90"), (11000, "110"), (13200, "132"),
    (16000, "160"), (20000, "200"), (22000, "220"), (25000, "250"),
    (28000, "280"), (31500, "315"), (35500, "355"), (40000, "400")]]

CAPS_MN = [(10, "0.1"), (20, "0.2"), (40, "0.4"), (75, "0.75"),
           (150, "1.5"), (220, "2.2"), (370, "3.7")]


def rated_values(kw, volts):
    """Rated current, torque current (A), torque (N*m), motor output (kW) of a
    4-pole motor, as whole numbers (at least 1) for the real-unit display."""
    current = kw * 1000 / (math.sqrt(3) * volts * 0.84 * 0.86)
    trq_current = current * 0.86
    torque = kw * 1000 / (2 * math.pi * 1450 / 60)
    return [max(1, round(v)) for v in (current, trq_current, torque, kw)]


# ---------------------------------------------------------------------------
# Function-code rows
# ---------------------------------------------------------------------------

GROUP_LINK = {"u": "#", "n": "$"}
CATEGORIES = ["Frequency", "Voltage", "Time", "Sequence", "Control",
              "Motor parameter", "Pattern operation", "Keypad", "Option"]
CAT = {name: i for i, name in enumerate(CATEGORIES)}


class Row:
    def __init__(self, code, name, unit, lo, hi, default, *, dtype=0, fmt=0,
                 step=1, scale=1, special="", run=1, wto=500, dkind=1,
                 lst=None, aux=0, value=None):
        self.code, self.name, self.unit = code, name, unit
        self.lo, self.hi, self.default = lo, hi, default
        self.dtype, self.fmt, self.step, self.scale = dtype, fmt, step, scale
        self.special, self.run, self.wto, self.dkind = special, run, wto, dkind
        self.lst, self.aux = lst, aux
        # Value used in the sample data sets (raw); None: the default.
        self.value = value
        self.link = GROUP_LINK.get(code[0], code[0]) + code[1:]

    def items(self):
        return [self.code, self.link, self.name, str(self.aux), self.unit,
                str(self.lo), str(self.hi), str(self.default), str(self.step),
                str(self.dtype), str(self.fmt), str(self.scale), self.special,
                str(self.run), str(self.wto), str(self.dkind)]


def num(code, name, unit, lo, hi, default, fmt=0, **kw):
    return Row(code, name, unit, lo, hi, default, fmt=fmt, **kw)


def signed(code, name, unit, lo, hi, default, fmt=0, **kw):
    return Row(code, name, unit, lo, hi, default, dtype=1, fmt=fmt, **kw)


def hexa(code, name, lo, hi, default, fmt=5, **kw):
    return Row(code, name, "-", lo, hi, default, dtype=2, fmt=fmt, **kw)


def time3(code, name, unit, lo_h, hi_h, def_h, **kw):
    """Mantissa/exponent value in hundredths (times, data type 3)."""
    if "value" in kw and kw["value"] is not None:
        kw["value"] = enc3(kw["value"])
    return Row(code, name, unit, enc3(lo_h), enc3(hi_h), enc3(def_h),
               dtype=3, fmt=9, **kw)


def coef4(code, name, unit, lo_h, hi_h, def_h, **kw):
    if "value" in kw and kw["value"] is not None:
        kw["value"] = enc4(kw["value"])
    return Row(code, name, unit, enc4(lo_h), enc4(hi_h), enc4(def_h),
               dtype=4, fmt=9, **kw)


def coef5(code, name, unit, lo_h, hi_h, def_h, **kw):
    if "value" in kw and kw["value"] is not None:
        kw["value"] = enc5(kw["value"])
    return Row(code, name, unit, enc5(lo_h), enc5(hi_h), enc5(def_h),
               dtype=5, fmt=10, **kw)


def stage(code, name, value=None):
    """Pattern operation stage: time with the F1..R4 direction prefix."""
    return Row(code, name, "s", 0, enc3(600000, "R4"), 0, dtype=3, fmt=8,
               value=value)


def choice(code, name, lst, default=0, hi=None, **kw):
    r = Row(code, name, "-", 0, hi if hi is not None else len(LISTS[lst]) - 1,
            default, lst=lst, **kw)
    return r


def text_default(code, name, unit, lo, hi, text, fmt=0, **kw):
    return Row(code, name, unit, lo, hi, text, fmt=fmt, dkind=0, **kw)


# Each table builder takes the model's traits and returns (rows, words,
# unwrite, unallwrite, application). Traits:
#   volts      rated voltage of the class
#   freq       base frequency of the market (600 = 60.0 Hz)
#   x, y       number of X and Y terminals
#   variant_a  the ROM 9000 "a" variant (extra U group, a few extra codes)
#   mini       the MN mini drive (smaller table)


def build_vx_like(t):
    mini, a = t["mini"], t["variant_a"]
    V, fb = t["volts"], t["freq"]
    vmax = 500 if V > 300 else 240
    fmax = 5000 if not mini else 4000        # 0.1 Hz
    rows = []
    add = rows.append

    # F: basic settings. F00 (protection) and F03 (top frequency) are read
    # by the windows; the rest is our own order.
    add(choice("F00", "Data protection", "protect", run=1))
    add(choice("F01", "Speed setpoint source", "freqsrc", hi=7 if not mini else 3,
               run=0, value=1))
    add(choice("F02", "Run command source", "runsrc", 1, run=0))
    add(num("F03", "Maximum output frequency", "Hz", 250, fmax, fb, 1, run=0,
            aux=1, value=fb + 100 if not mini else fb))
    add(num("F04", "Upper frequency limit", "Hz", 0, fmax,
            700 if not mini else 600, 1))
    add(num("F05", "Lower frequency limit", "Hz", 0, fmax, 0, 1, value=50))
    add(num("F06", "Start frequency", "Hz", 1, 600, 5, 1))
    add(num("F07", "Stop frequency", "Hz", 1, 600, 2, 1))
    add(num("F08", "Start frequency dwell", "s", 0, 1000, 0, 2))
    add(num("F09", "Stop frequency dwell", "s", 0, 1000, 0, 2))
    add(time3("F10", "Ramp-up time 1", "s", 0, 360000, 600 if not mini else 500,
              aux=2, value=1500 if not mini else 800))
    add(time3("F11", "Ramp-down time 1", "s", 0, 360000, 600 if not mini else 500,
              aux=2, value=2000 if not mini else 800))
    add(choice("F12", "Ramp shape", "rampshape"))
    add(time3("F13", "Quick-stop ramp time", "s", 0, 360000, 600))
    add(time3("F14", "Inching ramp time", "s", 0, 360000, 600))
    add(num("F15", "Rated motor frequency", "Hz", 250, fmax, fb, 1, run=0, aux=1))
    add(num("F16", "Rated motor voltage", "V", 80, vmax, V, special="0;", run=0))
    add(num("F17", "Output voltage ceiling", "V", 80, vmax, V, run=0))
    add(num("F18", "Low-speed voltage boost", "%", 0, 200, 20, 1))
    add(choice("F19", "Control method", "control", hi=6 if not mini else 2,
               run=0, value=5 if not mini else 1))
    add(choice("F20", "Load curve", "load", 1, run=0, value=0 if not mini else 1))
    add(num("F21", "Switching frequency", "kHz", 1, 16 if not mini else 15,
            2 if not mini else 15, aux=4, value=6))
    add(choice("F22", "Switching noise shaping", "noise"))
    add(choice("F23", "Motor 1 overload protection, cooling", "cooling"))
    add(text_default("F24", "Motor 1 overload protection, trip current", "A",
                     1, 65535, "Rated motor current", 2, special="0;",
                     value=1650 if not mini else 250))
    add(num("F25", "Motor 1 overload protection, heating time", "min", 5, 750,
            50, 1))
    add(signed("F26", "Setpoint offset", "%", -10000, 10000, 0, 2))
    add(choice("F27", "Supply dip response", "supplydip", 0 if not mini else 1,
               run=0))
    add(choice("F28", "Current limit use", "climit", 2))
    add(num("F29", "Current limit level", "%", 20, 200, 160 if not mini else 180))
    add(num("F30", "Torque limit, motoring", "%", 20, 300 if not mini else 200,
            999, special=";999"))
    add(num("F31", "Torque limit, braking", "%", 20, 300 if not mini else 200,
            999, special=";999"))
    add(choice("F32", "Stop method", "stopmode"))
    add(choice("F33", "Allowed direction", "direction", run=0))
    if not mini:
        add(num("F34", "Brake resistor energy rating", "kWs", 1, 9000, 999,
                special="0;999"))
        add(coef5("F35", "Brake resistor continuous power", "kW", 1, 5000, 0,
                  special="0;"))
        add(coef5("F36", "Brake resistor value", "Ohm", 1, 99900, 0,
                  special="0;"))

    # E: terminals and display. E01..E09 select the X inputs' functions and
    # E20..E24 the Y outputs' (the drive window reads both).
    in_defaults = [IN["PS1"], IN["PS2"], IN["RMP1"], IN["FREE"], IN["CLR"],
                   IN["EXT"], IN["LTCH"], IN["INCH"], IN["PS3"]]
    in_values = [IN["PS1"], IN["PS2"], IN["RMP1"], IN["FREE"], IN["CLR"],
                 IN["EXT"], IN["LTCH"], IN["INCH"], IN["BUS"]]
    for i in range(t["x"]):
        add(choice("E%02d" % (i + 1), "Input X%d use" % (i + 1), "infunc",
                   in_defaults[i], run=0, aux=3, value=in_values[i]))
    add(choice("E10", "Forward input use", "infunc", IN["FW"], run=0, aux=3))
    add(choice("E11", "Reverse input use", "infunc", IN["RV"], run=0, aux=3))
    add(num("E12", "Input debounce time", "ms", 0, 100, 4, aux=3))
    add(choice("E13", "Input sense", "inlogic", run=0, aux=3))
    add(choice("E14", "Relay output use", "outfunc", OUT["FLT"], run=0, aux=3))
    add(num("E15", "Relay switch-on delay", "s", 0, 1000, 0, 2, aux=3))
    add(num("E16", "Relay switch-off delay", "s", 0, 1000, 0, 2, aux=3))
    out_defaults = [OUT["RUNS"], OUT["ATSP"], OUT["FLV1"], OUT["LOWV"], OUT["MWRN"]]
    out_values = [OUT["RUNS"], OUT["ATSP"], OUT["RDY"], OUT["WEAR"], OUT["AUTO"]]
    for i in range(t["y"]):
        add(choice("E%02d" % (20 + i), "Output Y%d use" % (i + 1), "outfunc",
                   out_defaults[i], run=0, aux=3, value=out_values[i]))
    add(choice("E25", "Output sense", "inlogic", run=0, aux=3))
    add(num("E26", "At-setpoint band", "Hz", 0, 100, 25, 1))
    add(num("E27", "At-setpoint delay", "s", 1, 1000, 10, 2))
    add(num("E28", "Frequency level 1", "Hz", 0, fmax, fb, 1))
    add(num("E29", "Frequency level hysteresis", "Hz", 0, fmax, 10, 1))
    if not mini:
        add(num("E30", "Frequency level 2", "Hz", 0, fmax, fb, 1))
    add(text_default("E31", "Current level 1", "A", 1, 65535,
                     "Rated motor current", 2, special="0;"))
    add(num("E32", "Current level 1 delay", "s", 1, 60000, 1000, 2))
    if not mini:
        add(num("E33", "Current level 2", "A", 1, 65535, 0, 2, special="0;"))
        add(num("E34", "Current level 2 delay", "s", 1, 60000, 1000, 2))
        add(num("E35", "Torque level 1", "%", 0, 300, 100))
        add(num("E36", "Torque level 1 delay", "s", 1, 60000, 2000, 2))
        add(num("E37", "Torque level 2", "%", 0, 300, 20))
        add(num("E38", "Torque level 2 delay", "s", 1, 60000, 2000, 2))
    for n, name, d in ((40, "Ramp-up time 2", 1000), (41, "Ramp-down time 2", 1000),
                       (42, "Ramp-up time 3", 1500), (43, "Ramp-down time 3", 1500),
                       (44, "Ramp-up time 4", 2000), (45, "Ramp-down time 4", 2000)):
        if mini and n > 41:
            break
        add(time3("E%02d" % n, name, "s", 0, 360000, d, aux=2))
    if not mini:
        add(choice("E50", "Analog output signal type", "aomode", run=0))
    add(choice("E51", "Analog output source", "aofunc"))
    add(num("E52", "Analog output scaling", "%", 0, 300, 100))
    if not mini:
        add(num("E53", "Pulse output rate", "p/s", 25, 6000, 1440))
    add(choice("E60", "Analog input A1 use", "aiuse", run=0))
    add(choice("E61", "Analog input A2 use", "aiuse", run=0))
    if not mini:
        add(choice("E62", "Analog input A3 use", "aiuse", run=0))
    add(num("E70", "Display smoothing", "s", 0, 50, 5, 1, aux=7))
    add(choice("E71", "Main display item", "dispitem", hi=11 if not mini else 7,
               aux=7, value=3 if not mini else 1))
    add(choice("E72", "Display while stopped", "stopdisp", aux=7))
    if not mini:
        add(choice("E73", "Text display page", "textpage", aux=7))
        add(choice("E74", "Text display language", "language", aux=7))
        add(num("E75", "Text display contrast", "-", 0, 10, 5, aux=7))
    add(choice("E76", "Speed display item", "speeditem", hi=6 if not mini else 3,
               aux=7))
    add(coef5("E77", "Speed display factor", "-", 1, 20000, 3000, aux=7,
              value=1450 if not mini else None))
    if not mini:
        add(coef5("E78", "Energy display factor", "-", 0, 999900, 1))
    add(choice("E79", "Keypad menu set", "menu", aux=7))
    add(coef4("E80", "Process display factor", "-", -99900, 99900, 10000,
              value=2500 if not mini else None))
    add(coef4("E81", "Process display offset", "-", -99900, 99900, 0,
              value=-1000 if not mini else None))
    if not mini:
        add(coef5("E82", "Feed time factor", "-", 0, 9999, 0))
    add(choice("E85", "Keypad setpoint memory", "memory"))
    add(choice("E86", "Setpoint loss response", "fallback"))
    add(num("E87", "Setpoint loss fallback speed", "%", 0, 100, 999,
            special=";999"))

    # C: speed setpoints, analog inputs and sequence run
    steps = 15 if not mini else 7
    for i in range(steps):
        add(num("C%02d" % (1 + i), "Preset speed %d" % (i + 1), "Hz", 0,
                50000 if not mini else 40000, 0, 2, aux=1,
                value=[1000, 2000, 3000, 4500, 6000][i] if i < 5 else None))
    add(num("C16", "Inching frequency", "Hz", 0, 50000 if not mini else 40000,
            0, 2, aux=1, value=500))
    for i in range(3):
        add(num("C%02d" % (17 + i), "Skip frequency %d" % (i + 1), "Hz", 0,
                fmax, 0, 1, aux=1, value=[250, 0, 0][i]))
    add(num("C20", "Skip band width", "Hz", 0, 300, 30, 1))
    add(choice("C21", "Second speed setpoint source", "freqsrc", 2,
               hi=7 if not mini else 3, run=0))
    add(choice("C22", "Setpoint sense", "sense"))
    ai = [("A1", 30), ("A2", 35)] + ([("A3", 40)] if not mini else [])
    for term, first in ai:
        add(signed("C%02d" % first, "Input %s zero shift" % term, "%",
                   -50, 50, 0, 1))
        add(num("C%02d" % (first + 1), "Input %s scaling" % term, "%",
                0, 20000, 10000, 2))
        add(num("C%02d" % (first + 2), "Input %s smoothing" % term, "s",
                0, 500, 5, 2))
        add(num("C%02d" % (first + 3), "Input %s scaling point" % term, "%",
                0, 10000, 10000, 2))
        if term != "A2":
            add(choice("C%02d" % (first + 4), "Input %s polarity" % term,
                       "polarity", 1))
    add(num("C45", "Setpoint offset reference point", "%", 0, 10000, 0, 2))
    add(signed("C46", "Process setpoint offset", "%", -10000, 10000, 0, 2))
    add(num("C47", "Process setpoint offset reference point", "%", 0, 10000,
            0, 2))
    add(choice("C50", "Sequence run mode", "seqmode", aux=6))
    seq_values = [enc3(1000, "F1"), enc3(2000, "F2"), enc3(1500, "R1"),
                  enc3(3000, "R2"), enc3(120000, "F3"), 0, 0]
    for i in range(7 if not mini else 4):
        add(stage("C%02d" % (51 + i), "Sequence step %d" % (i + 1),
                  seq_values[i]))

    # P and A: motor 1 and motor 2. The first eight codes of each are read
    # by the tuning page and answered by demo stations: poles, capacity,
    # rated current, measurement request, continuous measurement, no-load
    # current, %R1, %X.
    def motor(g, first, nr):
        c = lambda k: "%s%02d" % (g, first + k)
        vals = {"poles": 4, "kw": 3000 if not mini else 75,
                "amps": 1842 if not mini else 330,
                "i0": 1196 if not mini else 205,
                "r1": 190 if not mini else 610,
                "x": 3255 if not mini else 1120}
        return [
            num(c(0), "Motor %d poles" % nr, "poles", 2, 22, 4, step=2, run=0,
                aux=5, value=vals["poles"]),
            text_default(c(1), "Motor %d rated power" % nr, "kW", 1, 65000,
                         "Drive rating", 2, run=0, aux=5, value=vals["kw"]),
            text_default(c(2), "Motor %d rated current" % nr, "A", 0, 65535,
                         "Catalogue current", 2, run=0, aux=5,
                         value=vals["amps"]),
            choice(c(3), "Motor %d measurement" % nr, "tuning", run=0,
                   wto=10000 if not mini else 8000, aux=5),
            choice(c(4), "Motor %d continuous measurement" % nr, "no_yes",
                   aux=5),
            text_default(c(5), "Motor %d magnetising current" % nr, "A", 0,
                         65535, "Catalogue value", 2, run=0, aux=5,
                         value=vals["i0"]),
            text_default(c(6), "Motor %d stator resistance (%%R1)" % nr, "%",
                         0, 5000, "Catalogue value", 2, run=0, aux=5,
                         value=vals["r1"]),
            text_default(c(7), "Motor %d leakage reactance (%%X)" % nr, "%",
                         0, 5000, "Catalogue value", 2, run=0, aux=5,
                         value=vals["x"]),
        ]

    rows += motor("P", 1, 1)
    add(num("P09", "Motor 1 slip compensation, motoring", "%", 0, 2000, 1000,
            1, aux=5))
    add(num("P10", "Motor 1 slip compensation time", "s", 1, 1000, 12, 2,
            aux=5))
    add(num("P11", "Motor 1 slip compensation, braking", "%", 0, 2000, 1000,
            1, aux=5))
    add(text_default("P12", "Motor 1 rated slip", "Hz", 0, 1500,
                     "Catalogue value", 2, run=0, aux=5,
                     value=120 if not mini else 350))
    if not mini:
        add(text_default("P13", "Motor 1 core loss", "%", 0, 2000,
                         "Catalogue value", 2, run=0, aux=5))
        for k in range(5):
            add(text_default("P%02d" % (14 + k),
                             "Motor 1 saturation point %d" % (k + 1), "%", 0,
                             3000, "Catalogue value", 1, run=0, aux=5))
        add(num("P19", "Motor 1 reactance trim, low speed", "%", 0, 300, 100,
                aux=5))
        add(num("P20", "Motor 1 reactance trim, high speed", "%", 0, 300, 100,
                aux=5))
        add(text_default("P21", "Motor 1 torque-producing current", "A", 0,
                         65535, "Catalogue value", 2, run=0, aux=5))
        add(num("P22", "Motor 1 back-EMF factor", "%", 50, 100, 85, run=0,
                aux=5))
    add(choice("P30", "Motor 1 type", "motortype", run=0, aux=5))

    # H: advanced functions
    add(choice("H01", "Restore defaults", "reset", run=0, wto=5000))
    add(choice("H02", "Clear fault memory", "no_yes", wto=2000))
    add(num("H03", "Automatic restart attempts", "times", 1, 10, 0,
            special="0;", value=3))
    add(num("H04", "Automatic restart wait", "s", 5, 200, 50, 1))
    add(choice("H05", "Fan run mode", "fanmode"))
    add(num("H06", "Fan run-on time", "min", 5, 100, 999, 1, special="0;999"))
    add(choice("H07", "Catch spinning motor", "catch", run=0))
    add(num("H08", "Catch delay 1", "s", 0, 100, 0, 1))
    if not mini:
        add(num("H09", "Catch delay 2", "s", 1, 200, 10, 1))
    add(choice("H10", "Current surge limiter", "off_on", 1))
    add(num("H11", "Supply dip restart delay", "s", 1, 100, 10, 1, run=0))
    add(num("H12", "Supply dip frequency drop rate", "Hz/s", 1, 10000, 999, 2,
            special="0;999"))
    add(num("H13", "Supply dip ride-through level", "V",
            V - 80 if V > 300 else 200, V + 200 if V > 300 else 300,
            V + 70 if V > 300 else 235, run=0))
    add(num("H14", "Supply dip ride-through time", "s", 0, 300, 999, 1,
            special=";999"))
    if t["link_two_codes"]:
        # two switches: setpoint over the link, run commands over the link
        add(choice("H30", "Link speed setpoint", "off_on", aux=4))
        add(choice("H31", "Link run commands", "off_on", aux=4))
    else:
        add(choice("H30", "Link control", "link", aux=4, value=3))
    add(num("H35", "Serial link station address", "-", 1, 255, 1, run=0,
            aux=4, value=3))
    add(num("H36", "Serial link reply delay", "ms", 0, 1000, 10, aux=4))
    add(choice("H40", "Process controller mode", "pidmode", run=0, aux=4))
    add(choice("H41", "Process setpoint source", "pidsrc", run=0, aux=4))
    add(num("H42", "Process controller gain", "times", 0, 30000, 100, 3, aux=4,
            value=1500))
    add(num("H43", "Process controller integral time", "s", 0, 36000, 0, 1,
            aux=4, value=55))
    add(num("H44", "Process controller derivative time", "s", 0, 60000, 0, 2,
            aux=4))
    add(num("H45", "Process feedback smoothing", "s", 0, 9000, 5, 1, aux=4))
    add(num("H46", "Process feedback loss time", "s", 1, 600, 0, 1,
            special="0;"))
    add(choice("H50", "Motor thermistor", "thermistor", hi=3 if not mini else 1))
    add(num("H51", "Motor thermistor trip level", "V", 0, 500, 160, 2))
    if not mini:
        add(signed("H52", "Load sharing droop", "Hz", -600, 0, 0, 1,
                   value=65536 - 15))
    add(choice("H53", "Stop key and start check", "stopkey"))
    add(choice("H54", "Raise/lower start value", "raisestart"))
    add(choice("H55", "Below lower limit", "lowlimit"))
    add(num("H56", "Stop-below-limit frequency", "Hz", 0, 600, 16, 1))
    add(choice("H57", "Motor 1 slip compensation use", "slipwhen", run=0))
    add(choice("H58", "Regeneration avoidance", "regen", hi=4 if not mini else 2))
    add(num("H59", "Overload avoidance ramp", "Hz/s", 1, 10000, 999, 2,
            special="0;999"))
    add(choice("H60", "Soft stopping", "no_yes"))
    if not mini:
        add(num("H61", "Braking torque frequency limit", "Hz", 0, 5000, 50, 1))
    add(num("H62", "Motor 1 oscillation damping", "-", 0, 100, 20, 2))
    if a or mini:
        add(num("H63", "Speed loop integral time", "s", 10, 10000, 200, 4,
                value=350))
        add(num("H64", "Speed loop output smoothing", "s", 0, 1000, 20, 4))
    if not mini:
        add(num("H65", "Ride-through controller gain", "times", 0, 10000, 999,
                3, special=";999"))
        add(num("H66", "Ride-through controller integral time", "s", 10, 10000,
                999, 3, special=";999"))
    add(choice("H67", "DC brake response", "dcbrake", 1))
    add(hexa("H68", "Protection options (bit mask)", 0, 0xFF,
             0x53 if not mini else 0x13, value=0x5B if not mini else None))
    add(choice("H69", "Test trip", "no_yes"))
    add(num("H70", "Custom V/f point 1 frequency", "Hz", 1, fmax, 0, 1,
            special="0;", run=0))
    add(num("H71", "Custom V/f point 1 voltage", "V", 0, vmax, 0, run=0))
    if not mini:
        add(num("H72", "Custom V/f point 2 frequency", "Hz", 1, 5000, 0, 1,
                special="0;", run=0))
        add(num("H73", "Custom V/f point 2 voltage", "V", 0, vmax, 0, run=0))
    add(text_default("H80", "DC bus capacitance", "-", 0, 65535, "Measured"))
    add(text_default("H81", "Fan running hours", "h", 0, 65535, "Measured",
                     scale=10))
    add(text_default("H82", "Motor 1 start count", "times", 0, 65535,
                     "Measured"))
    add(text_default("H83", "DC bus capacitance when new", "-", 0, 65535,
                     "Set in production"))
    add(text_default("H84", "Control board capacitor hours", "h", 0, 65535,
                     "Measured", scale=10))
    add(text_default("H85", "Motor 1 running hours", "h", 0, 65535,
                     "Measured", scale=10))
    add(num("H90", "DC brake start frequency", "Hz", 0, 600, 0, 1))
    add(num("H91", "DC brake current", "%", 0, 100 if not mini else 80, 0))
    add(num("H92", "DC brake time", "s", 1, 3000, 0, 2, special="0;"))

    # A: motor 2
    add(num("A01", "Motor 2 maximum output frequency", "Hz", 250, fmax, fb, 1,
            run=0, aux=1))
    add(num("A02", "Motor 2 rated frequency", "Hz", 250, fmax, fb, 1, run=0,
            aux=1))
    add(num("A03", "Motor 2 rated voltage", "V", 80, vmax, V, special="0;",
            run=0))
    add(num("A04", "Motor 2 output voltage ceiling", "V", 80, vmax, V, run=0))
    add(num("A05", "Motor 2 low-speed voltage boost", "%", 0, 200, 20, 1))
    add(choice("A06", "Motor 2 overload protection, cooling", "cooling"))
    add(text_default("A07", "Motor 2 overload protection, trip current", "A",
                     1, 65535, "Rated motor current", 2, special="0;"))
    add(num("A08", "Motor 2 overload protection, heating time", "min", 5, 750,
            50, 1))
    add(num("A09", "Motor 2 DC brake start frequency", "Hz", 0, 600, 0, 1))
    rows += motor("A", 10, 2)
    add(num("A18", "Motor 2 slip compensation, motoring", "%", 0, 2000, 1000,
            1, aux=5))
    add(num("A19", "Motor 2 slip compensation time", "s", 1, 1000, 12, 2,
            aux=5))
    add(num("A20", "Motor 2 slip compensation, braking", "%", 0, 2000, 1000,
            1, aux=5))
    add(text_default("A21", "Motor 2 rated slip", "Hz", 0, 1500,
                     "Catalogue value", 2, run=0, aux=5,
                     value=120 if not mini else 350))
    if not mini:
        add(text_default("A22", "Motor 2 core loss", "%", 0, 2000,
                         "Catalogue value", 2, run=0, aux=5))
        for k in range(3):
            add(text_default("A%02d" % (23 + k),
                             "Motor 2 saturation point %d" % (k + 1), "%", 0,
                             3000, "Catalogue value", 1, run=0, aux=5))
        add(text_default("A26", "Motor 2 torque-producing current", "A", 0,
                         65535, "Catalogue value", 2, run=0, aux=5))
        add(num("A27", "Motor 2 back-EMF factor", "%", 50, 100, 85, run=0,
                aux=5))
    add(choice("A30", "Motor 2 type", "motortype", run=0, aux=5))
    add(choice("A31", "Motor 2 slip compensation use", "slipwhen", run=0))
    add(num("A32", "Motor 2 oscillation damping", "-", 0, 100, 20, 2))
    add(choice("A33", "Motor 2 switch scope", "m2switch", run=0))
    if not mini:
        add(num("A34", "Motor 2 speed setpoint smoothing", "s", 0, 5000, 20, 3))
        add(num("A35", "Motor 2 speed feedback smoothing", "s", 0, 100, 5, 3))
        add(num("A36", "Motor 2 speed loop gain", "times", 1, 2000, 100, 1))
        add(num("A37", "Motor 2 speed loop integral time", "s", 1, 1000, 100, 3))
        add(num("A38", "Motor 2 speed loop output smoothing", "s", 0, 1000, 20,
                4))
    add(text_default("A40", "Motor 2 running hours", "h", 0, 65535,
                     "Measured", scale=10))
    add(text_default("A41", "Motor 2 start count", "times", 0, 65535,
                     "Measured"))

    # o: option cards. A demo station answers 1 for o10 and 11 for o11.
    add(choice("o01", "Option card fitted", "card", hi=4 if not mini else 2,
               run=0, aux=8, value=4 if not mini else None))
    if not mini:
        add(choice("o02", "Encoder signal type", "encoder", 2, run=0, aux=8))
        add(num("o03", "Encoder lines per revolution", "P/R", 20, 60000, 1024,
                run=0, aux=8))
        add(num("o04", "Encoder gear ratio, numerator", "-", 1, 9999, 1, aux=8))
        add(num("o05", "Encoder gear ratio, denominator", "-", 1, 9999, 1,
                aux=8))
        add(num("o06", "Encoder smoothing", "s", 0, 5000, 5, 3, aux=8))
        add(num("o07", "Speed loop gain", "times", 1, 2000, 100, 1, aux=8))
        add(num("o08", "Speed loop integral time", "s", 1, 1000, 100, 3, aux=8))
        add(num("o09", "Speed loop output smoothing", "s", 0, 100, 2, 3, aux=8))
    add(choice("o10", "Fieldbus bit rate", "busbaud", 1, run=0, aux=8))
    add(num("o11", "Fieldbus node address", "-", 1, 125, 1, run=0, aux=8,
            value=11))
    add(choice("o12", "Fieldbus control", "bususe", aux=8, value=1))
    add(choice("o13", "Fieldbus loss response", "busloss", aux=8))
    add(num("o14", "Fieldbus loss delay", "s", 0, 600, 0, 1, aux=8))
    nmap = 8 if not mini else 4
    for i in range(nmap):
        add(hexa("o%02d" % (15 + i), "Fieldbus output word %d code" % (i + 1),
                 0, 0xFFFF, 0, fmt=6, aux=8,
                 value=[0x0105, 0x0106, 0, 0, 0, 0, 0, 0][i]))
    for i in range(nmap):
        add(hexa("o%02d" % (15 + nmap + i),
                 "Fieldbus input word %d code" % (i + 1), 0, 0xFFFF, 0,
                 fmt=6, aux=8))
    if not mini:
        add(choice("o31", "Setpoint card format", "cardformat", run=0, aux=8))
        add(signed("o32", "Setpoint card offset", "-", -2000, 2000, 0, aux=8))
        if a:
            for i in range(3):
                add(choice("o%02d" % (33 + i), "Relay card output %d use"
                           % (i + 1), "outfunc",
                           [OUT["RUNS"], OUT["FLT"], OUT["FANR"]][i],
                           run=0, aux=8))

    # U: logic blocks (ROM 9000 and later only)
    if a:
        add(choice("U01", "Logic blocks", "logicmode", run=0))
        for i in range(10):
            add(choice("U%02d" % (2 + i), "Logic block %d type" % (i + 1),
                       "block", value=[1, 8, 0, 0, 0, 0, 0, 0, 0, 0][i]))
        for i in range(10):
            add(num("U%02d" % (12 + i), "Logic block %d time" % (i + 1), "s",
                    0, 60000, 0, 2, value=[0, 250, 0, 0, 0, 0, 0, 0, 0, 0][i]))
        for i in range(5):
            add(choice("U%02d" % (22 + i), "Logic output %d source" % (i + 1),
                       "logicout", run=0))

    # u: production settings (system mode only)
    add(hexa("u01", "Model code", 0, 0xFFFF, t["invtype"], run=0))
    add(num("u02", "Capacity code", "-", 0, 65535, "Set in production", run=0,
            dkind=0))
    add(num("u03", "Control firmware version", "-", 0, 65535,
            "Set in production", run=0, dkind=0))
    add(num("u04", "Keypad firmware version", "-", 0, 65535,
            "Set in production", run=0, dkind=0))
    for k, ph in enumerate("UVW"):
        add(signed("u%02d" % (5 + k), "Current sensor trim, phase %s" % ph, "-",
                   -500, 500, "Set in production", dkind=0))
    add(num("u08", "DC bus voltage trim", "%", 8000, 12000, 10000, 2, run=0))
    if not mini:
        add(num("u09", "Output voltage trim", "%", 8000, 12000, 10000, 2,
                run=0))
        add(num("u10", "Heatsink sensor offset", "deg.C", 0, 100, 50, 1))
        add(num("u11", "Dead-time compensation", "us", 0, 1000, 300, 2, run=0))
    add(signed("u12", "Production trim", "-", -1000, 1000, "Set in production",
               dkind=0))
    for i in range(7):
        add(hexa("u%02d" % (13 + i), "Production word %d" % (i + 1), 0,
                 0xFFFF, "Set in production", fmt=6, dkind=0))

    # n: spare codes, shown without a value
    for i in range(8 if not mini else 4):
        add(Row("n%02d" % (i + 1), "Spare", "-", 0, 65535, "-", fmt=7,
                dkind=0, run=0))

    # Keyword categories (entries: whole codes or a group character).
    have = {r.code for r in rows}

    def pick(*codes):
        return [c for c in codes if len(c) == 1 or c in have]

    words = [
        # Frequency
        pick("F03", "F04", "F05", "F06", "F07", "F15", "F26",
             *["C%02d" % i for i in range(1, 22)],
             "E26", "E28", "E29", "E30", "A01", "A02"),
        # Voltage
        pick("F16", "F17", "F18", "A03", "A04", "A05", "H13", "H70", "H71",
             "H72", "H73"),
        # Time
        pick("F10", "F11", "F12", "F13", "F14", "E40", "E41", "E42", "E43",
             "E44", "E45"),
        # Sequence
        pick("F02", *["E%02d" % i for i in range(1, 17)],
             *["E%02d" % i for i in range(20, 26)], "H30", "H31", "H35"),
        # Control
        pick("F19", "F28", "F29", "F30", "F31", "H40", "H41", "H42", "H43",
             "H44", "H45", "H57", "H58", "H59", "H63", "H64", "A34", "A35",
             "A36", "A37", "A38"),
        # Motor parameter
        pick("P", "A", "F23", "F24", "F25"),
        # Sequence run
        pick("C50", *["C%02d" % i for i in range(51, 58)]),
        # Keypad
        pick("F00", "E70", "E71", "E72", "E73", "E74", "E75", "E76", "E77",
             "E79"),
        # Option
        pick("o"),
    ]
    unwrite = [
        # voltage related
        pick("F16", "F17", "A03", "A04", "H13", "H71", "H73"),
        # motor data related
        pick("P01", "P02", "P03", "P06", "P07", "P08", "P12", "P13", "P14",
             "P15", "P16", "P17", "P18", "P21", "A10", "A11", "A12", "A15",
             "A16", "A17", "A21", "A22", "A23", "A24", "A25", "A26"),
        # option related
        pick("o"),
        # production use
        ["u", "n"] + (["U"] if a else []),
        # user settings
        pick("F00", "E70", "E71", "E72", "E73", "E74", "E75", "E76", "E79"),
        # not listed on the keypad
        pick("H35", "H08", "H62", "H67", "H53"),
    ]
    unallwrite = [
        pick("H01"),                           # restoring defaults
        pick("P04", "A13"),                    # motor measurement requests
        pick("H80", "H81", "H83", "H84"),      # wear measurements
        pick("H82", "A41"),                    # start counters
        pick("H85", "A40"),                    # running hours
        pick("H02", "H69"),                    # fault memory and test trip
        pick("u01", "u02", "u03", "u04"),      # identity of the unit
        [],
    ]
    # Application lines: a use name and the codes worth a look for it. The
    # names have no blanks: a list line that is one quoted item would lose
    # its quotes to the INI reader.
    application = [
        ["General-purpose"],
        ["Fan/pump", *pick("F20", "H05", "H58", "H46")],
        ["Conveyor", *pick("F10", "F11", "F12", "C01", "C02")],
    ]
    return rows, words, unwrite, unallwrite, application


# ---------------------------------------------------------------------------
# Models
# ---------------------------------------------------------------------------

SW_ITEMS = (list(range(1, 16)) + [17, 18, 19, 28, 29, 30, 31]
            + list(range(33, 46)) + [20, 21, 22, 25, 26, 46, 47, 48])

FAMILY_WORDS = {1: "KV", 2: "VX", 3: "VXM", 4: "MN", 5: "HD", 6: "PF", 7: "LT",
                8: "RG", 11: "EC"}
GENERATION_WORDS = {1: "21S-"}
SERIES_WORDS = {2: "EU", 3: "AS", 4: "US", 5: "CN", 15: "-X"}
VOLTAGE_WORDS = {1: "-1", 2: "-2", 3: "-4", 4: "-5", 5: "-6"}

MODELS = [
    dict(name="VX21S4a", invtype=0x2113, romver=9000, filever=4,
         title="VX21S series 400 V, ROM 9000 and later",
         volts=400, freq=600, x=9, y=5, mini=False, variant_a=True,
         link_two_codes=False, xnum="1-9", ynum="1-5",
         caps=CAPS_VX, cap_range=5500, cap_min=1, cap_max=10000,
         alarms=ALARMS_VX, life=(85, 61000, 40000), tuning=(15, 60), swtun=1,
         sw_off={6}, tabs=(1, 1, 1, 0, 1, 0), cmb=(1, 1, 1, 1, 1),
         disp_order=(1, 2, 0, 4, 3),
         sample=dict(file="Sample.prm", title="Line 3 extruder drive",
                     capacity=3000, romver=50000, with_maker=False,
                     values=dict(E31=1650, A07=1650, P13=350, P14=1000,
                                 P15=850, P16=720, P17=610, P18=530, P21=1560,
                                 A22=350, A23=1000, A24=850, A25=720,
                                 A26=1560, H80=1520, H81=1234, H82=3580,
                                 H83=1600, H84=1870, H85=1935, A40=12,
                                 A41=40))),
    dict(name="VX21S4", invtype=0x2113, romver=2300, filever=3,
         title="VX21S series 400 V, ROM before 9000",
         volts=400, freq=600, x=9, y=5, mini=False, variant_a=False,
         link_two_codes=False, xnum="1-9", ynum="1-5",
         caps=CAPS_VX, cap_range=5500, cap_min=1, cap_max=10000,
         alarms=ALARMS_VX, life=(85, 61000, 40000), tuning=(20, 60), swtun=0,
         sw_off={6, 28, 29, 30}, tabs=(1, 1, 1, 0, 1, 0), cmb=(1, 1, 1, 1, 1),
         disp_order=(1, 2, 0, 4, 3), sample=None),
    dict(name="MN21SEU2", invtype=0x4122, romver=1200, filever=2,
         title="MN21S mini drive 200 V, EU",
         volts=230, freq=500, x=5, y=2, mini=True, variant_a=False,
         link_two_codes=True, xnum="1-5", ynum="1-2",
         caps=CAPS_MN, cap_range=65535, cap_min=1, cap_max=65535,
         alarms=ALARMS_MN, life=(80, 50000, 30000), tuning=(10, 40), swtun=0,
         sw_off={2, 3, 4, 6, 8, 22, 28, 29, 30, 34, 46},
         tabs=(1, 1, 0, 0, 1, 0), cmb=(1, 1, 1, 0, 1),
         disp_order=(1, 2, 5, 4, 3),
         sample=dict(file="Conveyor2.prm", title="Conveyor 2 infeed",
                     capacity=75, romver=1200, with_maker=True,
                     values=dict(E31=250, A07=250, H80=310, H81=420,
                                 H82=950, H83=330, H84=515, H85=610, u12=12,
                                 u13=0x0103, u14=0x2210, u16=0x0F00,
                                 u19=0x0001, u02=75, u03=1200, u04=310,
                                 u05=65536 - 3, u06=2, u07=65535))),
]


class Output:
    def __init__(self):
        self.lines = []

    def section(self, name):
        # no blank line between sections: the program's own writer puts none
        self.lines.append("[%s]" % name)

    def key(self, k, v):
        self.lines.append("%s=%s" % (k, v))

    def text(self):
        return CRLF.join(self.lines) + CRLF


def assign_lists(rows):
    """Numbers the value-text lists in order of first use, 11 and 12 fixed."""
    order = ["off_on", "no_yes"]
    for r in rows:
        if r.lst and r.lst not in order:
            order.append(r.lst)
    numbers = {name: 11 + i for i, name in enumerate(order)}
    for r in rows:
        if r.lst:
            r.fmt = numbers[r.lst]
    return order


# Codes whose meaning the program relies on, and the values a demo station
# answers for them (None: any value of the code's range).
FIXED_CODES = {
    "F00": None, "F03": None,
    "P01": 4, "P02": 3000, "P03": 1842, "P04": None, "P05": None,
    "P06": 1196, "P07": 190, "P08": 3255, "P09": None, "P10": None,
    "A10": 4, "A11": 3000, "A12": 1842, "A13": None, "A14": None,
    "A15": 1196, "A16": 190, "A17": 3255,
    "H30": 3, "o10": 1, "o11": 11,
}


def check_fixed(model, rows):
    by_code = {r.code: r for r in rows}
    for code, demo in FIXED_CODES.items():
        where = "%s %s" % (model["name"], code)
        assert code in by_code, where + " missing"
        r = by_code[code]
        if demo is not None and not (code == "H30" and model["link_two_codes"]):
            assert r.lo <= demo <= r.hi, where + " demo value"
    # terminal function codes: demo stations report any value 0..29
    for i in range(model["x"]):
        r = by_code["E%02d" % (i + 1)]
        assert r.lst == "infunc" and r.hi >= 29, r.code
    for i in range(model["y"]):
        r = by_code["E%02d" % (20 + i)]
        assert r.lst == "outfunc" and r.hi >= 29, r.code
    assert "H31" in by_code or not model["link_two_codes"]


def check_rows(model, rows, lists):
    seen = set()
    for r in rows:
        where = "%s %s" % (model["name"], r.code)
        assert len(r.code) == 3 and r.code[1:].isdigit(), where
        assert r.code not in seen, where + " twice"
        seen.add(r.code)
        assert r.step > 0, where
        assert r.fmt in FORMATS_OF_TYPE[r.dtype], where + " format/type"
        specials = [s for s in r.special.split(";") if s] if r.special else []
        assert r.special.count(";") <= 1, where
        lo, hi = decode(r.lo & 0xFFFF, r.dtype), decode(r.hi & 0xFFFF, r.dtype)
        assert lo <= hi, where + " range"
        if r.dkind == 1:
            assert isinstance(r.default, int), where
            d = decode(r.default & 0xFFFF, r.dtype)
            assert lo <= d <= hi or str(r.default) in specials, where + " default"
        else:
            assert isinstance(r.default, str) and r.default, where
        if r.fmt >= 11:
            assert r.lo >= 0 and r.hi < len(LISTS[lists[r.fmt - 11]]), where
        v = r.value
        if v is not None:
            raw = v & 0xFFFF
            assert 0 <= v <= 65535 or r.dtype == 1, where
            x = decode(raw, r.dtype)
            assert lo <= x <= hi or str(raw) in specials, where + " value"
            if r.step >= 2:
                assert (x - lo) % r.step == 0, where


def sample_value(r):
    if r.value is not None:
        return r.value & 0xFFFF
    if isinstance(r.default, int):
        return r.default & 0xFFFF
    return r.lo & 0xFFFF if r.lo >= 0 else 0


def write_ser(model, lists, path):
    o = Output()
    o.section("Management")
    o.key("FileTitle", model["title"])
    o.key("FileVer", model["filever"])
    o.key("InvType", "$%04X" % model["invtype"])
    o.key("RomVer", model["romver"])

    o.section("ShowSwitch")
    o.key("SW", 1)
    o.key("SwDispU", 0)
    o.key("FrqSpeed", "Hz")
    for k, v in zip(["SwTabVSet", "SwTabMnt", "SwTabTrc", "SwTabAuto",
                     "SwTabTun", "SwTabOther"], model["tabs"]):
        o.key(k, v)
    for k, v in zip(["SwCmbVF", "SwCmbAccDec", "SwCmbFset", "SwCmbPat",
                     "SwCmbMotor"], model["cmb"]):
        o.key(k, v)
    for item in SW_ITEMS:
        o.key("SwM%02d" % item, 0 if item in model["sw_off"] else 1)
    o.key("SwTun", model["swtun"])

    o.section("AlmCode")
    for i, (code, short, name) in enumerate(model["alarms"]):
        o.key("AlmCode%d" % i, comma_text([str(code), short, name]))

    o.section("Input")
    o.key("XNum", model["xnum"])
    for i, (mn, _) in enumerate(INPUT_FUNCS):
        o.key("X%d" % i, mn)
    o.section("Output")
    o.key("YNum", model["ynum"])
    for i, (mn, _) in enumerate(OUTPUT_FUNCS):
        o.key("Y%d" % i, mn)

    caps = model["caps"]
    o.section("M24data")
    for i in range(40):
        o.key("Data%d" % i, caps[i][0] if i < len(caps) else (65535 if i == 39 else 0))
    o.section("Capacity")
    o.key("CapRange", model["cap_range"])
    o.key("CapMax", model["cap_max"])
    o.key("CapMin", model["cap_min"])
    for i in range(40):
        o.key("Capacity%d" % i, caps[i][1] if i < len(caps) else "")
    rated = [rated_values(c / 100, model["volts"]) for c, _ in caps]
    for col, sec in enumerate(["Current", "TrqCurrent", "Trq", "Motor"]):
        o.section(sec)
        for i in range(41):
            o.key("%s%d" % (sec, i), rated[i][col] if i < len(rated) else 0)

    o.section("Life")
    o.key("LifeMain", model["life"][0])
    o.key("LifePrint", model["life"][1])
    o.key("LifeCool", model["life"][2])

    o.section("ShowChgData")
    for i, name in enumerate(lists):
        items = LISTS[name]
        assert "Err" not in items and all(items), name
        o.key("ShowChg%d" % (11 + i), show_chg_value(items))

    o.section("Parameter")
    if model["link_two_codes"]:
        o.key("LinkType", 1)
        o.key("LinkParaFrq", "H30")
        o.key("LinkParaTml", "H31")
    else:
        o.key("LinkType", 0)
        o.key("LinkParaFrq", "H30")
        o.key("LinkParaTml", "")

    o.section("TuningTime")
    o.key("TuningTime", model["tuning"][0])
    o.key("TuningTimeOut", model["tuning"][1])

    o.section("InvSeries")
    for k, v in zip(["InvTypeDispOrder", "GenerationDispOrder",
                     "SeriesDispOrder", "VoltageDispOrder",
                     "CapacityDispOrder"], model["disp_order"]):
        o.key(k, v)
    for i in range(16):
        o.key("InvType%d" % i, FAMILY_WORDS.get(i, ""))
        o.key("Generation%d" % i, GENERATION_WORDS.get(i, ""))
        o.key("Series%d" % i, SERIES_WORDS.get(i, ""))
        o.key("Voltage%d" % i, VOLTAGE_WORDS.get(i, ""))
    write(path, o.text())


def write_cfg(model, rows, words, unwrite, unallwrite, application, path):
    o = Output()
    o.section("Management")
    o.key("Title", model["title"])
    o.key("FileVer", model["filever"])
    o.key("InvType", "$%04X" % model["invtype"])
    o.key("Capacity", 0)
    o.key("RomVer", model["romver"])
    o.key("ParamNo", len(rows))
    o.section("ParamDefine")
    for i, r in enumerate(rows):
        o.key(str(i), comma_text(r.items()))
    o.section("Application")
    for i, line in enumerate(application):
        o.key(str(i), comma_text(line))
    o.section("Word")
    assert len(words) == 9
    for i, line in enumerate(words):
        o.key(str(i), comma_text(line))
    groups = ["F", "E", "C", "P", "H", "A", "o"] + (["U"] if model["variant_a"] else []) + ["u", "n"]
    o.section("UnWrite")
    assert len(unwrite) == 6
    for i, line in enumerate(unwrite):
        o.key(str(i), comma_text(line))
    o.section("UnAllWrite")
    assert len(unallwrite) == 8
    for i, line in enumerate(unallwrite):
        o.key(str(i), comma_text(line))
    o.section("AllParam")
    present = {r.code[0] for r in rows}
    for i, g in enumerate(groups):
        o.key(str(i), g if g in present else "")
    write(path, o.text())


def write_prm(model, rows, path):
    s = model["sample"]
    lines = ["%s,%d" % (r.code, sample_value(r)) for r in rows
             if s["with_maker"] or r.code[0] not in "un"]
    o = Output()
    o.section("Management")
    o.key("Title", s["title"])
    o.key("CfgFile", model["name"] + ".cfg")
    o.key("CfgVer", model["filever"])
    o.key("InvType", "$%04X" % model["invtype"])
    o.key("Capacity", s["capacity"])
    o.key("RomVer", s["romver"])
    o.key("ParamNo", len(lines))
    o.section("Parameter")
    for i, line in enumerate(lines):
        o.key("Param%d" % i, line)
    write(path, o.text())


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    print("wrote", path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data")
    os.makedirs(os.path.join(out, "Data"), exist_ok=True)
    for m in MODELS:
        rows, words, unwrite, unallwrite, application = build_vx_like(m)
        if m["sample"]:
            # values a real unit would hold where the table has no numeric
            # default (measured data, motor constants, factory settings)
            by_code = {r.code: r for r in rows}
            for code, v in m["sample"]["values"].items():
                by_code[code].value = v
        lists = assign_lists(rows)
        check_rows(m, rows, lists)
        check_fixed(m, rows)
        write_ser(m, lists, os.path.join(out, m["name"] + ".ser"))
        write_cfg(m, rows, words, unwrite, unallwrite, application,
                  os.path.join(out, m["name"] + ".cfg"))
        if m["sample"]:
            write_prm(m, rows, os.path.join(out, "Data", m["sample"]["file"]))
        print("  %s: %d codes, %d value lists" % (m["name"], len(rows), len(lists)))


if __name__ == "__main__":
    main()
