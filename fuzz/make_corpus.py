#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

fuzz_reader gets small WAVE files, valid and broken in the ways the reader
knows about. fuzz_run gets some of the same files behind the five bytes that
choose its command line (see fuzz_run.cpp); the tables are read from that
file, so the seeds name their arguments as text.

Run it from anywhere: python3 fuzz/make_corpus.py
"""
import os
import re
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(cid, body, declared=None):
    size = len(body) if declared is None else declared
    return cid + struct.pack('<I', size) + body


def riff(*chunks, riff_id=b'RIFF', wave_id=b'WAVE'):
    rest = wave_id + b''.join(chunks)
    return riff_id + struct.pack('<I', len(rest)) + rest


def fmt(channels, rate, bits, tag=1, byte_rate=None, align=None):
    align = channels * bits // 8 if align is None else align
    byte_rate = rate * align if byte_rate is None else byte_rate
    return struct.pack('<HHIIHH', tag, channels, rate, byte_rate, align, bits)


def ramp16(frames, channels):
    return b''.join(struct.pack('<h', (i * 2731 + c * 9000) % 65536 - 32768)
                    for i in range(frames) for c in range(channels))


MONO8 = riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', bytes(range(0, 256, 8))))
STEREO16 = riff(chunk(b'fmt ', fmt(2, 11025, 16)), chunk(b'data', ramp16(16, 2)))

READER = {
    'mono8.wav': MONO8,
    'stereo16.wav': STEREO16,
    'three16.wav': riff(chunk(b'fmt ', fmt(3, 8000, 16)), chunk(b'data', ramp16(8, 3))),
    'list.wav': riff(chunk(b'LIST', b'INFOISFT\x05\x00\x00\x00abcd\x00'), chunk(b'fmt ', fmt(1, 8000, 8)),
                     chunk(b'data', b'\x10\x80\xf0'), chunk(b'LIST', b'xyz')),
    'data_first.wav': riff(chunk(b'data', b'\x01\x02\x03\x04'), chunk(b'fmt ', fmt(1, 4, 8))),
    'two_data.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', b'\x00\xff'), chunk(b'data', b'\x80')),
    'fmt18.wav': riff(chunk(b'fmt ', fmt(2, 8000, 8) + b'\x00\x00'), chunk(b'data', bytes(12))),
    'fmt14.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)[:14]), chunk(b'data', b'\x01\x02')),
    'huge_data.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', bytes(8), 0xFFFFFFFF)),
    'data_2gib.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', bytes(8), 0x80000000)),
    'data_past_end.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', bytes(50), 100)),
    'big_chunk.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', b'\x01'),
                          chunk(b'junk', b'', 0x7FFFFFF0), chunk(b'data', b'\x01\x02')),
    'empty_data.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', b'')),
    'float.wav': riff(chunk(b'fmt ', fmt(1, 8000, 32, tag=3)), chunk(b'data', bytes(8))),
    'bits24.wav': riff(chunk(b'fmt ', fmt(2, 8000, 24)), chunk(b'data', bytes(12))),
    'no_channels.wav': riff(chunk(b'fmt ', fmt(0, 8000, 8, align=1, byte_rate=8000)), chunk(b'data', bytes(4))),
    'no_byte_rate.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8, byte_rate=0)), chunk(b'data', bytes(4))),
    'no_fmt.wav': riff(chunk(b'data', b'\x01\x02')),
    'no_data.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8))),
    'short.wav': b'RIFF\x04\x00\x00\x00WAV',
    'rifx.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', b'\x01'), riff_id=b'RIFX'),
    'not_wave.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)), chunk(b'data', b'\x01'), wave_id=b'AVI '),
    'trailing_partial.wav': MONO8 + b'LIST\x09\x00\x00',
    'tiny_chunks.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)),
                            *[chunk(b'pad ', b'\x00' * (i % 2)) for i in range(40)],
                            chunk(b'data', b'\x40\xc0')),
    'fmt_cut.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8)[:6], 16)),
    'pad_bytes.wav': riff(chunk(b'LIST', b'abc') + b'\x00', chunk(b'fmt ', fmt(1, 8000, 8) + b'\xee') + b'\x00',
                          chunk(b'data', b'\x01\x02\x03') + b'\x00', chunk(b'junk', b'\x07') + b'\x00'),
    'fmt15_pad.wav': riff(chunk(b'fmt ', fmt(1, 8000, 8), 15), chunk(b'data', b'\x01\x02')),
    'empty.wav': b'',
}


def tables():
    source = open(os.path.join(HERE, 'fuzz_run.cpp'), encoding='utf-8').read()

    def table(name):
        kind, body = re.search(r'const (\w+)[^=]*\b' + name + r'\[\] = \{(.*?)\};', source, re.S).groups()
        if kind == 'int':
            return [int(v) for v in re.findall(r'-?\d+', body)]
        return re.findall(r'"([^"]*)"', body)

    return (table('kArgumentCounts'), table('kInputNames'), table('kSeconds'), table('kSizes'))


def run_seed(arguments, start, length, width='100', height='16', name='in.wav', reference=False):
    counts, names, seconds, sizes = tables()
    shape = counts.index(arguments) | names.index(name) << 3 | (0x20 if reference else 0)
    return bytes([shape, seconds.index(start), seconds.index(length), sizes.index(width), sizes.index(height)])


RUN = {
    'mono8_whole': run_seed(5, '0', '1') + MONO8,
    'mono8_reference': run_seed(5, '0', '1', reference=True) + MONO8,
    'mono8_defaults': run_seed(3, '0', '0.001') + MONO8,
    'stereo16_clamped': run_seed(5, '0.001', '1', '64', '33') + STEREO16,
    'stereo16_reference': run_seed(5, '0', '0.001', '7', '5', reference=True) + STEREO16,
    'three16': run_seed(5, '0', '1', '3', '2') + READER['three16.wav'],
    'list': run_seed(5, '0', '2', '16', '8') + READER['list.wav'],
    'data_first': run_seed(5, '0.5', '0.25', '4', '4') + READER['data_first.wav'],
    'start_beyond': run_seed(5, '10', '1') + MONO8,
    'negative_start': run_seed(5, '-1', '1') + MONO8,
    'negative_length': run_seed(5, '0', '-0.5') + MONO8,
    'nan_start': run_seed(5, 'nan', '1') + MONO8,
    'huge_length': run_seed(5, '0', '1e30') + MONO8,
    'wide_no_rows': run_seed(5, '0', '1', '2147483647', '0') + MONO8,
    'tall_no_columns': run_seed(5, '0', '1', '0', '2147483647') + MONO8,
    'negative_width': run_seed(5, '0', '1', '-1', '16') + MONO8,
    'usage': run_seed(2, '0', '1') + MONO8,
    'picture_name_input': run_seed(5, '0', '1', '8', '8', name='monoWave.bmp') + MONO8,
    'missing_input': run_seed(5, '0', '1', name='missing.wav'),
    'directory_input': run_seed(5, '0', '1', name='.'),
    'huge_data': run_seed(5, '0', '1') + READER['huge_data.wav'],
    'big_chunk': run_seed(5, '0', '1') + READER['big_chunk.wav'],
    'tiny_chunks': run_seed(5, '0', '1', '8', '8') + READER['tiny_chunks.wav'],
    'pad_bytes': run_seed(5, '0', '1', '8', '8') + READER['pad_bytes.wav'],
}


def main():
    for target, seeds in (('fuzz_reader', READER), ('fuzz_run', RUN)):
        out = os.path.join(HERE, 'corpus', target)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        for name, data in seeds.items():
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
