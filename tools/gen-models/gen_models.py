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

Every row is checked before anything is written (range, step, display format
against data type, text lists long enough), so a bad edit stops the script.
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
    "disable": ["Disable", "Enable"],
    "active": ["Inactive", "Active"],
    "protect": ["No protection", "Function codes protected",
                "Frequency command protected", "Both protected"],
    "freqsrc": ["Keypad (UP/DOWN keys)", "Voltage input [12]",
                "Current input [C1]", "Sum of [12] and [C1]",
                "Voltage input [V2]", "Digital input card",
                "UP/DOWN terminals", "Pulse train input"],
    "runsrc": ["Keypad (RUN/STOP keys)", "Terminals FWD/REV",
               "Keypad (forward only)", "Keypad (reverse only)"],
    "thermal": ["Self-cooled motor", "Separately cooled motor"],
    "restart": ["Trip immediately", "Trip after recovery",
                "Trip after deceleration", "Continue to run",
                "Restart at last frequency", "Restart at starting frequency"],
    "tone": ["Level 0 (off)", "Level 1", "Level 2", "Level 3"],
    "aomode": ["Voltage 0 to 10 V", "Current 4 to 20 mA"],
    "aofunc": ["Output frequency (before slip compensation)",
               "Output frequency (after slip compensation)", "Output current",
               "Output voltage", "Output torque", "Load factor",
               "Input power", "PID feedback", "Speed (PG feedback)",
               "DC link voltage", "Test (+10 V)"],
    "load": ["Variable torque load", "Constant torque load",
             "Auto torque boost", "Auto energy saving (variable torque)",
             "Auto energy saving (constant torque)",
             "Auto energy saving (auto torque boost)"],
    "control": ["V/f without slip compensation", "Dynamic torque vector",
                "V/f with slip compensation", "V/f with speed sensor",
                "Dynamic torque vector with speed sensor",
                "Sensorless vector", "Vector with speed sensor"],
    "climit": ["Disable", "Enable at constant speed",
               "Enable during acceleration and at constant speed"],
    "ledmon": ["Speed monitor", "Output current", "Output voltage",
               "Calculated torque", "Input power", "PID command",
               "PID feedback", "Timer", "PID output", "Load factor",
               "Motor output", "Analog input"],
    "stopdisp": ["Set value", "Output value"],
    "lcdmon": ["Running status", "Bar charts"],
    "language": ["Japanese", "English", "German", "French", "Spanish",
                 "Italian"],
    "speedmon": ["Output frequency (before slip compensation)",
                 "Output frequency (after slip compensation)",
                 "Reference frequency", "Motor speed", "Load shaft speed",
                 "Line speed", "Constant feeding rate time"],
    "menu": ["Data edit mode", "Data check mode", "Full menu mode"],
    "aiext": ["None", "Auxiliary frequency command 1",
              "Auxiliary frequency command 2", "PID command 1",
              "PID feedback", "Ratio setting", "Analog torque limit",
              "Torque bias"],
    "saving": ["Save automatically", "Save with FUNC/DATA key"],
    "patmode": ["Single cycle", "Repeated cycles",
                "Constant speed after one cycle"],
    "polarity": ["Bipolar", "Unipolar"],
    "inverse": ["Normal operation", "Inverse operation"],
    "tuning": ["Inactive", "Tune %R1 and %X at standstill",
               "Tune %R1, %X and no-load current"],
    "motorsel": ["Standard motor", "High-efficiency motor",
                 "Other motor"],
    "init": ["Keep data", "Initialize all to factory defaults",
             "Initialize motor 1 data", "Initialize motor 2 data"],
    "accpattern": ["Linear", "S-curve (weak)", "S-curve (arbitrary)",
                   "Curvilinear"],
    "rotlimit": ["Disable", "Reverse rotation inhibited",
                 "Forward rotation inhibited"],
    "startmode": ["Disable", "Search after power failure",
                  "Search at every start"],
    "decmode": ["Normal deceleration", "Coast to stop"],
    "thermistor": ["Disable", "PTC (trip)", "PTC (warning)", "NTC"],
    "pidmode": ["Disable", "Process control (normal)",
                "Process control (inverse)", "Dancer control"],
    "pidcmd": ["Keypad", "PID command 1 (analog)", "Terminal UP/DOWN",
               "Communication"],
    "linkfunc": ["Frequency: terminal, run: terminal",
                 "Frequency: link, run: terminal",
                 "Frequency: terminal, run: link",
                 "Frequency: link, run: link"],
    "updown": ["Start from 0.00 Hz", "Start from last value"],
    "lowlimit": ["Limit and continue to run",
                 "Decelerate to stop below limit"],
    "slipcond": ["Enable during ACC/DEC and above base frequency",
                 "Disable during ACC/DEC",
                 "Disable above base frequency",
                 "Disable during ACC/DEC and above base frequency"],
    "autodec": ["Disable", "Torque limit with forced stop",
                "DC link voltage control with forced stop",
                "Torque limit without forced stop",
                "DC link voltage control without forced stop"],
    "dcbrkmode": ["Slow", "Quick"],
    "stopkey": ["STOP key priority off, start check off",
                "STOP key priority on, start check off",
                "STOP key priority off, start check on",
                "STOP key priority on, start check on"],
    "motorswitch": ["Switch to motor 2", "Switch to A codes"],
    "option": ["No option", "Relay output card", "Digital input card",
               "PG interface card", "Field bus card"],
    "pulseform": ["Pulse and sign", "Forward and reverse pulses",
                  "A/B phase 90 degrees"],
    "buslink": ["Disable", "Frequency command", "Run command",
                "Frequency and run command"],
    "baud": ["125 kbps", "250 kbps", "500 kbps", "1 Mbps"],
    "buserr": ["Coast to stop at once", "Coast to stop after timer",
               "Decelerate to stop after timer", "Continue to run"],
    "diginput": ["8-bit binary", "12-bit binary", "15-bit binary",
                 "BCD 3 digits", "BCD 4 digits"],
    "logic": ["No function", "AND", "OR", "XOR", "Flip-flop (set priority)",
              "Flip-flop (reset priority)", "Rising edge", "Falling edge",
              "On delay", "Off delay"],
    "logicmode": ["Disable", "Enable in every state", "Enable while stopped"],
    "logicout": ["No output", "Logic output 1", "Logic output 2",
                 "Logic output 3", "Logic output 4", "Logic output 5"],
}

