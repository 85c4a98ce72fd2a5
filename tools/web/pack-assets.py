#!/usr/bin/env python3
"""The assets as the page downloads them: the same files, made lighter for a
phone's link. Sprites are quantised to 8-bit palettes (pngquant: the art's
flat colours survive, the files shrink to about half), music and sounds are
Ogg Vorbis at 22 kHz (a phone speaker's range), the font keeps the Latin,
punctuation, arrow and symbol blocks the game's texts use. Everything else is
copied. A file is made again only when its source is newer; the stamp file
changes only when an output did, so the page is relinked only then.

What the title does not need goes to PACKS_DIR/<pack>/ instead: the page
fetches those packs after its title shows (finish-site.py makes each one
file). OUT_DIR/packs.json names every pack's files, so the game knows what
is still to come.

    pack-assets.py ASSETS_DIR OUT_DIR STAMP PACKS_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

src_root, out_root, stamp, packs_root = sys.argv[1:5]
have = {tool: shutil.which(tool) for tool in ('pngquant', 'oggenc', 'oggdec')}
# The font subsetter: Debian's python3-fonttools, under whichever python has it.
for py in (sys.executable, '/usr/bin/python3'):
    if subprocess.run([py, '-c', 'import fontTools.subset'], capture_output=True).returncode == 0:
        have['subset'] = [py, '-m', 'fontTools.subset']
        break
else:
    have['subset'] = None
# Unicode blocks kept in the font: Latin 1 and Extended-A, general
# punctuation, currency, letterlike, arrows, maths, shapes, symbols, dingbats.
FONT_RANGES = 'U+0020-017F,U+2000-20CF,U+2100-21FF,U+2200-22FF,U+25A0-27BF'


def catalog_letters():
    """Every letter the catalogs use (Vietnamese's stacked marks, say), so the
    cut-down font speaks every language the game does."""
    found = set()
    for dirpath, _, names in os.walk(os.path.join(src_root, 'locale')):
        for name in names:
            if name.endswith(('.po', '.pot')):
                with open(os.path.join(dirpath, name), encoding='utf-8') as f:
                    found.update(c for c in f.read() if ord(c) > 0x7e)
    return ','.join('U+%04X' % ord(c) for c in sorted(found))


# Files the title and its panels (menu, level and map selectors, shop,
# settings) use, in folders that otherwise go to the run's pack.
TITLE_KEEPS = {'sprites/gameplay/btn_settings.png'}


def pack_of(rel):
    """The pack a file (relative, as packed) comes with; None: the title's."""
    if rel in TITLE_KEEPS:
        return None
    m = re.fullmatch(r'audio/music/level(\d+)\.ogg', rel)
    if m:
        return 'level' + m.group(1)  # each level's music, the largest files
    if rel == 'scenes/Gameplay.json' or re.fullmatch(r'resources/\d+\.object\.json', rel):
        return 'play'
    if rel.startswith(('resources/props/', 'sprites/props/', 'sprites/levels/', 'sprites/gameplay/')):
        return 'play'
    if rel.startswith('sprites/bunny/') and not os.path.basename(rel).startswith('portrait'):
        return 'play'
    return None


def target(rel):
    if rel.endswith('.wav') and have['oggenc']:
        return rel[:-4] + '.ogg'  # the audio loader takes .ogg before .wav
    return rel


def opaque_palette_with_alpha(path):
    """Gives a palette PNG without transparency a tRNS chunk that keeps every
    colour opaque: the page's image decoder then hands over RGBA pixels, the
    textures' format, instead of RGB ones converted again at load (the menu's
    backdrop is 4 megapixels)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[25] != 3:
        return
    pos, plte_end = 8, None
    while pos + 8 <= len(data):
        length = int.from_bytes(data[pos:pos + 4], 'big')
        kind = data[pos + 4:pos + 8]
        if kind == b'tRNS':
            return
        if kind == b'PLTE':
            plte_end = pos + 12 + length
        if kind == b'IDAT':
            break
        pos += 12 + length
    if plte_end is None:
        return
    body = b'tRNS' + b'\xff'
    chunk = (1).to_bytes(4, 'big') + body + zlib.crc32(body).to_bytes(4, 'big')
    with open(path, 'wb') as f:
        f.write(data[:plte_end] + chunk + data[plte_end:])


def make(src, dst):
    tmp = dst + '.part'
    if src.endswith('.png') and have['pngquant']:
        # Exit 98/99: no gain at that quality; the original is kept.
        r = subprocess.run([have['pngquant'], '--quality=70-95', '--speed=3', '--strip', '--skip-if-larger',
                            '--force', '--output', tmp, src], capture_output=True)
        if r.returncode not in (0, 98, 99):
            sys.exit('pngquant failed on %s: %s' % (src, r.stderr.decode()))
        if r.returncode != 0:
            shutil.copyfile(src, tmp)
        opaque_palette_with_alpha(tmp)
    elif src.endswith('.ogg') and have['oggenc'] and have['oggdec']:
        with tempfile.TemporaryDirectory() as d:
            wav = os.path.join(d, 'a.wav')
            subprocess.run([have['oggdec'], '-Q', '-o', wav, src], check=True)
            subprocess.run([have['oggenc'], '-Q', '--resample', '22050', '-q', '0', '-o', tmp, wav], check=True)
    elif src.endswith('.wav') and have['oggenc']:
        subprocess.run([have['oggenc'], '-Q', '--resample', '22050', '-q', '2', '-o', tmp, src], check=True)
    elif src.endswith('.ttf') and have['subset']:
        unicodes = ','.join(filter(None, [FONT_RANGES, catalog_letters()]))
        subprocess.run(have['subset'] + [src, '--unicodes=' + unicodes, '--layout-features=*', '--no-hinting',
                        '--output-file=' + tmp], check=True)
    else:
        shutil.copyfile(src, tmp)
    os.replace(tmp, dst)


jobs, wanted, packs = [], set(), {}
for dirpath, _, names in os.walk(src_root):
    for name in names:
        if name.endswith('.md'):
            continue
        src = os.path.join(dirpath, name)
        rel = os.path.relpath(src, src_root)
        packed = target(rel)
        pack = pack_of(packed)
        dst = os.path.join(packs_root, pack, packed) if pack else os.path.join(out_root, packed)
        if pack:
            packs.setdefault(pack, []).append(packed)
        wanted.add(dst)
        newest = os.path.getmtime(src)
        if name.endswith('.ttf'):  # cut down to the catalogs' letters: made again when they change
            locale = os.path.join(src_root, 'locale')
            newest = max([newest] + [os.path.getmtime(os.path.join(locale, n)) for n in os.listdir(locale)]
                         if os.path.isdir(locale) else [newest])
        if not os.path.exists(dst) or os.path.getmtime(dst) < newest:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            jobs.append((src, dst))
# The list of what comes later, in the title's files.
listing = os.path.join(out_root, 'packs.json')
text = json.dumps({k: sorted(v) for k, v in sorted(packs.items())}, indent=1, sort_keys=True) + '\n'
wanted.add(listing)
os.makedirs(out_root, exist_ok=True)
if not os.path.exists(listing) or open(listing, encoding='utf-8').read() != text:
    with open(listing, 'w', encoding='utf-8') as f:
        f.write(text)
    jobs_listed = True
else:
    jobs_listed = False
removed = []
for root in (out_root, packs_root):
    for dirpath, _, names in os.walk(root):
        for name in names:
            path = os.path.join(dirpath, name)
            if path not in wanted:
                os.remove(path)
                removed.append(path)
with ThreadPoolExecutor(max_workers=int(os.environ.get('MD_WEB_JOBS', os.cpu_count() or 2))) as pool:
    list(pool.map(lambda job: make(*job), jobs))
if jobs or removed or jobs_listed or not os.path.exists(stamp):
    with open(stamp, 'w') as f:
        f.write('%d files made, %d removed\n' % (len(jobs), len(removed)))
    before = sum(os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(src_root) for n in ns)
    after = sum(os.path.getsize(p) for p in wanted)
    print('web assets: %d files made, %.1f MB -> %.1f MB' % (len(jobs), before / 1e6, after / 1e6))
