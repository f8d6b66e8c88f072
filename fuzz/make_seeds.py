#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/: well-formed
examples laid out as the tests' byte tables lay them out, and the edge cases around them.
Run it again after changing a seed; the files it writes are what the repository keeps."""

import os
import shutil
import struct

ROOT = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(ROOT, "corpus")
LANG = os.path.join(os.path.dirname(ROOT), "lang")


def header(opcode, protver=14):
    return b"Art-Net\0" + struct.pack("<H", opcode) + struct.pack(">H", protver)


def poll_reply(name=b"Stage left", length=239, mac=bytes([0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E])):
    r = bytearray(239)
    r[0:8] = b"Art-Net\0"
    r[8:10] = b"\x00\x21"
    r[10:14] = bytes([10, 1, 2, 3])
    r[18], r[19] = 1, 2
    r[44:44 + len(name)] = name[:64]
    r[190:194] = bytes([0x05, 0x16, 0x07, 0x08])
    r[201:207] = mac
    r[211] = 3
    return bytes(r[:length])


def ip_prog_reply(protver=14, status=0x40, length=34):
    r = bytearray(header(0xF900, protver) + bytes(22))
    r[16:20] = bytes([192, 168, 1, 20])
    r[20:24] = bytes([255, 255, 255, 0])
    r[26] = status
    r[28:32] = bytes([192, 168, 1, 1])
    return bytes(r[:length])


def uid(u):
    return u.to_bytes(6, "big")


def tod_data(uids, count=None, port=1, net=0, address=1, protver=14, command=0):
    count = len(uids) if count is None else count
    r = bytearray(header(0x8100, protver))
    r += bytes([1, port]) + bytes(6) + bytes([1, net, command, address])
    r += struct.pack(">H", count) + bytes([0, count & 0xFF])
    for u in uids:
        r += uid(u)
    return bytes(r)


def rdm_response(pid, data, cc=0x21, response_type=0, source=0x12AB000000C5, sub_start=1,
                 message_length=None, pdl=None, checksum=True):
    pdl = len(data) if pdl is None else pdl
    message_length = 24 + pdl if message_length is None else message_length
    r = bytearray(header(0x8300)) + bytes([1]) + bytes(8) + bytes([0, 0, 1])
    message = bytearray([sub_start, message_length]) + uid(0x888800000001) + uid(source)
    message += bytes([0, response_type, 0, 0, 0, cc]) + struct.pack(">H", pid) + bytes([pdl])
    message += data
    if checksum:
        message += struct.pack(">H", (0xCC + sum(message)) & 0xFFFF)
    return bytes(r + message)


def art_dmx(levels, length=None, protver=14, opcode=0x5000, sub_uni=0, net=0):
    length = len(levels) if length is None else length
    return header(opcode, protver) + bytes([7, 0, sub_uni, net]) + struct.pack(">H", length) + levels


def icmp_checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(">%dH" % (len(data) // 2), data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def echo_reply(identifier, sequence, payload):
    m = bytearray(struct.pack(">BBHHH", 0, 0, 0, identifier, sequence) + payload)
    m[2:4] = struct.pack(">H", icmp_checksum(bytes(m)))
    return bytes(m)


def ipv4_header(total, ihl=5):
    h = bytearray(ihl * 4)
    h[0] = 0x40 | ihl
    h[2:4] = struct.pack(">H", total)
    h[8], h[9] = 64, 1
    h[12:16] = bytes([127, 0, 0, 1])
    h[16:20] = bytes([127, 0, 0, 1])
    return bytes(h)


def show_record(index, fade, hold, level):
    return bytes([(index + 1) % 256, 0x1E]) + struct.pack(">HH", fade, hold) + bytes([level]) * 512


def patch_list(rows, count=None):
    count = len(rows) if count is None else count
    out = struct.pack("<I", count)
    for u, start, footprint, port in rows:
        out += struct.pack("<QHHH", u, start, footprint, port)
    return out


def hex_record(address, rtype, data):
    body = bytes([len(data)]) + struct.pack(">H", address) + bytes([rtype]) + data
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper() + "\n"


def hex_file(records, end=True):
    text = "".join(hex_record(*r) for r in records)
    if end:
        text += ":00000001FF\n"
    return text.encode()


def serial_answer(cc=0x21, data=None, length=None):
    data = bytes([192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 0, 5, 0, 0, 1, 2, 3, 4]) \
        if data is None else data
    f = bytearray([0xCC, 0x01, 44]) + uid(0x888800000001) + uid(0x666600000001)
    f += bytes([0, 0, 0, 0, 0, cc]) + struct.pack(">H", 0x8685) + bytes([len(data)]) + data
    f += struct.pack(">H", sum(f) & 0xFFFF)
    answer = bytes([0x00]) + bytes(f)
    return answer if length is None else answer[:length]


def provider_strings(*parts):
    """Strings as FuzzedDataProvider.ConsumeRandomLengthString reads them, then the rest."""
    out = b""
    for p in parts[:-1]:
        out += p.replace(b"\\", b"\\\\") + b"\\\n"
    return out + parts[-1]


def seeds():
    ten = b"0123456789"
    dev_info = bytes([0x01, 0x00, 0x12, 0x34, 0x01, 0x02, 0, 0, 0, 1,
                      0x00, 0x10, 0x02, 0x03, 0x01, 0x2C, 0, 0, 0])
    levels = bytes(range(256)) * 2
    yield "art_poll_reply", {
        "reply": poll_reply(),
        "without_mac": poll_reply(length=206),
        "just_the_mac": poll_reply(length=207),
        "name_control": poll_reply(name=b"St\x01ge\x7F\x85 left"),
        "name_line_separator": poll_reply(name="A\u2028B\u202eC\u2066D".encode()),
        "name_full_no_zero": poll_reply(name=b"N" * 64),
        "header_only": header(0x2100)[:10],
        "other_opcode": header(0x2000) + bytes(6),
    }
    yield "art_ip_prog_reply", {
        "reply_dhcp": ip_prog_reply(),
        "reply_static": ip_prog_reply(status=0),
        "cut_in_gateway": ip_prog_reply(length=31),
        "protver_0": ip_prog_reply(protver=0),
        "protver_13": ip_prog_reply(protver=13),
    }
    two = [0x12AB000000C5, 0x00FF00000007]
    yield "art_tod_data", {
        "two_uids": tod_data(two),
        "count_200_two_uids": tod_data(two, count=200),
        "count_3_two_uids": tod_data(two, count=3),
        "cut_mid_uid": tod_data(two)[:-3],
        "count_255_full": tod_data([0x4E4700000000 + i for i in range(255)]),
        "broadcast_and_zero": tod_data([0xFFFFFFFFFFFF, 0, 0x12ABFFFFFFFF, 0x12AB000000C5]),
        "protver_13": tod_data(two, protver=13),
        "port_4_net_7f": tod_data(two, port=4, net=0x7F, address=0xFF),
        "partial_reply": tod_data(two, command=1),
    }
    yield "art_rdm_response", {
        "device_info": rdm_response(0x0060, dev_info),
        "device_info_cut": rdm_response(0x0060, dev_info[:11]),
        "device_label": rdm_response(0x0082, b"Lamp"),
        "label_40_bytes": rdm_response(0x0082, b"L" * 40),
        "manufacturer_32": rdm_response(0x0081, "灯具制造商ABCDEFGHIJKLMNOPQ".encode()[:32]),
        "personality_description": rdm_response(0x00E1, bytes([2, 0, 16]) + b"16 channel"),
        "start_address_set": rdm_response(0x00F0, b"", cc=0x31),
        "nack": rdm_response(0x0060, bytes([0, 5]), response_type=2),
        "message_length_5": rdm_response(0x0060, dev_info, message_length=5),
        "message_length_255": rdm_response(0x0060, dev_info, message_length=255),
        "sub_start_0": rdm_response(0x0082, b"Lamp", sub_start=0),
        "sub_start_cc": rdm_response(0x0082, b"Lamp", sub_start=0xCC),
        "pdl_past_datagram": rdm_response(0x0082, b"Lamp", pdl=200, checksum=False),
        "cut_in_pid": rdm_response(0x0082, b"Lamp")[:45],
    }
    yield "art_dmx", {
        "full": art_dmx(levels),
        "length_512_one_byte": art_dmx(b"\x80", length=512),
        "header_only": header(0x5000)[:10],
        "length_600": art_dmx(levels, length=600),
        "length_0": art_dmx(levels, length=0),
        "length_2": art_dmx(b"\x11\x22", length=2),
        "length_odd": art_dmx(levels[:7]),
        "protver_0": art_dmx(levels, protver=0),
        "universe_7fff": art_dmx(levels[:24], net=0xFF, sub_uni=0xFF),
        "nzs": art_dmx(levels[:24], opcode=0x5100),
    }
    yield "recording_file", {
        "full": art_dmx(levels),
        "short": art_dmx(levels[:24]),
        "header_only": header(0x5000)[:10],
    }
    yield "icmp_echo_reply", {
        "reply": echo_reply(0x1234, 1, b"abcdefgh"),
        "reply_odd_payload": echo_reply(0x1234, 2, b"abc"),
        "raw_reply": ipv4_header(20 + 16) + echo_reply(0x1234, 3, b"abcdefgh"),
        "raw_reply_options": ipv4_header(24 + 8, ihl=6) + echo_reply(7, 4, b""),
        "raw_header_too_long": ipv4_header(20, ihl=15)[:20] + echo_reply(7, 5, b""),
        "bad_checksum": echo_reply(0x1234, 1, b"abcdefgh")[:-1] + b"x",
    }
    yield "show_file", {
        "two_scenes": show_record(0, 1000, 2000, 0x40) + show_record(1, 0, 65535, 0xFF),
        "one_and_a_partial": show_record(0, 500, 500, 0x10) + show_record(1, 1, 1, 1)[:300],
        "eight_scenes": b"".join(show_record(i, i * 100, i * 50, i) for i in range(8)),
        "empty": b"",
    }
    rows = [(0x12AB000000C5, 0, 16, 1), (0x00FF00000007, 16, 8, 1), (0x4E4700000001, 511, 1, 0x7FFF)]
    yield "patch_list", {
        "three_rows": patch_list(rows),
        "no_rows": patch_list([]),
        "count_513": patch_list(rows, count=513),
        "count_beyond_rows": patch_list(rows[:1], count=2),
        "uid_wider_than_48_bits": patch_list([(0x0001000000000001, 0, 1, 1)]),
        "trailing_bytes": patch_list(rows) + b"\x00\x01",
        "count_high_byte": patch_list(rows)[:3] + b"\x01" + patch_list(rows)[4:],
        "too_short": b"\x01\x00",
    }
    block = bytes(range(16))
    yield "intel_hex", {
        "two_records": hex_file([(0x0000, 0, block), (0x0010, 0, block)]),
        "extended_linear": hex_file([(0, 4, b"\x08\x00"), (0x0000, 0, block), (0x0010, 0, block[:5])]),
        "extended_segment": hex_file([(0, 2, b"\x10\x00"), (0x0000, 0, block)]),
        "start_address": hex_file([(0x0000, 0, block), (0, 5, b"\x08\x00\x01\x00")]),
        "any_order": hex_file([(0x0010, 0, block), (0x0000, 0, block)]),
        "overlap": hex_file([(0x0000, 0, block), (0x0008, 0, block)]),
        "gap": hex_file([(0x0000, 0, block), (0x0100, 0, block)]),
        "bad_checksum": hex_file([(0, 0, block)]).replace(b"\n", b"00\n", 1),
        "no_end": hex_file([(0, 0, block)], end=False),
        "larger_than_slot": hex_file([(0x0000, 0, block), (0x0FF8, 0, block)]),
        "type_6": hex_file([(0, 6, b"")]),
        "lower_case_crlf": hex_file([(0, 0, block)]).lower().replace(b"\n", b"\r\n"),
        "stray_words": b"header text\n" + hex_file([(0, 0, block)]),
    }
    image = bytes((i * 7 + 3) & 0xFF for i in range(1001))
    yield "firmware_image", {
        "wd_11_bytes": b"\x00" + image[:11],
        "WD_plain": b"\x01" + image[:16],
        "bin_serial_1001": b"\x02" + image,
        "bin_network": b"\x03" + image[:64],
        "iap_7_bytes": b"\x04" + image[:7],
        "hex_network": b"\x05" + hex_file([(0x0000, 0, block), (0x0010, 0, block[:3])]),
        "hex_refused": b"\x05" + hex_file([(0, 0, block)], end=False),
        "empty_wd": b"\x00",
    }
    config = b"[General]\r\nIP=2\r\n[Form1]\r\nLanguage=ENG\r\n"
    yield "profile_file", {
        "config_language": provider_strings(b"Form1", b"Language", b"CHS", b"General", b"IP", config),
        "config_new_key": provider_strings(b"General", b"Speed", b"0x10", b"Form1", b"Language",
                                           config),
        "new_section_no_line_end": provider_strings(b"IAP", b"Last", b"a.bin", b"General", b"IP",
                                                    b"[General]\nIP=1"),
        "quoted_bom": provider_strings(b"general", b"caption", b"'x'", b"General", b"Caption",
                                       b"\xEF\xBB\xBF[General]\nCaption=\"old\"\n"),
        "lang_en": provider_strings(b"Form1", b"SpeedButton1", b"Find", b"General", b"FontSize",
                                    open(os.path.join(LANG, "lang_en.ini"), "rb").read()),
    }
    gbk_text = "[General]\r\nCaption=节点配置\r\nBackgroundColor=$00FF00\r\n[Form1]\r\nLabel1=连接IP:\r\n"
    yield "language_file", dict(
        {os.path.splitext(f)[0]: open(os.path.join(LANG, f), "rb").read()
         for f in sorted(os.listdir(LANG)) if f.endswith(".ini")},
        gbk=gbk_text.encode("gbk"),
        gbk_lead_byte_before_line_end=b"[General]\nCaption=\xC4\nFontSize=300\n",
        colour_names=b"[General]\nBackgroundColor=darkslategray\nFontColor=#12345678\n",
        bom=b"\xEF\xBB\xBF[General]\nFontColor=0xFFFFFFFF\n",
    )
    yield "serial_answer", {
        "get_response": serial_answer(),
        "set_response": serial_answer(cc=0x31),
        "echo_of_request": serial_answer(cc=0x20),
        "short": serial_answer(length=30),
        "one_byte_short": serial_answer(length=44),
        "long_noise": serial_answer() + bytes(range(256)) * 2,
    }


def main():
    for target, files in seeds():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