# Terminal functions: (mnemonic shown on terminal buttons, name in the list).
INPUT_FUNCS = [
    ("SS1", "Multi-frequency select 1 (SS1)"),
    ("SS2", "Multi-frequency select 2 (SS2)"),
    ("SS4", "Multi-frequency select 4 (SS4)"),
    ("SS8", "Multi-frequency select 8 (SS8)"),
    ("RT1", "ACC/DEC time select 1 (RT1)"),
    ("RT2", "ACC/DEC time select 2 (RT2)"),
    ("HLD", "3-wire operation (HLD)"),
    ("BX", "Coast to stop (BX)"),
    ("RST", "Alarm reset (RST)"),
    ("THR", "External alarm (THR)"),
    ("JOG", "Jogging (JOG)"),
    ("Hz2/Hz1", "Frequency command 2/1 (Hz2/Hz1)"),
    ("M2/M1", "Motor 2/1 (M2/M1)"),
    ("DCBRK", "DC braking command (DCBRK)"),
    ("TL2/TL1", "Torque limiter 2/1 (TL2/TL1)"),
    ("UP", "UP command (UP)"),
    ("DOWN", "DOWN command (DOWN)"),
    ("WE-KP", "Allow keypad edit (WE-KP)"),
    ("Hz/PID", "Cancel PID control (Hz/PID)"),
    ("IVS", "Normal/inverse switch (IVS)"),
    ("IL", "Interlock (IL)"),
    ("Hz/TRQ", "Cancel torque control (Hz/TRQ)"),
    ("LE", "Link enable (LE)"),
    ("U-DI", "Universal input (U-DI)"),
    ("STM", "Starting characteristics (STM)"),
    ("STOP", "Forced stop (STOP)"),
    ("PID-RST", "Reset PID integral (PID-RST)"),
    ("PID-HLD", "Hold PID integral (PID-HLD)"),
    ("LOC", "Local keypad operation (LOC)"),
    ("RE", "Run enable (RE)"),
    ("DWP", "Dew protection (DWP)"),
    ("ISW50", "Line/inverter switch 50 Hz (ISW50)"),
    ("ISW60", "Line/inverter switch 60 Hz (ISW60)"),
    ("FR2/FR1", "Run command 2/1 (FR2/FR1)"),
    ("FWD2", "Forward run 2 (FWD2)"),
    ("REV2", "Reverse run 2 (REV2)"),
    ("FWD", "Run forward (FWD)"),
    ("REV", "Run reverse (REV)"),
    ("PG/Hz", "PG feedback on (PG/Hz)"),
    ("CLC", "Clear logic timers (CLC)"),
]

OUTPUT_FUNCS = [
    ("RUN", "Inverter running (RUN)"),
    ("FAR", "Frequency arrival (FAR)"),
    ("FDT", "Frequency detected (FDT)"),
    ("LU", "Undervoltage detected (LU)"),
    ("B/D", "Torque polarity (B/D)"),
    ("IOL", "Output limiting (IOL)"),
    ("IPF", "Restart after power failure (IPF)"),
    ("OL", "Motor overload early warning (OL)"),
    ("KP", "Keypad operation (KP)"),
    ("RDY", "Ready to run (RDY)"),
    ("SW88", "Line-side switch (SW88)"),
    ("SW52-2", "Motor-side switch 2 (SW52-2)"),
    ("SW52-1", "Motor-side switch 1 (SW52-1)"),
    ("AX", "Main contactor control (AX)"),
    ("FAN", "Cooling fan running (FAN)"),
    ("TRY", "Auto-resetting (TRY)"),
    ("U-DO", "Universal output (U-DO)"),
    ("OH", "Heatsink overheat early warning (OH)"),
    ("LIFE", "Lifetime alarm (LIFE)"),
    ("REF-OFF", "Command loss detected (REF-OFF)"),
    ("OLP", "Overload prevention active (OLP)"),
    ("ID", "Current detected (ID)"),
    ("ID2", "Current detected 2 (ID2)"),
    ("PID-ALM", "PID alarm (PID-ALM)"),
    ("PID-CTL", "PID control active (PID-CTL)"),
    ("BRKS", "Brake signal (BRKS)"),
    ("TD1", "Torque detected 1 (TD1)"),
    ("TD2", "Torque detected 2 (TD2)"),
    ("SWM2", "Motor 2 selected (SWM2)"),
    ("ALM", "Alarm output (ALM)"),
    ("C1OFF", "Terminal C1 wire break (C1OFF)"),
    ("FAR2", "Frequency arrival 2 (FAR2)"),
]

LISTS["infunc"] = [n for _, n in INPUT_FUNCS]
LISTS["outfunc"] = [n for _, n in OUTPUT_FUNCS]
IN = {m: i for i, (m, _) in enumerate(INPUT_FUNCS)}
OUT = {m: i for i, (m, _) in enumerate(OUTPUT_FUNCS)}

# ---------------------------------------------------------------------------
# Alarm lists: code, short text, name. Codes 0..43 are displayed.
# ---------------------------------------------------------------------------

