#!/usr/bin/env python3
"""Serves the built site as a host should: a file's gzip copy (FILE.gz, laid
by finish-site.py) to a browser that accepts gzip, with the file's own type;
versioned requests (?v=) cached for good, the rest checked again each visit.

    serve.py SITE_DIR PORT
"""
import http.server
import os
import sys
import urllib.parse

TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
         '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
         '.json': 'application/json'}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        url = urllib.parse.urlsplit(self.path)
        path = self.translate_path(url.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        sent, encoding = path, None
        if 'gzip' in self.headers.get('Accept-Encoding', '') and os.path.isfile(path + '.gz'):
            sent, encoding = path + '.gz', 'gzip'
        f = open(sent, 'rb')
        stat = os.fstat(f.fileno())
        if self.headers.get('If-None-Match') == self.etag(stat):
            f.close()
            self.send_response(304)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(stat.st_size))
        self.send_header('ETag', self.etag(stat))
        versioned = 'v=' in url.query
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if versioned else 'no-cache')
        self.end_headers()
        return f

    @staticmethod
    def etag(stat):
        return '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)


if __name__ == '__main__':
    site, port = sys.argv[1], int(sys.argv[2])
    os.chdir(site)
    http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
