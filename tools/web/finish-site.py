#!/usr/bin/env python3
"""Finishes build-web/site after the link: names the version (a hash of the
site's files), puts it on every file the page asks for, writes the service
worker with that version's file list, and lays a gzip copy beside each file
that compresses, for a server that sends precompressed files.

    finish-site.py SITE_DIR WEB_SOURCE_DIR
"""
import gzip
import hashlib
import json
import os
import shutil
import sys

site, web = sys.argv[1], sys.argv[2]
PLACEHOLDER = '@MD_VERSION@'

for f in ('manifest.webmanifest',):
    shutil.copyfile(os.path.join(web, f), os.path.join(site, f))

# Files of one version: the page asks for each with ?v=VERSION.
files = ['index.js', 'index.wasm', 'index.data', 'title_logo.png', 'icon.png', 'manifest.webmanifest']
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
with open(os.path.join(web, 'sw.js'), encoding='utf-8') as f:
    worker = f.read()
digest.update(worker.encode())
version = digest.hexdigest()[:12]

sizes = {name: os.path.getsize(os.path.join(site, name)) for name in ('index.js', 'index.wasm', 'index.data')}
page = page.replace(PLACEHOLDER, version)
for name in ('index.js', 'title_logo.png', 'icon.png', 'manifest.webmanifest'):
    page = page.replace('"' + name + '"', '"' + name + '?v=' + version + '"')
page = page.replace('@MD_SIZES@', json.dumps(sizes))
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