ALARMS_VX = [
    (0, "---", "No alarm"),
    (1, "OC1", "Overcurrent during acceleration"),
    (2, "OC2", "Overcurrent during deceleration"),
    (3, "OC3", "Overcurrent at constant speed"),
    (5, "EF", "Ground fault"),
    (6, "OV1", "Overvoltage during acceleration"),
    (7, "OV2", "Overvoltage during deceleration"),
    (8, "OV3", "Overvoltage at constant speed"),
    (10, "LV", "Undervoltage"),
    (11, "LIN", "Input phase loss"),
    (14, "FUS", "DC fuse blown"),
    (16, "OPL", "Output phase loss"),
    (17, "OH1", "Heatsink overheat"),
    (18, "OH2", "External alarm"),
    (19, "OH3", "Inverter internal overheat"),
    (20, "OH4", "Motor protection (PTC, NTC)"),
    (22, "DBH", "Braking resistor overheat"),
    (23, "OL1", "Motor 1 overload"),
    (24, "OL2", "Motor 2 overload"),
    (25, "OLU", "Inverter overload"),
    (27, "OS", "Overspeed"),
    (28, "PG", "PG wire break"),
    (31, "ER1", "Memory error"),
    (32, "ER2", "Keypad communication error"),
    (33, "ER3", "CPU error"),
    (34, "ER4", "Option communication error"),
    (35, "ER5", "Option error"),
    (36, "ER6", "Operation protection"),
    (37, "ER7", "Tuning error"),
    (38, "ER8", "RS-485 communication error"),
    (40, "ERH", "Hardware error"),
    (42, "ECF", "Enable circuit failure"),
    (43, "ERF", "Data saving error during undervoltage"),
]

