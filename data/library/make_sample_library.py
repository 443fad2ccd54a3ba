#!/usr/bin/env python3
"""Writes sample_library.json: an invented device library in the data service's document shape.

Run it after changing the catalogue below and commit both files; the build embeds the JSON and never runs this.
Identifiers are derived from names (uuid5), so the output is the same on every run.
"""

import base64
import json
import struct
import uuid
import zlib
from pathlib import Path

NAMESPACE = uuid.UUID("6f1d5a52-3c1b-4e7a-9d55-2b8f1c0e7a31")


def guid(*parts):
    return str(uuid.uuid5(NAMESPACE, "/".join(str(p) for p in parts))).upper()


def ordered_guid(major, minor, *parts):
    # Settings are read in ascending instance id; a leading counter keeps them in catalogue order.
    tail = guid(*parts)
    return f"{major:04X}{minor:04X}" + tail[8:]


# ---------------------------------------------------------------------------------------------------------------
# Pictures: small valid PNGs, one per family.

def png(width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icon(colour, glyph):
    size = 24

    def pixel(x, y):
        if x in (0, size - 1) or y in (0, size - 1):
            return (60, 60, 60)
        if glyph(x, y):
            return colour
        return (245, 245, 245)

    return png(size, size, pixel)


GLYPHS = {
    "box": lambda x, y: 5 <= x <= 18 and 5 <= y <= 18,
    "bars": lambda x, y: 4 <= y <= 19 and x % 4 in (0, 1) and 4 <= x <= 19,
    "grid": lambda x, y: 4 <= x <= 19 and 4 <= y <= 19 and (x % 5 == 4 or y % 5 == 4),
    "rocker": lambda x, y: 7 <= x <= 16 and 3 <= y <= 20 and y != 12,
    "card": lambda x, y: 4 <= x <= 19 and 8 <= y <= 15,
    "dome": lambda x, y: (x - 12) ** 2 + (y - 14) ** 2 <= 64 and y <= 14,
    "contact": lambda x, y: (5 <= x <= 10 or 13 <= x <= 18) and 6 <= y <= 17,
    "pins": lambda x, y: 4 <= x <= 19 and 9 <= y <= 14 or (x % 4 == 1 and 15 <= y <= 19 and 4 <= x <= 19),
}

IMAGES = [
    ("tessaro", "Tessaro Controller", "Tessaro room and panel controllers", (32, 110, 190), "box"),
    ("legacy", "Legacy Controller", "Legacy room controllers", (120, 120, 130), "bars"),
    ("zone", "Zone Controller", "Channel and zone assignment controllers", (40, 150, 90), "grid"),
    ("wallstation", "Wall Station", "Rocker wall stations", (230, 230, 230), "rocker"),
    ("keycard", "Keycard Switch", "Hotel keycard switch", (200, 150, 40), "card"),
    ("ceiling", "Ceiling Sensor", "Ceiling-mounted sensors", (250, 250, 250), "dome"),
    ("contact", "Contact", "Door and window contact", (180, 60, 60), "contact"),
    ("interface", "Interface Module", "Input modules", (90, 60, 160), "pins"),
]


# ---------------------------------------------------------------------------------------------------------------
# Look-up tables.

PRODUCT_GROUPS = [
    (1, "Networked Controls"),
    (2, "Lighting Controllers"),
    (3, "Wall Stations"),
    (4, "Sensors"),
    (5, "Interfaces"),
]

CHANNEL_TYPES = [
    (0, "Device", False),
    (1, "Lighting Output", False),
    (2, "Occupancy Sensor", False),
    (3, "Wall Station", False),
    (4, "Photosensor", False),
    (5, "Contact Input", False),
    (6, "Demand Response", False),
    (7, "Central Command", False),
    (8, "Multisensor", False),
    (9, "Digital Input", False),
    (10, "Digital Input (Legacy)", False),
    (11, "MSC Manual Override", True),
    (12, "MSC Schedule", True),
    (13, "Zone Input", False),
]

PARAM_TYPES = [
    (0, "General Number", 0, "", ""),
    (1, "Percentage", 1, "Percent", "%"),
    (2, "Boolean", 2, "", ""),
    (3, "Enumeration", 3, "", ""),
    (4, "Temperature", 4, "Degrees Celsius", "\u00b0C"),
    (5, "Voltage", 5, "Volts", "V"),
    (6, "Time", 6, "Seconds", "s"),
    (7, "Illuminance", 7, "Lux", "lx"),
    (8, "Group Mask", 8, "", ""),
]

BASIC, INTERMEDIATE, ADVANCED, FACTORY = 0, 3, 6, 10

# key: (type id, name, description, user level, enumeration texts by option number)
PARAM_DEFNS = {
    "power_on_state": (3, "Power-On State", "Output state after mains returns", BASIC,
                       {0: "Last State", 1: "On", 2: "Off"}),
    "led_indication": (2, "LED Indication", "Status LED shows radio activity", INTERMEDIATE, None),
    "radio_repeater": (2, "Radio Repeater", "Repeats telegrams of other devices", ADVANCED, None),
    "calibration_offset": (0, "Calibration Offset", "Factory trim of the output stage", FACTORY, None),
    "mains_threshold": (5, "Mains Undervoltage Threshold", "Supply voltage below which outputs switch off",
                        FACTORY, None),
    "max_level": (1, "Maximum Level", "Highest output level", INTERMEDIATE, None),
    "min_level": (1, "Minimum Level", "Lowest dimmed output level", ADVANCED, None),
    "occupancy_timeout": (6, "Occupancy Time-out", "Time after the last occupancy until the output turns off",
                          BASIC, None),
    "fade_time": (6, "Fade Time", "Time to fade between levels", INTERMEDIATE, None),
    "daylight_target": (7, "Daylight Target", "Illuminance the daylight control holds", INTERMEDIATE, None),
    "group_membership": (8, "Group Membership", "Central command groups the output belongs to", ADVANCED, None),
    "occupancy_mode": (3, "Occupancy Mode", "How occupancy switches the output", BASIC,
                       {0: "Auto On / Auto Off", 1: "Manual On / Auto Off", 2: "Manual On / Manual Off"}),
    "dim_curve": (3, "Dimming Curve", "Curve from level to light output", ADVANCED,
                  {0: "Linear", 1: "Logarithmic", 2: "Square Law"}),
    "zone_assignment": (0, "Zone Assignment", "Lighting zone of the channel", INTERMEDIATE, None),
    "frost_setpoint": (4, "Frost Protection Setpoint", "Temperature below which the heating relay closes",
                       ADVANCED, None),
    "sensitivity": (3, "Sensitivity", "Motion detection sensitivity", BASIC, {0: "Low", 1: "Medium", 2: "High"}),
    "time_delay": (6, "Time Delay", "Hold time of the occupied state", INTERMEDIATE, None),
    "heartbeat": (6, "Heartbeat Interval", "Time between status telegrams", ADVANCED, None),
    "report_threshold": (7, "Reporting Threshold", "Change of illuminance that sends a telegram", ADVANCED, None),
    "temperature_offset": (4, "Temperature Offset", "Factory trim of the temperature sensor", FACTORY, None),
}


def setting(defn, size, address, lo, hi, default, eng_lo, eng_hi, decimals=0, enum_map=None, big_endian=True):
    return dict(defn=defn, size=size, address=address, lo=lo, hi=hi, default=default, eng_lo=eng_lo,
                eng_hi=eng_hi, decimals=decimals, enum_map=enum_map, big_endian=big_endian)


def boolean(defn, address, default):
    return setting(defn, 1, address, 0, 1, default, 0, 1)


# ---------------------------------------------------------------------------------------------------------------
# Receiving channels.

TESSARO_RX = (["A5-06-01", "A5-07-01", "A5-30-02", "D2-14-25", "D5-00-01", "F6-02-01", "F6-02-02", "F6-04-01"],
              [2, 3, 4, 5, 8, 9, 10], 0x3)
LEGACY_RX = (["A5-06-01", "A5-07-01", "A5-30-02", "D5-00-01", "F6-02-01", "F6-04-01"], [2, 3, 4, 5, 10], 0)
ZONE_RX = (["A5-07-01", "F6-02-01", "F6-02-02", "F6-04-01"], [2, 3], 0)


def channel(index, name, type_id, rx=None, tx=None, rx_types=None, msc_rx=0, msc_tx=0, radio_id_type=0,
            settings=None):
    return dict(index=index, name=name, type=type_id, rx=rx or [], tx=tx or [], rx_types=rx_types or [],
                msc_rx=msc_rx, msc_tx=msc_tx, radio_id_type=radio_id_type, settings=settings or [])


def output(index, name, rx, settings):
    eeps, types, msc = rx
    return channel(index, name, 1, rx=eeps, rx_types=types, msc_rx=msc, settings=settings)


def tessaro_outputs(count, dimming, with_curve):
    channels = []
    for k in range(1, count + 1):
        base = 0x4410 + (k - 1) * 0x10
        s = [setting("max_level", 1, base, 0, 100, 100, 0, 255)]
        if dimming:
            s.append(setting("min_level", 1, base + 1, 0, 100, 1, 0, 255))
        s.append(setting("occupancy_timeout", 2, base + 2, 30, 7200, 900, 30, 7200))
        if dimming:
            s.append(setting("fade_time", 1, base + 4, 0, 25.5, 2.0, 0, 255, decimals=1))
        s.append(setting("daylight_target", 2, base + 5, 0, 1500, 300, 0, 1500))
        s.append(setting("group_membership", 2, base + 7, 0, 65535, 1 << (k - 1), 0, 65535))
        s.append(setting("occupancy_mode", 1, base + 9, 0, 2, 1, 0, 3, enum_map="0:0;1:1;2:3"))
        if dimming and with_curve:
            s.append(setting("dim_curve", 1, base + 10, 0, 2, 0, 0, 2, enum_map="0:0;1:1;2:2"))
        channels.append(output(k, f"Output {k}", TESSARO_RX, s))
    return channels


def tessaro_device_channel():
    return channel(0, "Device", 0, settings=[
        setting("power_on_state", 1, 0x4400, 0, 2, 0, 0, 2, enum_map="0:0;1:1;2:2"),
        boolean("led_indication", 0x4401, 1),
        boolean("radio_repeater", 0x4402, 0),
        setting("calibration_offset", 1, 0x4403, -10, 10, 0, -100, 100, decimals=1),
        setting("mains_threshold", 2, 0x4404, 100, 277, 180, 100, 277),
    ])


def legacy_channels(count, first_address, dimming):
    device = channel(0, "Device", 0, settings=[
        setting("power_on_state", 1, first_address, 0, 2, 0, 0, 2, enum_map="0:0;1:1;2:2"),
        boolean("led_indication", first_address + 1, 1),
        boolean("radio_repeater", first_address + 2, 0),
    ])
    channels = [device]
    for k in range(1, count + 1):
        base = first_address + 0x08 + (k - 1) * 0x08
        s = [setting("max_level", 1, base, 0, 100, 100, 0, 255),
             setting("occupancy_timeout", 2, base + 1, 60, 3600, 1200, 60, 3600),
             setting("occupancy_mode", 1, base + 3, 0, 2, 0, 0, 2, enum_map="0:0;1:1;2:2"),
             setting("group_membership", 1, base + 4, 0, 255, 1, 0, 255)]
        if dimming:
            s.append(setting("fade_time", 1, base + 5, 0, 12.5, 1.5, 0, 125, decimals=1))
        channels.append(output(k, f"Output {k}", LEGACY_RX, s))
    return channels


def zone_channels(outputs, inputs):
    # Settings below $B2B4 form the operating image; the channel-zone assignments start at $B2B4.
    device = channel(0, "Device", 0, settings=[
        setting("power_on_state", 1, 0x0000, 0, 2, 0, 0, 2, enum_map="0:0;1:1;2:2"),
        boolean("led_indication", 0x0001, 1),
        setting("frost_setpoint", 1, 0x0002, 5.0, 15.0, 7.0, 50, 150, decimals=1),
        setting("calibration_offset", 1, 0x0003, -10, 10, 0, -100, 100, decimals=1),
        setting("mains_threshold", 2, 0x0004, 100, 277, 180, 100, 277),
    ])
    channels = [device]
    for k in range(1, outputs + 1):
        base = 0x0010 + (k - 1) * 0x04
        channels.append(output(k, f"Output {k}", ZONE_RX, [
            setting("max_level", 1, base, 0, 100, 100, 0, 255),
            setting("occupancy_timeout", 2, base + 1, 30, 3600, 600, 30, 3600),
            setting("occupancy_mode", 1, base + 3, 0, 2, 1, 0, 2, enum_map="0:0;1:1;2:2"),
            setting("zone_assignment", 1, 0xB2B4 + k - 1, 0, 15, k, 0, 15),
        ]))
    eeps, types, _ = ZONE_RX
    for k in range(1, inputs + 1):
        index = 4 + k
        channels.append(channel(index, f"Zone Input {k}", 13, rx=eeps, rx_types=types, settings=[
            setting("zone_assignment", 1, 0xB2B4 + index - 1, 0, 15, 0, 0, 15),
        ]))
    return channels


# ---------------------------------------------------------------------------------------------------------------
# Device types. Each: key, name, version, description, product group, link table type, label, firmware,
# block sizes, max link entries, power figures, wheels, image key, part templates [(template, active)], channels.

def device_type(key, name, version, description, group, link_table, label, firmware, channels, image,
                templates, block_tx=128, block_rx=128, max_links=0, power=(0, 0, 0, 0, 0, 0),
                wheels=(False, False, False), precommission_offset=None, factory_offset=None):
    return dict(key=key, name=name, version=version, description=description, group=group, link_table=link_table,
                label=label, firmware=firmware, channels=channels, image=image, templates=templates,
                block_tx=block_tx, block_rx=block_rx, max_links=max_links, power=power, wheels=wheels,
                precommission_offset=precommission_offset, factory_offset=factory_offset)


def tessaro(key, name, version, description, outputs, dimming, templates, firmware, with_curve=True):
    return device_type(key, name, version, description, 2, 1, "RC", firmware,
                       [tessaro_device_channel()] + tessaro_outputs(outputs, dimming, with_curve), "tessaro",
                       templates, block_tx=128, block_rx=128, max_links=20,
                       power=(0, 1, 1800 * outputs if not dimming else 400 * outputs, 0, 0, 0),
                       precommission_offset=0x0200, factory_offset=0x0400)


def sender(key, name, description, group, label, firmware, channels, image, template, device_settings=None):
    device = channel(0, "Device", 0, settings=device_settings or [])
    return device_type(key, name, "1.0.0.0", description, group, 0, label, firmware, [device] + channels, image,
                       [(template, True)], power=(0, 0, 0, 0, 0, 0))


def rocker(index, name, eep):
    return channel(index, name, 3, tx=[eep])


DEVICE_TYPES = [
    # Tessaro controllers (link table type 1).
    tessaro("tr1", "Tessaro TR1 Relay Controller", "2.0.1.0", "One switched output", 1, False,
            [("TR1-120-##", True)], "TSR-TR1"),
    tessaro("td2", "Tessaro TD2 Dimming Controller", "2.1.0.3", "Two 0-10 V dimmed outputs", 2, True,
            [("TD2-277-##", True), ("TD2-120-##", True)], "TSR-TD2"),
    tessaro("tp8_1002", "Tessaro TP8 Panel Controller", "1.0.0.2", "Eight dimmed outputs in a panel enclosure", 8,
            True, [("TP8-A-###", False)], "TSR-TP8", with_curve=False),
    tessaro("tp8_1010", "Tessaro TP8 Panel Controller", "1.0.0.10", "Eight dimmed outputs in a panel enclosure", 8,
            True, [], "TSR-TP8", with_curve=False),
    tessaro("tp8_1100", "Tessaro TP8 Panel Controller", "1.1.0.0", "Eight dimmed outputs in a panel enclosure", 8,
            True, [("TP8-B-###", True)], "TSR-TP8"),
    # Legacy controllers with a subprocessor (link table type 2).
    device_type("lc1s", "Norvale LC-1S Room Controller", "3.2.0.0", "One switched output, subprocessor", 2, 2, "LC",
                "LGS-LC1", legacy_channels(1, 0xB300, False), "legacy", [("LC1S-##", True)], block_tx=48,
                block_rx=32, max_links=20, power=(0, 1, 1800, 0, 0, 0), wheels=(False, False, True)),
    device_type("lc2s", "Norvale LC-2S Room Controller", "3.2.0.0", "Two switched outputs, subprocessor", 2, 2, "LC",
                "LGS-LC2", legacy_channels(2, 0xB300, False), "legacy", [("LC2S-##", True)], block_tx=48,
                block_rx=32, max_links=20, power=(0, 1, 3600, 0, 0, 0), wheels=(False, False, True)),
    device_type("lc4s", "Norvale LC-4S Plug Load Controller", "3.0.2.0", "Four switched receptacles, subprocessor",
                2, 2, "PL", "LGS-LC4", legacy_channels(4, 0xB300, False), "legacy", [("LC4S-##", True)],
                block_tx=48, block_rx=32, max_links=20, power=(0, 1, 7200, 0, 0, 0), wheels=(False, False, True)),
    # Legacy controllers without a subprocessor (link table type 3).
    device_type("lc1n", "Norvale LC-1N Room Controller", "1.4.0.0", "One switched output", 2, 3, "LC", "LGN-LC1",
                legacy_channels(1, 0x7F00, False), "legacy", [("LC1N-##", True)], block_tx=32, block_rx=32,
                max_links=20, power=(0, 1, 1800, 0, 0, 0)),
    device_type("lc2n", "Norvale LC-2N Room Controller", "1.4.0.0", "Two switched outputs", 2, 3, "LC", "LGN-LC2",
                legacy_channels(2, 0x7F00, False), "legacy", [("LC2N-##", True)], block_tx=32, block_rx=32,
                max_links=20, power=(0, 1, 3600, 0, 0, 0)),
    device_type("lf1n", "Norvale LF-1N Fixture Controller", "1.5.1.0", "One dimmed output inside a luminaire", 2, 3,
                "FC", "LGN-LF1", legacy_channels(1, 0x7F00, True), "legacy", [("LF1N-##", True)], block_tx=32,
                block_rx=32, max_links=20, power=(0, 1, 400, 0, 0, 0)),
    # Channel and zone assignment controllers (link table type 4).
    device_type("vza2", "Norvale VZA-2 Zone Controller", "4.0.0.0", "Two outputs with zone assignment", 2, 4, "ZC",
                "VZA-2", zone_channels(2, 0), "zone", [("VZA2-###", True)], block_tx=64, block_rx=64, max_links=32,
                power=(24, 2, 2000, 0, 0, 0), wheels=(True, True, False)),
    device_type("vza4", "Norvale VZA-4 Zone Controller", "4.0.0.0", "Four outputs with zone assignment", 2, 4, "ZC",
                "VZA-4", zone_channels(4, 0), "zone", [("VZA4-###", True)], block_tx=64, block_rx=64, max_links=32,
                power=(24, 2, 4000, 0, 0, 0), wheels=(True, True, False)),
    device_type("vza8", "Norvale VZA-8 Zone Controller", "4.1.0.0", "Four outputs and four zone inputs", 2, 4, "ZC",
                "VZA-8", zone_channels(4, 4), "zone", [("VZA8-###", True)], block_tx=64, block_rx=64, max_links=32,
                power=(24, 3, 4000, 0, 12, 0), wheels=(True, True, False)),
    # Senders (no link table).
    sender("ws1", "Norvale WS-1 Wall Station", "One rocker acting on both paddles", 3, "WS", "WST-WS1",
           [rocker(5, "Rocker", "F6-02-01")], "wallstation", "WS1-##"),
    sender("ws2", "Norvale WS-2 Wall Station", "Two rockers", 3, "WS", "WST-WS2",
           [rocker(1, "Left Rocker", "F6-02-01"), rocker(2, "Right Rocker", "F6-02-01")], "wallstation", "WS2-##"),
    sender("ws2v", "Norvale WS-2V Wall Station", "Two rockers, paddle pairs reported separately", 3, "WS", "WST-WS2V",
           [rocker(1, "Left Rocker", "F6-02-02"), rocker(2, "Right Rocker", "F6-02-02")], "wallstation", "WS2V-##"),
    sender("kc1", "Norvale KC-1 Keycard Switch", "Hotel keycard holder", 3, "KC", "WST-KC1",
           [channel(1, "Keycard", 3, tx=["F6-04-01"])], "keycard", "KC1-##"),
    sender("os1", "Norvale OS-1 Occupancy Sensor", "Ceiling passive infrared occupancy sensor", 4, "OS", "SNS-OS1",
           [channel(1, "Occupancy", 2, tx=["A5-07-01"])], "ceiling", "OS1-###",
           device_settings=[
               setting("sensitivity", 1, 0x0020, 0, 2, 1, 16, 48, enum_map="0:16;1:32;2:48"),
               setting("time_delay", 2, 0x0021, 10, 1800, 300, 10, 1800),
               setting("heartbeat", 2, 0x0023, 60, 3600, 900, 60, 3600),
           ]),
    sender("ps1", "Norvale PS-1 Photosensor", "Ceiling daylight sensor", 4, "PS", "SNS-PS1",
           [channel(1, "Light Level", 4, tx=["A5-06-01"])], "ceiling", "PS1-###",
           device_settings=[
               setting("report_threshold", 1, 0x0020, 0, 100, 20, 0, 100),
               setting("heartbeat", 2, 0x0021, 60, 3600, 900, 60, 3600),
           ]),
    sender("ms3", "Norvale MS-3 Multisensor", "Occupancy, motion and daylight in one ceiling sensor", 4, "MS",
           "SNS-MS3",
           [channel(1, "Light Level", 4, tx=["D2-14-25"]), channel(2, "Occupancy", 8, tx=["D2-14-25"]),
            channel(3, "Motion", 8, tx=["D2-14-25"])], "ceiling", "MS3-###",
           device_settings=[
               setting("sensitivity", 1, 0x0030, 0, 2, 2, 0, 2, enum_map="0:0;1:1;2:2"),
               setting("temperature_offset", 1, 0x0031, -5.0, 5.0, 0.0, -50, 50, decimals=1),
               setting("heartbeat", 2, 0x0032, 60, 3600, 600, 60, 3600),
           ]),
    sender("ct1", "Norvale CT-1 Door Contact", "Magnetic door and window contact", 4, "CT", "SNS-CT1",
           [channel(1, "Contact", 5, tx=["D5-00-01"])], "contact", "CT1-##"),
    sender("di2", "Norvale DI-2 Input Module", "Two dry-contact inputs", 5, "DI", "IFC-DI2",
           [channel(1, "Input 1", 9, tx=["A5-30-02"]), channel(2, "Input 2 (Legacy Receivers)", 10, tx=["A5-30-02"])],
           "interface", "DI2-##"),
    sender("sc1", "Norvale SC-1 Schedule Transmitter", "Time schedules and overrides for networked controls", 1,
           "SC", "NET-SC1",
           [channel(1, "Schedule", 12, msc_tx=0x2, radio_id_type=1),
            channel(2, "Override", 11, msc_tx=0x1, radio_id_type=2)], None, "SC1-##"),
]


# ---------------------------------------------------------------------------------------------------------------
# The document.

def column(name, data_type, allow_null=False, size=None):
    c = {"Name": name, "SourceName": name, "DataType": data_type, "AllowNull": allow_null}
    if size is not None:
        c["Size"] = size
    return c


GUID = ("WideString", 36)


def guid_column(name, allow_null=False):
    return column(name, GUID[0], allow_null, GUID[1])


def text(name, allow_null=True, size=100):
    return column(name, "WideString", allow_null, size)


def table(name, columns, rows):
    return {
        "Name": name,
        "SourceName": "dbo." + name,
        "ColumnList": columns,
        "RowList": [{"RowID": i, "Original": row} for i, row in enumerate(rows)],
    }


def build():
    image_ids = {key: guid("image", key) for key, *_ in IMAGES}
    image_rows = [{"DeviceImageId": image_ids[key], "DeviceImageName": name, "Description": description,
                   "DeviceImage": base64.b64encode(icon(colour, GLYPHS[glyph])).decode("ascii")}
                  for key, name, description, colour, glyph in IMAGES]

    defn_ids = {key: guid("defn", key) for key in PARAM_DEFNS}
    defn_rows = []
    enum_rows = []
    for key, (type_id, name, description, level, texts) in PARAM_DEFNS.items():
        defn_rows.append({"ParamDefnId": defn_ids[key], "ParamTypeId": type_id, "ParamName": name,
                          "ParamDescr": description, "UserLevel": level})
        for option, option_text in (texts or {}).items():
            enum_rows.append({"ParamDefnId": defn_ids[key], "EnumerationName": option_text,
                              "EnumerationValue": option})

    type_rows, template_rows, channel_rows, func_rows, rx_rows, tx_rows, instance_rows = [], [], [], [], [], [], []
    for type_number, dt in enumerate(DEVICE_TYPES, start=1):
        type_id = guid("type", dt["key"])
        power = dt["power"]
        type_rows.append({
            "DeviceTypeId": type_id, "TypeName": dt["name"], "ProductGroupId": dt["group"], "Version": dt["version"],
            "Description": dt["description"], "BlockSizeTx": dt["block_tx"], "BlockSizeRx": dt["block_rx"],
            "LabelAbbr": dt["label"], "ControlPowerSupplied": power[0], "ControlPowerConsumed": power[1],
            "OutputPowerSupplied": power[2], "OutputPowerConsumed": power[3], "AuxPowerSupplied": power[4],
            "AuxPowerConsumed": power[5], "LinkTableType": dt["link_table"], "AddressWheel": dt["wheels"][0],
            "SpaceWheel": dt["wheels"][1], "ZoneWheel": dt["wheels"][2],
            "DeviceImageId": image_ids[dt["image"]] if dt["image"] else None, "FirmwareName": dt["firmware"],
            "MaxLinkEntries": dt["max_links"],
        })
        for template, active in dt["templates"]:
            template_rows.append({"PartTemplate": template, "DeviceTypeId": type_id, "IsActive": 1 if active else 0})
        ordinal = 0
        for ch in dt["channels"]:
            channel_id = guid("channel", dt["key"], ch["index"])
            channel_rows.append({
                "DeviceChannelId": channel_id, "DeviceTypeId": type_id, "DeviceChannelName": ch["name"],
                "DeviceChannelIdx": ch["index"], "DeviceChannelTypeId": ch["type"], "RadioIdType": ch["radio_id_type"],
                "MscFuncRxMask": ch["msc_rx"], "MscFuncTxMask": ch["msc_tx"],
            })
            for rx_type in ch["rx_types"]:
                func_rows.append({"DeviceChannelId": channel_id, "DeviceChannelTypeId": rx_type})
            for eep in ch["rx"]:
                rx_rows.append({"DeviceChannelId": channel_id, "EEP": eep})
            for eep in ch["tx"]:
                tx_rows.append({"DeviceChannelId": channel_id, "EEP": eep})
            for s in ch["settings"]:
                ordinal += 1
                address = s["address"]
                pre = dt["precommission_offset"]
                factory = dt["factory_offset"]
                instance_rows.append({
                    "ParamInstanceId": ordered_guid(type_number, ordinal, "instance", dt["key"], ch["index"], s["defn"]),
                    "ParamDefnId": defn_ids[s["defn"]], "DeviceChannelId": channel_id,
                    "StorageByteCount": s["size"], "BigEndian": s["big_endian"],
                    "StartAddrOperating": f"{address:04X}",
                    "StartAddrFactoryDefault": f"{address + factory:04X}" if factory is not None else "",
                    "StartAddrPreComm": f"{address + pre:04X}" if pre is not None else "",
                    "ParamMin": float(s["lo"]), "ParamMax": float(s["hi"]), "ParamDefault": float(s["default"]),
                    "ParamDecimalPlaces": s["decimals"], "EngMin": float(s["eng_lo"]), "EngMax": float(s["eng_hi"]),
                    "EngMapFunction": "Linear", "EnumMap": s["enum_map"] or "",
                })

    tables = [
        table("ProductGroup", [column("ProductGroupId", "Int32"), text("ProductGroupName", False)],
              [{"ProductGroupId": i, "ProductGroupName": n} for i, n in PRODUCT_GROUPS]),
        table("DeviceChannelType", [column("DeviceChannelTypeId", "Int32"), text("DeviceChannelTypeName", False),
                                    column("IsMsc", "Boolean")],
              [{"DeviceChannelTypeId": i, "DeviceChannelTypeName": n, "IsMsc": m} for i, n, m in CHANNEL_TYPES]),
        table("ParamType", [column("ParamTypeId", "Int32"), text("ParamTypeName", False), column("DisplayOrder", "Int32"),
                            text("Units"), text("UnitsAbbr", size=10)],
              [{"ParamTypeId": i, "ParamTypeName": n, "DisplayOrder": o, "Units": u, "UnitsAbbr": a}
               for i, n, o, u, a in PARAM_TYPES]),
        table("ParamDefn", [guid_column("ParamDefnId"), column("ParamTypeId", "Int32"), text("ParamName", False),
                            column("ParamDescr", "WideMemo", True), column("UserLevel", "Int16")], defn_rows),
        table("Enumeration", [guid_column("ParamDefnId"), text("EnumerationName", False),
                              column("EnumerationValue", "Int32")], enum_rows),
        table("DeviceImage", [guid_column("DeviceImageId"), text("DeviceImageName", False),
                              column("Description", "WideMemo", True), column("DeviceImage", "ByteString", True)],
              image_rows),
        table("DeviceType", [
            guid_column("DeviceTypeId"), text("TypeName", False), column("ProductGroupId", "Int32"),
            text("Version", False, 20), column("Description", "WideMemo", True), column("BlockSizeTx", "Int32"),
            column("BlockSizeRx", "Int32"), text("LabelAbbr", size=10), column("ControlPowerSupplied", "Int32"),
            column("ControlPowerConsumed", "Int32"), column("OutputPowerSupplied", "Int32"),
            column("OutputPowerConsumed", "Int32"), column("AuxPowerSupplied", "Int32"),
            column("AuxPowerConsumed", "Int32"), column("LinkTableType", "Int16"), column("AddressWheel", "Boolean"),
            column("SpaceWheel", "Boolean"), column("ZoneWheel", "Boolean"), guid_column("DeviceImageId", True),
            text("FirmwareName", size=40), column("MaxLinkEntries", "Int32"),
        ], type_rows),
        table("DeviceTypePartTemplate", [text("PartTemplate", False, 40), guid_column("DeviceTypeId"),
                                         column("IsActive", "Int16")], template_rows),
        table("DeviceChannel", [
            guid_column("DeviceChannelId"), guid_column("DeviceTypeId"), text("DeviceChannelName", False),
            column("DeviceChannelIdx", "Int32"), column("DeviceChannelTypeId", "Int32"), column("RadioIdType", "Int16"),
            column("MscFuncRxMask", "Int32", True), column("MscFuncTxMask", "Int32", True),
        ], channel_rows),
        table("NvxChannelFuncRx", [guid_column("DeviceChannelId"), column("DeviceChannelTypeId", "Int32")], func_rows),
        table("NvxChannelEepRx", [guid_column("DeviceChannelId"), text("EEP", False, 8)], rx_rows),
        table("NvxChannelEepTx", [guid_column("DeviceChannelId"), text("EEP", False, 8)], tx_rows),
        table("ParamInstance", [
            guid_column("ParamInstanceId"), guid_column("ParamDefnId"), guid_column("DeviceChannelId"),
            column("StorageByteCount", "Int16"), column("BigEndian", "Boolean"), text("StartAddrOperating", size=8),
            text("StartAddrFactoryDefault", size=8), text("StartAddrPreComm", size=8), column("ParamMin", "Double"),
            column("ParamMax", "Double"), column("ParamDefault", "Double"), column("ParamDecimalPlaces", "Int16"),
            column("EngMin", "Double"), column("EngMax", "Double"), text("EngMapFunction", size=40),
            text("EnumMap", size=200),
        ], instance_rows),
        # Tables of the service that the program does not read.
        table("PhysicalSetting", [guid_column("PhysicalSettingId"), guid_column("DeviceTypeId"),
                                  guid_column("ParamInstanceId"), column("PhysicalControlType", "Int16"),
                                  column("SwitchBankNumber", "Int16"), column("DIPSwitchesUsedMask", "Int16"),
                                  text("DIPSwitchEnumMap", size=200)], []),
        table("UserLevel", [column("UserLevelId", "Int16"), text("UserLevelName", False)],
              [{"UserLevelId": 0, "UserLevelName": "Basic"}, {"UserLevelId": 3, "UserLevelName": "Intermediate"},
               {"UserLevelId": 6, "UserLevelName": "Advanced"}, {"UserLevelId": 10, "UserLevelName": "Factory"}]),
        table("LinkTableType", [column("LinkTableTypeId", "Int16"), text("LinkTableTypeName", False)],
              [{"LinkTableTypeId": i, "LinkTableTypeName": n} for i, n in
               enumerate(["None", "Tessaro", "Legacy with subprocessor", "Legacy without subprocessor",
                          "Channel and zone assignment"])]),
    ]
    return {"FDBS": {"Version": 15, "Manager": {"TableList": tables}}}


def dumps(document):
    # One column or row per line: readable, and small enough to embed.
    def compact(value):
        return json.dumps(value, ensure_ascii=False, separators=(",", ":"))

    tables = []
    for t in document["FDBS"]["Manager"]["TableList"]:
        head = ",".join(f"{compact(k)}:{compact(v)}" for k, v in t.items() if k not in ("ColumnList", "RowList"))
        columns = ",\n".join("  " + compact(c) for c in t["ColumnList"])
        rows = ",\n".join("  " + compact(r) for r in t["RowList"])
        tables.append("{" + head + ',\n "ColumnList":[\n' + columns + '],\n "RowList":[\n' + rows + "]}")
    version = document["FDBS"]["Version"]
    return ('{"FDBS":{"Version":' + str(version) + ',"Manager":{"TableList":[\n' + ",\n".join(tables) +
            "]}}}\n")


def main():
    out = Path(__file__).with_name("sample_library.json")
    document = build()
    text_out = dumps(document)
    assert json.loads(text_out) == document
    out.write_text(text_out, encoding="utf-8")
    print(f"wrote {out} ({len(text_out)} bytes)")


if __name__ == "__main__":
    main()
