#!/usr/bin/env python3
"""Finishes build-web/site after the link: names the version (a hash of the
site's files), puts it on every file the page asks for, writes the service
worker with that version's file list, and lays a gzip copy beside each file
that compresses, for a server that sends precompressed files. Each folder
of PACKS_DIR (pack-assets.py's) becomes one file, pack-NAME.data: "MDPK", the
header's length (4 bytes, little-endian), the header (JSON: the version, the
pack's name and its files with their sizes), then the files' bytes.

    finish-site.py SITE_DIR WEB_SOURCE_DIR PACKS_DIR
"""
import gzip
import hashlib
import json
import os
import shutil
import sys

site, web, packs_dir = sys.argv[1], sys.argv[2], sys.argv[3]
PLACEHOLDER = '@MD_VERSION@'


def pack_files(name):
    root = os.path.join(packs_dir, name)
    found = []
    for dirpath, _, names in os.walk(root):
        for n in names:
            found.append(os.path.relpath(os.path.join(dirpath, n), root).replace(os.sep, '/'))
    return root, sorted(found)


def write_pack(name, version):
    """The pack's file, with the version in its header: a page of another
    version refuses it rather than mixing files."""
    root, files = pack_files(name)
    bodies = [open(os.path.join(root, f), 'rb').read() for f in files]
    header = json.dumps({'version': version, 'pack': name,
                         'files': [[f, len(b)] for f, b in zip(files, bodies)]}, separators=(',', ':')).encode()
    with open(os.path.join(site, 'pack-' + name + '.data'), 'wb') as out:
        out.write(b'MDPK' + len(header).to_bytes(4, 'little') + header)
        for b in bodies:
            out.write(b)


packs = sorted(n for n in os.listdir(packs_dir) if os.path.isdir(os.path.join(packs_dir, n))) \
    if os.path.isdir(packs_dir) else []
for name in os.listdir(site):
    if name.startswith('pack-'):
        os.remove(os.path.join(site, name))

for f in ('manifest.webmanifest',):
    shutil.copyfile(os.path.join(web, f), os.path.join(site, f))

# Files of one version: the page asks for each with ?v=VERSION.
ICONS = sorted(n for n in os.listdir(os.path.join(web, 'icons')) if n.endswith('.png'))
files = ['index.js', 'index.wasm', 'index.data', 'title_logo.png', 'icon.png', 'manifest.webmanifest'] + ICONS
page_path = os.path.join(site, 'index.html')
with open(page_path, encoding='utf-8') as f:
    page = f.read()
if PLACEHOLDER not in page:
    sys.exit('finish-site.py: index.html has no ' + PLACEHOLDER + ' (was it finished already?)')

# The page's own words in every language, from the game's catalogs (in the
# version's hash with the rest of the page).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'locale'))
import extract  # noqa: E402
page = page.replace('@MD_WORDS@', json.dumps(extract.page_words(), ensure_ascii=False, sort_keys=True))

digest = hashlib.sha256(page.encode())
for name in files:
    with open(os.path.join(site, name), 'rb') as f:
        digest.update(name.encode() + b'\0' + f.read())
for name in packs:
    root, listed = pack_files(name)
    for f in listed:
        with open(os.path.join(root, f), 'rb') as body:
            digest.update(('pack ' + name + '/' + f).encode() + b'\0' + body.read())
with open(os.path.join(web, 'sw.js'), encoding='utf-8') as f:
    worker = f.read()
digest.update(worker.encode())
version = digest.hexdigest()[:12]

for name in packs:
    write_pack(name, version)
pack_names = ['pack-' + n + '.data' for n in packs]
files += pack_names
sizes = {name: os.path.getsize(os.path.join(site, name)) for name in ('index.js', 'index.wasm', 'index.data')}
pack_sizes = {n: os.path.getsize(os.path.join(site, 'pack-' + n + '.data')) for n in packs}
page = page.replace(PLACEHOLDER, version)
for name in ['index.js', 'title_logo.png', 'icon.png', 'manifest.webmanifest'] + ICONS:
    page = page.replace('"' + name + '"', '"' + name + '?v=' + version + '"')
# The manifest's icons are of this version too (the worker keeps them).
manifest_path = os.path.join(site, 'manifest.webmanifest')
with open(manifest_path, encoding='utf-8') as f:
    manifest = json.load(f)
for icon in manifest.get('icons', []):
    icon['src'] = icon['src'] + '?v=' + version
with open(manifest_path, 'w', encoding='utf-8') as f:
    json.dump(manifest, f, indent=2, ensure_ascii=False)
page = page.replace('@MD_SIZES@', json.dumps(sizes))
page = page.replace('@MD_PACKS@', json.dumps(pack_sizes))
with open(page_path, 'w', encoding='utf-8') as f:
    f.write(page)
worker = worker.replace(PLACEHOLDER, version).replace('@MD_FILES@', json.dumps(files))
with open(os.path.join(site, 'sw.js'), 'w', encoding='utf-8') as f:
    f.write(worker)

for name in sorted(os.listdir(site)):
    path = os.path.join(site, name)
    if name.endswith(('.gz', '.png')) or not os.path.isfile(path):
        continue
    with open(path, 'rb') as f:
        body = f.read()
    # mtime 0: the same input gives the same bytes.
    packed = gzip.compress(body, compresslevel=9, mtime=0)
    if len(packed) < len(body):
        with open(path + '.gz', 'wb') as f:
            f.write(packed)
print('site version', version)