ALARMS_MN = [
    (0, "---", "No alarm"),
    (1, "OC1", "Overcurrent during acceleration"),
    (2, "OC2", "Overcurrent during deceleration"),
    (3, "OC3", "Overcurrent at constant speed"),
    (5, "EF", "Ground fault"),
    (6, "OV1", "Overvoltage during acceleration"),
    (7, "OV2", "Overvoltage during deceleration"),
    (8, "OV3", "Overvoltage at constant speed"),
    (10, "LV", "Undervoltage"),
    (11, "LIN", "Input phase loss"),
    (16, "OPL", "Output phase loss"),
    (17, "OH1", "Heatsink overheat"),
    (18, "OH2", "External alarm"),
    (20, "OH4", "Motor protection (PTC)"),
    (22, "DBH", "Braking resistor overheat"),
    (23, "OL1", "Motor overload"),
    (24, "OL2", "Motor 2 overload"),
    (25, "OLU", "Inverter overload"),
    (31, "ER1", "Memory error"),
    (32, "ER2", "Keypad communication error"),
    (33, "ER3", "CPU error"),
    (36, "ER6", "Operation protection"),
    (37, "ER7", "Tuning error"),
    (38, "ER8", "RS-485 communication error"),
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
    rows = []
    add = rows.append

    # F: fundamental functions
    add(choice("F00", "Data protection", "protect", run=1))
    add(choice("F01", "Frequency command 1", "freqsrc", hi=7 if not mini else 3,
               run=0, value=1))
    add(choice("F02", "Operation method", "runsrc", 1, run=0))
    add(num("F03", "Maximum frequency 1", "Hz", 250, 5000 if not mini else 4000,
            fb, 1, run=0, aux=1, value=fb + 100 if not mini else fb))
    add(num("F04", "Base frequency 1", "Hz", 250, 5000 if not mini else 4000,
            fb, 1, run=0, aux=1))
    add(num("F05", "Rated voltage at base frequency 1", "V", 80, vmax, V,
            special="0;", run=0))
    add(num("F06", "Maximum output voltage 1", "V", 80, vmax, V, run=0))
    add(time3("F07", "Acceleration time 1", "s", 0, 360000, 600 if not mini else 500,
              aux=2, value=1500 if not mini else 800))
    add(time3("F08", "Deceleration time 1", "s", 0, 360000, 600 if not mini else 500,
              aux=2, value=2000 if not mini else 800))
    add(num("F09", "Torque boost 1", "%", 0, 200, 20, 1))
    add(choice("F10", "Electronic thermal 1, motor characteristics", "thermal"))
    add(text_default("F11", "Electronic thermal 1, overload detection level",
                     "A", 1, 65535, "Motor rated current", 2, special="0;",
                     value=1650 if not mini else 250))
    add(num("F12", "Electronic thermal 1, thermal time constant", "min", 5, 750,
            50, 1))
    add(choice("F14", "Restart mode after momentary power failure", "restart",
               0 if not mini else 1, run=0))
    add(num("F15", "Frequency limiter (high)", "Hz", 0, 5000 if not mini else 4000,
            700 if not mini else 600, 1))
    add(num("F16", "Frequency limiter (low)", "Hz", 0, 5000 if not mini else 4000,
            0, 1, value=50))
    add(signed("F18", "Bias (frequency command 1)", "%", -10000, 10000, 0, 2))
    add(num("F20", "DC braking 1, starting frequency", "Hz", 0, 600, 0, 1))
    add(num("F21", "DC braking 1, braking level", "%", 0, 100 if not mini else 80, 0))
    add(num("F22", "DC braking 1, braking time", "s", 1, 3000, 0, 2,
            special="0;"))
    add(num("F23", "Starting frequency 1", "Hz", 1, 600, 5, 1))
    add(num("F24", "Starting frequency 1, holding time", "s", 0, 1000, 0, 2))
    add(num("F25", "Stop frequency", "Hz", 1, 600, 2, 1))
    add(num("F26", "Motor sound (carrier frequency)", "kHz", 1,
            16 if not mini else 15, 2 if not mini else 15, aux=4, value=6))
    add(choice("F27", "Motor sound (tone)", "tone"))
    if not mini:
        add(choice("F29", "Analog output [FM] (mode)", "aomode", run=0))
    add(num("F30", "Analog output [FM] (voltage adjustment)", "%", 0, 300, 100))
    add(choice("F31", "Analog output [FM] (function)", "aofunc"))
    if not mini:
        add(num("F33", "Pulse output [FO] (pulse rate)", "p/s", 25, 6000, 1440))
    add(choice("F37", "Load selection, auto torque boost, auto energy saving 1",
               "load", 1, run=0, value=0 if not mini else 1))
    add(num("F39", "Stop frequency (holding time)", "s", 0, 1000, 0, 2))
    add(num("F40", "Torque limiter 1-1", "%", 20, 300 if not mini else 200, 999,
            special=";999"))
    add(num("F41", "Torque limiter 1-2", "%", 20, 300 if not mini else 200, 999,
            special=";999"))
    add(choice("F42", "Drive control selection 1", "control",
               hi=6 if not mini else 2, run=0, value=5 if not mini else 1))
    add(choice("F43", "Current limiter (mode)", "climit", 2))
    add(num("F44", "Current limiter (level)", "%", 20, 200, 160 if not mini else 180))
    if not mini:
        add(num("F50", "Braking resistor, discharging capability", "kWs", 1,
                9000, 999, special="0;999"))
        add(coef5("F51", "Braking resistor, allowable average loss", "kW", 1,
                  5000, 0, special="0;"))
        add(coef5("F52", "Braking resistor, resistance value", "Ohm", 1, 99900,
                  0, special="0;"))

    # E: extension terminal functions
    in_defaults = [IN["SS1"], IN["SS2"], IN["SS4"], IN["SS8"], IN["RT1"],
                   IN["RT2"], IN["HLD"], IN["BX"], IN["RST"]]
    in_values = [IN["SS1"], IN["SS2"], IN["RT1"], IN["BX"], IN["RST"],
                 IN["THR"], IN["HLD"], IN["JOG"], IN["LE"]]
    for i in range(t["x"]):
        add(choice("E%02d" % (i + 1), "Terminal [X%d] function" % (i + 1),
                   "infunc", in_defaults[i], run=0, aux=3, value=in_values[i]))
    for n, name, d in ((10, "Acceleration time 2", 1000), (11, "Deceleration time 2", 1000),
                       (12, "Acceleration time 3", 1500), (13, "Deceleration time 3", 1500),
                       (14, "Acceleration time 4", 2000), (15, "Deceleration time 4", 2000)):
        if mini and n > 11:
            break
        add(time3("E%02d" % n, name, "s", 0, 360000, d, aux=2))
    if not mini:
        add(num("E16", "Torque limiter 2-1", "%", 20, 300, 999, special=";999"))
        add(num("E17", "Torque limiter 2-2", "%", 20, 300, 999, special=";999"))
    out_defaults = [OUT["RUN"], OUT["FAR"], OUT["FDT"], OUT["LU"], OUT["OL"]]
    out_values = [OUT["RUN"], OUT["FAR"], OUT["RDY"], OUT["LIFE"], OUT["TRY"]]
    for i in range(t["y"]):
        add(choice("E%02d" % (20 + i), "Terminal [Y%d] function" % (i + 1),
                   "outfunc", out_defaults[i], run=0, aux=3, value=out_values[i]))
    add(choice("E27", "Terminal [30A/B/C] function (relay output)", "outfunc",
               OUT["ALM"], run=0, aux=3))
    add(num("E29", "Frequency arrival delay time", "s", 1, 1000, 10, 2))
    add(num("E30", "Frequency arrival (hysteresis width)", "Hz", 0, 100, 25, 1))
    add(num("E31", "Frequency detection (level)", "Hz", 0, 5000 if not mini else 4000,
            fb, 1))
    add(num("E32", "Frequency detection (hysteresis width)", "Hz", 0, 5000 if not mini
            else 4000, 10, 1))
    add(text_default("E34", "Overload early warning, current detection (level)",
                     "A", 1, 65535, "Motor rated current", 2, special="0;"))
    add(num("E35", "Overload early warning, current detection (timer)", "s",
            1, 60000, 1000, 2))
    if not mini:
        add(num("E36", "Frequency detection 2 (level)", "Hz", 0, 5000, fb, 1))
        add(num("E37", "Current detection 2 (level)", "A", 1, 65535, 0, 2,
                special="0;"))
        add(num("E38", "Current detection 2 (timer)", "s", 1, 60000, 1000, 2))
        add(coef5("E39", "Coefficient for constant feeding rate time", "-", 0,
                  9999, 0))
    add(coef4("E40", "PID display coefficient A", "-", -99900, 99900, 10000,
              value=2500 if not mini else None))
    add(coef4("E41", "PID display coefficient B", "-", -99900, 99900, 0,
              value=-1000 if not mini else None))
    add(num("E42", "LED display filter", "s", 0, 50, 5, 1))
    add(choice("E43", "LED monitor (item selection)", "ledmon",
               hi=11 if not mini else 7, aux=7, value=3 if not mini else 1))
    add(choice("E44", "LED monitor (display when stopped)", "stopdisp", aux=7))
    if not mini:
        add(choice("E45", "LCD monitor (item selection)", "lcdmon", aux=7))
        add(choice("E46", "LCD monitor (language)", "language", 1, aux=7))
        add(num("E47", "LCD monitor (contrast)", "-", 0, 10, 5, aux=7))
    add(choice("E48", "LED monitor (speed monitor item)", "speedmon",
               hi=6 if not mini else 3, aux=7))
    add(coef5("E50", "Coefficient for speed indication", "-", 1, 20000, 3000,
              aux=7, value=1450 if not mini else None))
    if not mini:
        add(coef5("E51", "Display coefficient for input watt-hour data", "-",
                  0, 999900, 1))
    add(choice("E52", "Keypad (menu display mode)", "menu", aux=7))
    add(choice("E61", "Terminal [12] extended function", "aiext", run=0))
    add(choice("E62", "Terminal [C1] extended function", "aiext", run=0))
    if not mini:
        add(choice("E63", "Terminal [V2] extended function", "aiext", run=0))
    add(choice("E64", "Saving of digital reference frequency", "saving"))
    add(num("E65", "Reference loss detection (continuous running frequency)",
            "%", 0, 100, 999, special=";999"))
    if not mini:
        add(num("E78", "Torque detection 1 (level)", "%", 0, 300, 100))
        add(num("E79", "Torque detection 1 (timer)", "s", 1, 60000, 2000, 2))
        add(num("E80", "Torque detection 2 (level)", "%", 0, 300, 20))
        add(num("E81", "Torque detection 2 (timer)", "s", 1, 60000, 2000, 2))
    add(choice("E98", "Terminal [FWD] function", "infunc", IN["FWD"], run=0, aux=3))
    add(choice("E99", "Terminal [REV] function", "infunc", IN["REV"], run=0, aux=3))

    # C: frequency control functions
    for i in range(3):
        add(num("C%02d" % (i + 1), "Jump frequency %d" % (i + 1), "Hz", 0,
                5000 if not mini else 4000, 0, 1, aux=1,
                value=[250, 0, 0][i]))
    add(num("C04", "Jump frequency (hysteresis width)", "Hz", 0, 300, 30, 1))
    steps = 15 if not mini else 7
    for i in range(steps):
        add(num("C%02d" % (5 + i), "Multi-frequency %d" % (i + 1), "Hz", 0,
                50000 if not mini else 40000, 0, 2, aux=1,
                value=[1000, 2000, 3000, 4500, 6000][i] if i < 5 else None))
    add(num("C20", "Jogging frequency", "Hz", 0, 50000 if not mini else 40000,
            0, 2, aux=1, value=500))
    add(choice("C21", "Pattern operation (mode)", "patmode", aux=6))
    stage_values = [enc3(1000, "F1"), enc3(2000, "F2"), enc3(1500, "R1"),
                    enc3(3000, "R2"), enc3(120000, "F3"), 0, 0]
    for i in range(7 if not mini else 4):
        add(stage("C%02d" % (22 + i), "Pattern operation, stage %d" % (i + 1),
                  stage_values[i]))
    add(choice("C30", "Frequency command 2", "freqsrc", 2,
               hi=7 if not mini else 3, run=0))
    ai = [("12", 31), ("C1", 36)] + ([("V2", 41)] if not mini else [])
    for term, first in ai:
        add(signed("C%02d" % first, "Analog input [%s] (offset)" % term, "%",
                   -50, 50, 0, 1))
        add(num("C%02d" % (first + 1), "Analog input [%s] (gain)" % term, "%",
                0, 20000, 10000, 2))
        add(num("C%02d" % (first + 2), "Analog input [%s] (filter time constant)"
                % term, "s", 0, 500, 5, 2))
        add(num("C%02d" % (first + 3), "Analog input [%s] (gain base point)"
                % term, "%", 0, 10000, 10000, 2))
        if term != "C1":
            add(choice("C%02d" % (first + 4), "Analog input [%s] (polarity)"
                       % term, "polarity", 1))
    add(num("C50", "Bias (frequency command 1), bias base point", "%", 0,
            10000, 0, 2))
    add(signed("C51", "Bias (PID command 1), bias value", "%", -10000, 10000,
               0, 2))
    add(num("C52", "Bias (PID command 1), bias base point", "%", 0, 10000, 0, 2))
    add(choice("C53", "Normal/inverse operation (frequency command 1)",
               "inverse"))

    # P and A: motor 1 and motor 2 data
    def motor(g, first, nr):
        # demo answers and the tuning page rely on these positions
        c = lambda k: "%s%02d" % (g, first + k)
        vals = {"poles": 4, "kw": 3000 if not mini else 75,
                "amps": 1842 if not mini else 330,
                "i0": 1196 if not mini else 205,
                "r1": 190 if not mini else 610,
                "x": 3255 if not mini else 1120}
        out = [
            num(c(0), "Motor %d (no. of poles)" % nr, "poles", 2, 22, 4,
                step=2, run=0, aux=5, value=vals["poles"]),
            text_default(c(1), "Motor %d (rated capacity)" % nr, "kW", 1, 65000,
                         "Nominal applied motor", 2, run=0, aux=5,
                         value=vals["kw"]),
            text_default(c(2), "Motor %d (rated current)" % nr, "A", 0, 65535,
                         "Nominal rated current", 2, run=0, aux=5,
                         value=vals["amps"]),
            choice(c(3), "Motor %d (auto-tuning)" % nr, "tuning", run=0,
                   wto=10000 if not mini else 8000, aux=5),
            choice(c(4), "Motor %d (online tuning)" % nr, "active", aux=5),
            text_default(c(5), "Motor %d (no-load current)" % nr, "A", 0, 65535,
                         "Nominal no-load current", 2, run=0, aux=5,
                         value=vals["i0"]),
            text_default(c(6), "Motor %d (%%R1)" % nr, "%", 0, 5000,
                         "Nominal %R1", 2, run=0, aux=5, value=vals["r1"]),
            text_default(c(7), "Motor %d (%%X)" % nr, "%", 0, 5000,
                         "Nominal %X", 2, run=0, aux=5, value=vals["x"]),
            num(c(8), "Motor %d (slip compensation gain for driving)" % nr, "%",
                0, 2000, 1000, 1, aux=5),
            num(c(9), "Motor %d (slip compensation response time)" % nr, "s",
                1, 1000, 12, 2, aux=5),
            num(c(10), "Motor %d (slip compensation gain for braking)" % nr,
                "%", 0, 2000, 1000, 1, aux=5),
            text_default(c(11), "Motor %d (rated slip frequency)" % nr, "Hz",
                         0, 1500, "Nominal slip", 2, run=0, aux=5,
                         value=120 if not mini else 350),
        ]
        return out

    P = motor("P", 1, 1)
    rows += P
    if not mini:
        add(text_default("P13", "Motor 1 (iron loss factor 1)", "%", 0, 2000,
                         "Nominal iron loss", 2, run=0, aux=5))
        for k in range(5):
            add(text_default("P%02d" % (16 + k),
                             "Motor 1 (magnetic saturation factor %d)" % (k + 1),
                             "%", 0, 3000, "Nominal saturation", 1, run=0, aux=5))
        add(num("P53", "Motor 1 (%X correction factor 1)", "%", 0, 300, 100, aux=5))
        add(num("P54", "Motor 1 (%X correction factor 2)", "%", 0, 300, 100, aux=5))
        add(text_default("P55", "Motor 1 (torque current under vector control)",
                         "A", 0, 65535, "Nominal torque current", 2, run=0, aux=5))
        add(num("P56", "Motor 1 (induced voltage factor under vector control)",
                "%", 50, 100, 85, run=0, aux=5))
    add(choice("P99", "Motor 1 selection", "motorsel", run=0, aux=5))

    # H: high performance functions
    add(choice("H03", "Data initialization", "init", run=0, wto=5000))
    add(num("H04", "Auto-reset (times)", "times", 1, 10, 0, special="0;",
            value=3))
    add(num("H05", "Auto-reset (reset interval)", "s", 5, 200, 50, 1))
    add(num("H06", "Cooling fan ON/OFF control", "min", 5, 100, 999, 1,
            special="0;999"))
    add(choice("H07", "ACC/DEC pattern", "accpattern"))
    add(choice("H08", "Rotational direction limitation", "rotlimit", run=0))
    add(choice("H09", "Starting mode (auto search)", "startmode", run=0))
    add(choice("H11", "Deceleration mode", "decmode"))
    add(choice("H12", "Instantaneous overcurrent limiting", "disable", 1))
    add(num("H13", "Restart after momentary power failure (restart time)", "s",
            1, 100, 10, 1, run=0))
    add(num("H14", "Restart after momentary power failure (frequency fall rate)",
            "Hz/s", 1, 10000, 999, 2, special="0;999"))
    add(num("H15", "Restart after momentary power failure (continuous running level)",
            "V", V - 80 if V > 300 else 200, V + 200 if V > 300 else 300,
            V + 70 if V > 300 else 235, run=0))
    add(num("H16", "Restart after momentary power failure (allowable time)",
            "s", 0, 300, 999, 1, special=";999"))
    add(choice("H20", "PID control (mode)", "pidmode", run=0, aux=4))
    add(choice("H21", "PID control (command selection)", "pidcmd", run=0,
               aux=4))
    add(num("H22", "PID control P (gain)", "times", 0, 30000, 100, 3, aux=4,
            value=1500))
    add(num("H23", "PID control I (integral time)", "s", 0, 36000, 0, 1,
            aux=4, value=55))
    add(num("H24", "PID control D (differential time)", "s", 0, 60000, 0, 2,
            aux=4))
    add(num("H25", "PID control (feedback filter)", "s", 0, 9000, 5, 1,
            aux=4))
    add(choice("H26", "Thermistor (mode)", "thermistor", hi=3 if not mini else 1))
    add(num("H27", "Thermistor (level)", "V", 0, 500, 160, 2))
    if not mini:
        add(signed("H28", "Droop control", "Hz", -600, 0, 0, 1, value=65536 - 15))
    if t["link_two_codes"]:
        add(choice("H30", "Communication link (frequency command)", "disable",
                   aux=4))
        add(choice("H31", "Communication link (run command)", "disable", aux=4))
    else:
        add(choice("H30", "Communication link function", "linkfunc", aux=4,
                   value=3))
    add(num("H32", "RS-485 communication (station address)", "-", 1, 255, 1,
            run=0, aux=4, value=3))
    add(text_default("H42", "Capacitance of DC link bus capacitor", "-", 0,
                     65535, "Measured"))
    add(text_default("H43", "Cumulative run time of cooling fan", "h", 0, 65535,
                     "Measured", scale=10))
    add(text_default("H44", "Startup counter for motor 1", "times", 0, 65535,
                     "Measured"))
    add(choice("H45", "Mock alarm", "disable"))
    if not mini:
        add(num("H46", "Starting mode (auto search delay time 2)", "s", 1, 200,
                10, 1))
    add(text_default("H47", "Initial capacitance of DC link bus capacitor", "-",
                     0, 65535, "Set at factory"))
    add(text_default("H48", "Cumulative run time of capacitors on PCB", "h", 0,
                     65535, "Measured", scale=10))
    add(num("H49", "Starting mode (auto search delay time 1)", "s", 0, 100, 0, 1))
    add(num("H50", "Non-linear V/f pattern 1 (frequency)", "Hz", 1,
            5000 if not mini else 4000, 0, 1, special="0;", run=0))
    add(num("H51", "Non-linear V/f pattern 1 (voltage)", "V", 0, vmax, 0,
            run=0))
    if not mini:
        add(num("H52", "Non-linear V/f pattern 2 (frequency)", "Hz", 1, 5000, 0,
                1, special="0;", run=0))
        add(num("H53", "Non-linear V/f pattern 2 (voltage)", "V", 0, vmax, 0,
                run=0))
    add(time3("H54", "ACC/DEC time (jogging operation)", "s", 0, 360000, 600))
    add(time3("H56", "Deceleration time for forced stop", "s", 0, 360000, 600))
    add(choice("H61", "UP/DOWN control (initial frequency)", "updown"))
    add(choice("H63", "Low limiter (mode)", "lowlimit"))
    add(num("H64", "Low limiter (lower limiting frequency)", "Hz", 0, 600, 16, 1))
    add(choice("H68", "Slip compensation 1 (operating conditions)", "slipcond",
               run=0))
    add(choice("H69", "Automatic deceleration (mode)", "autodec",
               hi=4 if not mini else 2))
    add(num("H70", "Overload prevention control", "Hz/s", 1, 10000, 999, 2,
            special="0;999"))
    add(choice("H71", "Deceleration characteristics", "active"))
    if not mini:
        add(num("H76", "Torque limiter (frequency increment limit for braking)",
                "Hz", 0, 5000, 50, 1))
    add(num("H80", "Output current fluctuation damping gain for motor 1", "-",
            0, 100, 20, 2))
    if a or mini:
        add(num("H84", "Speed control (integral time)", "s", 10, 10000, 200, 4,
                value=350))
        add(num("H85", "Speed control (output filter)", "s", 0, 1000, 20, 4))
    add(num("H91", "PID feedback wire break detection", "s", 1, 600, 0, 1,
            special="0;"))
    if not mini:
        add(num("H92", "Continuity of running (P)", "times", 0, 10000, 999, 3,
                special=";999"))
        add(num("H93", "Continuity of running (I)", "s", 10, 10000, 999, 3,
                special=";999"))
    add(text_default("H94", "Cumulative motor run time 1", "h", 0, 65535,
                     "Measured", scale=10))
    add(choice("H95", "DC braking (braking response mode)", "dcbrkmode", 1))
    add(choice("H96", "STOP key priority / start check function", "stopkey"))
    add(choice("H97", "Clear alarm data", "disable", wto=2000))
    add(hexa("H98", "Protection/maintenance function (mode)", 0, 0xFF,
             0x53 if not mini else 0x13, value=0x5B if not mini else None))

    # A: motor 2
    add(num("A01", "Maximum frequency 2", "Hz", 250, 5000 if not mini else 4000,
            fb, 1, run=0, aux=1))
    add(num("A02", "Base frequency 2", "Hz", 250, 5000 if not mini else 4000,
            fb, 1, run=0, aux=1))
    add(num("A03", "Rated voltage at base frequency 2", "V", 80, vmax, V,
            special="0;", run=0))
    add(num("A04", "Maximum output voltage 2", "V", 80, vmax, V, run=0))
    add(num("A05", "Torque boost 2", "%", 0, 200, 20, 1))
    add(choice("A06", "Electronic thermal 2, motor characteristics", "thermal"))
    add(text_default("A07", "Electronic thermal 2, overload detection level",
                     "A", 1, 65535, "Motor rated current", 2, special="0;"))
    add(num("A08", "Electronic thermal 2, thermal time constant", "min", 5, 750,
            50, 1))
    add(num("A09", "DC braking 2, starting frequency", "Hz", 0, 600, 0, 1))
    rows += motor("A", 10, 2)
    if not mini:
        add(text_default("A22", "Motor 2 (iron loss factor 1)", "%", 0, 2000,
                         "Nominal iron loss", 2, run=0, aux=5))
        for k in range(3):
            add(text_default("A%02d" % (25 + k),
                             "Motor 2 (magnetic saturation factor %d)" % (k + 1),
                             "%", 0, 3000, "Nominal saturation", 1, run=0, aux=5))
    add(choice("A39", "Motor 2 selection", "motorsel", run=0, aux=5))
    add(choice("A40", "Slip compensation 2 (operating conditions)", "slipcond",
               run=0))
    add(num("A41", "Output current fluctuation damping gain for motor 2", "-",
            0, 100, 20, 2))
    add(choice("A42", "Motor/parameter switching 2 (mode)", "motorswitch",
               run=0))
    if not mini:
        add(num("A43", "Speed control 2 (speed command filter)", "s", 0, 5000,
                20, 3))
        add(num("A44", "Speed control 2 (speed detection filter)", "s", 0, 100,
                5, 3))
        add(num("A45", "Speed control 2 P (gain)", "times", 1, 2000, 100, 1))
        add(num("A46", "Speed control 2 I (integral time)", "s", 1, 1000, 100, 3))
        add(num("A47", "Speed control 2 (output filter)", "s", 0, 1000, 20, 4))
    add(text_default("A49", "Cumulative motor run time 2", "h", 0, 65535,
                     "Measured", scale=10))
    add(text_default("A50", "Startup counter for motor 2", "times", 0, 65535,
                     "Measured"))
    if not mini:
        add(text_default("A51", "Motor 2 (torque current under vector control)",
                         "A", 0, 65535, "Nominal torque current", 2, run=0, aux=5))
        add(num("A52", "Motor 2 (induced voltage factor under vector control)",
                "%", 50, 100, 85, run=0, aux=5))

    # o: option functions
    add(choice("o01", "Option selection", "option", hi=4 if not mini else 2,
               run=0, aux=8, value=4 if not mini else None))
    if not mini:
        add(choice("o02", "Speed feedback input (pulse input format)",
                   "pulseform", 2, run=0, aux=8))
        add(num("o03", "Speed feedback input (encoder resolution)", "P/R", 20,
                60000, 1024, run=0, aux=8))
        add(num("o04", "Speed feedback input (pulse count factor 1)", "-", 1,
                9999, 1, aux=8))
        add(num("o05", "Speed feedback input (pulse count factor 2)", "-", 1,
                9999, 1, aux=8))
        add(num("o06", "Speed feedback filter time constant", "s", 0, 5000, 5,
                3, aux=8))
        add(num("o07", "Speed control (P gain)", "times", 1, 2000, 100, 1, aux=8))
        add(num("o08", "Speed control (I integral time)", "s", 1, 1000, 100, 3,
                aux=8))
        add(num("o09", "Speed control (output filter)", "s", 0, 100, 2, 3,
                aux=8))
    add(choice("o10", "Field bus (link function)", "buslink", aux=8, value=1))
    add(num("o11", "Field bus (station address)", "-", 1, 255, 1, run=0,
            aux=8, value=11))
    add(choice("o12", "Field bus (baud rate)", "baud", 1, run=0, aux=8))
    add(choice("o13", "Field bus (operation on error)", "buserr", aux=8))
    add(num("o14", "Field bus (error timer)", "s", 0, 600, 0, 1, aux=8))
    nmap = 8 if not mini else 4
    for i in range(nmap):
        add(hexa("o%02d" % (15 + i), "Field bus write function code %d" % (i + 1),
                 0, 0xFFFF, 0, fmt=6, aux=8,
                 value=[0x0105, 0x0106, 0, 0, 0, 0, 0, 0][i]))
    for i in range(nmap):
        add(hexa("o%02d" % (15 + nmap + i),
                 "Field bus read function code %d" % (i + 1), 0, 0xFFFF, 0,
                 fmt=6, aux=8))
    if not mini:
        add(choice("o31", "Digital input card (input mode)", "diginput", run=0,
                   aux=8))
        add(signed("o32", "Digital input card (bias)", "-", -2000, 2000, 0,
                   aux=8))
        if a:
            for i in range(3):
                add(choice("o%02d" % (33 + i),
                           "Relay output card (terminal [Y%d] function)" % (6 + i),
                           "outfunc", [OUT["RUN"], OUT["ALM"], OUT["FAN"]][i],
                           run=0, aux=8))

    # U: customizable logic (ROM 9000 and later only)
    if a:
        for i in range(10):
            add(choice("U%02d" % (i + 1), "Customizable logic step %d (function)"
                       % (i + 1), "logic", value=[1, 8, 0, 0, 0, 0, 0, 0, 0, 0][i]))
        for i in range(10):
            add(num("U%02d" % (11 + i), "Customizable logic step %d (timer)"
                    % (i + 1), "s", 0, 60000, 0, 2,
                    value=[0, 250, 0, 0, 0, 0, 0, 0, 0, 0][i]))
        for i in range(5):
            add(choice("U%02d" % (21 + i), "Customizable logic output %d"
                       % (i + 1), "logicout", run=0))
        add(choice("U81", "Customizable logic (mode)", "logicmode", run=0))

    # u: manufacturer adjustments (system mode only)
    add(signed("u01", "Factory gain adjustment", "-", -1000, 1000, "Factory set",
               dkind=0))
    for i in range(7):
        add(hexa("u%02d" % (2 + i), "Factory setting word %d" % (i + 1), 0,
                 0xFFFF, "Factory set", fmt=6, dkind=0))
    add(hexa("u10", "Model code", 0, 0xFFFF, t["invtype"], run=0))
    add(num("u11", "Capacity code", "-", 0, 65535, "Factory set", run=0, dkind=0))
    add(num("u12", "ROM version (main)", "-", 0, 65535, "Factory set", run=0,
            dkind=0))
    add(num("u13", "ROM version (keypad)", "-", 0, 65535, "Factory set", run=0,
            dkind=0))
    for ph in "UVW":
        add(signed("u%02d" % (14 + "UVW".index(ph)),
                   "Current detection offset (phase %s)" % ph, "-", -500, 500,
                   "Factory set", dkind=0))
    add(num("u17", "DC link voltage detection gain", "%", 8000, 12000, 10000, 2,
            run=0))
    if not mini:
        add(num("u18", "Output voltage detection gain", "%", 8000, 12000, 10000,
                2, run=0))
        add(num("u19", "Heatsink temperature offset", "deg.C", 0, 100, 50, 1))
        add(num("u20", "Dead time compensation", "us", 0, 1000, 300, 2, run=0))

    # n: reserved codes, shown without a value
    for i in range(8 if not mini else 4):
        add(Row("n%02d" % (i + 1), "Reserved", "-", 0, 65535, "-", fmt=7,
                dkind=0, run=0))

    # Keyword categories (entries: whole codes or a group character).
    have = {r.code for r in rows}

    def pick(*codes):
        return [c for c in codes if len(c) == 1 or c in have]

    words = [
        pick("F03", "F04", "F15", "F16", "F18", "F23", "F25", "C01", "C02",
             "C03", "C04", *["C%02d" % i for i in range(5, 21)], "C30",
             "E30", "E31", "E32", "E36"),
        pick("F05", "F06", "F09", "A03", "A04", "A05", "H15", "H50", "H51",
             "H52", "H53"),
        pick("F07", "F08", "E10", "E11", "E12", "E13", "E14", "E15", "H54",
             "H56", "H07"),
        pick("F02", *["E%02d" % i for i in range(1, 10)],
             *["E%02d" % i for i in range(20, 25)], "E27", "E98", "E99", "H30",
             "H31"),
        pick("F42", "F43", "F44", "H20", "H21", "H22", "H23", "H24", "H25",
             "H68", "H69", "H70", "H84", "H85", "A43", "A44", "A45", "A46",
             "A47"),
        pick("P", "A", "F10", "F11", "F12"),
        pick("C21", "C22", "C23", "C24", "C25", "C26", "C27", "C28"),
        pick("F00", "E42", "E43", "E44", "E45", "E46", "E47", "E48", "E50",
             "E52"),
        pick("o"),
    ]
    unwrite = [
        pick("F05", "F06", "A03", "A04", "H15", "H51", "H53"),
        pick("P01", "P02", "P03", "P06", "P07", "P08", "P12", "P13", "P16",
             "P17", "P18", "P19", "P20", "P55", "A10", "A11", "A12", "A15",
             "A16", "A17", "A21", "A22", "A25", "A26", "A27", "A51"),
        pick("o"),
        ["u", "n"] + (["U"] if a else []),
        pick("F00", "E43", "E44", "E45", "E46", "E47", "E48", "E52"),
        pick("H32", "H49", "H80", "H95", "H96"),
    ]
    unallwrite = [
        pick("H03"),
        pick("P04", "A13"),
        pick("H42", "H43", "H47", "H48"),
        pick("H44", "A50"),
        pick("H94", "A49"),
        pick("H45", "H97"),
        pick("u10", "u11", "u12", "u13"),
        [],
    ]
    # Application lines: a use name and the codes worth a look for it. The
    # names have no blanks: a list line that is one quoted item would lose
    # its quotes to the INI reader.
    application = [
        ["General-purpose"],
        ["Fan/pump", *pick("F37", "H06", "H69", "H91")],
        ["Conveyor", *pick("F07", "F08", "H07", "C05", "C06")],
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
SERIES_WORDS = {2: "E", 3: "A", 4: "U", 5: "C", 15: "-S"}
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
                     values=dict(E34=1650, A07=1650, P13=350, P16=1000,
                                 P17=850, P18=720, P19=610, P20=530, P55=1560,
                                 A22=350, A25=1000, A26=850, A27=720,
                                 A51=1560, H42=1520, H43=1234, H44=3580,
                                 H47=1600, H48=1870, H94=1935, A49=12,
                                 A50=40))),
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
                     values=dict(E34=250, A07=250, H42=310, H43=420,
                                 H44=950, H47=330, H48=515, H94=610, u01=12,
                                 u02=0x0103, u03=0x2210, u05=0x0F00,
                                 u08=0x0001, u11=75, u12=1200, u13=310,
                                 u14=65536 - 3, u15=2, u16=65535))),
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
    order = ["disable", "active"]
    for r in rows:
        if r.lst and r.lst not in order:
            order.append(r.lst)
    numbers = {name: 11 + i for i, name in enumerate(order)}
    for r in rows:
        if r.lst:
            r.fmt = numbers[r.lst]
    return order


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
        write_ser(m, lists, os.path.join(out, m["name"] + ".ser"))
        write_cfg(m, rows, words, unwrite, unallwrite, application,
                  os.path.join(out, m["name"] + ".cfg"))
        if m["sample"]:
            write_prm(m, rows, os.path.join(out, "Data", m["sample"]["file"]))
        print("  %s: %d codes, %d value lists" % (m["name"], len(rows), len(lists)))


if __name__ == "__main__":
    main()
