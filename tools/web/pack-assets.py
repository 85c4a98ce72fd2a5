#!/usr/bin/env python3
"""The assets as the page downloads them: the same files, made lighter for a
phone's link. Sprites are quantised to 8-bit palettes (pngquant: the art's
flat colours survive, the files shrink to about half), music and sounds are
Ogg Vorbis at 22 kHz (a phone speaker's range), the font keeps the Latin,
punctuation, arrow and symbol blocks the game's texts use. Everything else is
copied. A file is made again only when its source is newer; the stamp file
changes only when an output did, so the page is relinked only then.

    pack-assets.py ASSETS_DIR OUT_DIR STAMP
"""
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

src_root, out_root, stamp = sys.argv[1:4]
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


def target(rel):
    if rel.endswith('.wav') and have['oggenc']:
        return rel[:-4] + '.ogg'  # the audio loader takes .ogg before .wav
    return rel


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


jobs, wanted = [], set()
for dirpath, _, names in os.walk(src_root):
    for name in names:
        if name.endswith('.md'):
            continue
        src = os.path.join(dirpath, name)
        rel = os.path.relpath(src, src_root)
        dst = os.path.join(out_root, target(rel))
        wanted.add(dst)
        newest = os.path.getmtime(src)
        if name.endswith('.ttf'):  # cut down to the catalogs' letters: made again when they change
            locale = os.path.join(src_root, 'locale')
            newest = max([newest] + [os.path.getmtime(os.path.join(locale, n)) for n in os.listdir(locale)]
                         if os.path.isdir(locale) else [newest])
        if not os.path.exists(dst) or os.path.getmtime(dst) < newest:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            jobs.append((src, dst))
removed = []
for dirpath, _, names in os.walk(out_root):
    for name in names:
        path = os.path.join(dirpath, name)
        if path not in wanted:
            os.remove(path)
            removed.append(path)
with ThreadPoolExecutor(max_workers=int(os.environ.get('MD_WEB_JOBS', os.cpu_count() or 2))) as pool:
    list(pool.map(lambda job: make(*job), jobs))
if jobs or removed or not os.path.exists(stamp):
    with open(stamp, 'w') as f:
        f.write('%d files made, %d removed\n' % (len(jobs), len(removed)))
    before = sum(os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(src_root) for n in ns)
    after = sum(os.path.getsize(p) for p in wanted)
    print('web assets: %d files made, %.1f MB -> %.1f MB' % (len(jobs), before / 1e6, after / 1e6))
