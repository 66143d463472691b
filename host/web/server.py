#!/usr/bin/env python3
"""./run web's server: the site on 127.0.0.1, and the editor's compile endpoint.

GET /compile/token gives a page of this site a token of its own; POST /compile?name=NAME
with that token (header X-Vgakit-Token) and one C++ source as the body compiles the source
with the commands the web build links its one-program module with (the target vgakit_single,
read from the build with ninja), and answers JSON: {"ok", "diagnostics": [{file, line,
column, kind, message}], "output", "stopped", "module" (base64 of the module file)}.

The endpoint runs a compiler on what a page sends, so it answers only requests whose Host is
this server's own address (no other name that resolves here) and, for the compile, whose
Origin is this server's own (no other site's page); the source is at most 64 KB; the request
chooses no compiler flag; a build runs under a time limit and a memory limit, in a directory
of its own that is removed after it; a token has one build at a time, and the server at most
a few at once.
"""
import argparse
import base64
import hmac
import http.server
import json
import os
import re
import resource
import secrets
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SOURCE_LIMIT = 64 * 1024
TOKENS_KEPT = 64
NAME = re.compile(r'^[A-Za-z][A-Za-z0-9_-]{0,31}$')
# clang's diagnostics: FILE:LINE:COLUMN: KIND: MESSAGE
DIAGNOSTIC = re.compile(r'^(?P<file>[^:\n]+):(?P<line>\d+):(?P<column>\d+): '
                        r'(?P<kind>fatal error|error|warning|note): (?P<message>.*)$', re.M)
# Lines of the kit's own link that say nothing about the program.
# (the removelist names functions of the site's programs; em++'s line repeats the compiler's.)
KIT_NOISE = re.compile(r"^(warning: Asyncify removelist contained .*|em\+\+: error: '.*' failed "
                       r"\(returned \d+\))\n?", re.M)
# What the compiler, the linker or node say when an allocation fails at the memory limit.
OUT_OF_MEMORY = re.compile(r'LLVM ERROR: out of memory|std::bad_alloc|JavaScript heap out of memory'
                           r'|MemoryError|Cannot allocate memory')
# The first line of a module file; the next is its header (JSON), then the glue and the wasm.
MODULE_MAGIC = b'vgakit module\n'


class Kit:
    """The commands that compile and link a one-program module, from the web build."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.error = None
        self.compile = self.link = None
        try:
            with open(os.path.join(self.build, 'single', 'kit.json')) as f:
                self.version = json.load(f)['version']
            ninja = shutil.which('ninja') or 'ninja'
            commands = subprocess.run([ninja, '-C', self.build, '-t', 'commands', 'vgakit_single'],
                                      capture_output=True, text=True, check=True).stdout
        except (OSError, ValueError, KeyError, subprocess.CalledProcessError) as e:
            self.error = f'no web build with a one-program module in {self.build} ({e})'
            return
        placeholder = 'single_program.cpp'
        for line in commands.splitlines():
            words = shlex.split(line)
            if words and words[-1].endswith('/host/web/' + placeholder) and '-c' in words:
                self.compile = words
            if '-o' in words and words[words.index('-o') + 1].endswith('vgakit_single.js'):
                self.link = [w for w in words if w not in (':', '&&')]
        if not self.compile or not self.link:
            self.error = f'the build in {self.build} has no commands for vgakit_single'

    def compile_command(self, source, obj):
        """The placeholder's compile command on SOURCE, into OBJ, without its depfile."""
        words, skip = [], False
        for w in self.compile:
            if skip:
                skip = False
            elif w in ('-MT', '-MF', '-o', '-c'):
                skip = True  # and the word after it
            elif w != '-MD':
                words.append(w)
        return words + ['-fno-color-diagnostics', '-o', obj, '-c', source]

    def link_command(self, obj, js):
        """The module's link with OBJ in the placeholder's place, into JS; the build's relative
        paths made absolute, as the link runs in the build's own directory."""
        words = []
        after_o = False
        for w in self.link:
            if after_o:
                words.append(js)
                after_o = False
                continue
            if w == '-o':
                after_o = True
                words.append(w)
                continue
            if w.endswith('single_program.cpp.o'):
                words.append(obj)
                continue
            if not w.startswith('-') and not os.path.isabs(w) and \
                    os.path.exists(os.path.join(self.build, w)):
                w = os.path.join(self.build, w)
            words.append(w)
        return words


class Builds:
    """The builds under way: one a token, at most `most` at once."""

    def __init__(self, most):
        self.lock = threading.Lock()
        self.tokens = []  # the latest first
        self.running = set()
        self.most = most

    def mint(self):
        token = secrets.token_urlsafe(24)
        with self.lock:
            self.tokens.insert(0, token)
            del self.tokens[TOKENS_KEPT:]
        return token

    def known(self, token):
        with self.lock:
            return any(hmac.compare_digest(token, t) for t in self.tokens)

    def begin(self, token):
        """None when the build may start, else why not (and the HTTP status)."""
        with self.lock:
            if token in self.running:
                return 429, 'a build of this page is under way: one at a time'
            if len(self.running) >= self.most:
                return 503, 'the server is building for other pages: try again shortly'
            self.running.add(token)
            return None

    def end(self, token):
        with self.lock:
            self.running.discard(token)


def limits(memory):
    """In the compiler's process, before it starts: its memory, files and no core dump."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def run_limited(words, cwd, env, deadline, memory):
    """Runs WORDS in a process group of its own; (status, output, stopped) where stopped is
    'time' when the deadline ended it."""
    left = deadline - time.monotonic()
    if left <= 0:
        return None, '', 'time'
    child = subprocess.Popen(words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True, preexec_fn=limits(memory))
    try:
        output, _ = child.communicate(timeout=left)
        return child.returncode, output.decode('utf-8', 'replace'), None
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        output, _ = child.communicate()
        return None, output.decode('utf-8', 'replace'), 'time'
    finally:
        # Whatever the compiler started and left behind goes with its group.
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def diagnostics(output):
    return [{'file': m['file'], 'line': int(m['line']), 'column': int(m['column']),
             'kind': m['kind'], 'message': m['message']} for m in DIAGNOSTIC.finditer(output)]


def module_file(name, version, glue, wasm):
    header = json.dumps({'name': name, 'version': version, 'glue': len(glue),
                         'wasm': len(wasm)}).encode()
    return MODULE_MAGIC + header + b'\n' + glue + wasm


def build(kit, name, source, seconds, memory, scratch=None):
    """Compiles and links SOURCE as the program NAME; the answer's JSON as a dict."""
    work = tempfile.mkdtemp(prefix='vgakit-build-', dir=scratch)
    try:
        env = dict(os.environ, TMPDIR=work, EMCC_TEMP_DIR=work)
        source_name = name + '.cpp'
        with open(os.path.join(work, source_name), 'wb') as f:
            f.write(source)
        deadline = time.monotonic() + seconds
        obj = os.path.join(work, name + '.o')
        js = os.path.join(work, name + '.js')
        status, output, stopped = run_limited(kit.compile_command(source_name, obj), work, env,
                                              deadline, memory)
        if status == 0:
            status, more, stopped = run_limited(kit.link_command(obj, js), kit.build, env,
                                                deadline, memory)
            output += more
        output = KIT_NOISE.sub('', output).replace(work + '/', '')
        if stopped == 'time':
            output += f'\nThe build was stopped at its time limit ({seconds:g} s).\n'
        elif status and OUT_OF_MEMORY.search(output):
            # (after the compiler's crash report, which says nothing of the program)
            stopped = 'memory'
            output = f'The build was stopped at its memory limit ({memory >> 20} MB a process).\n'
        answer = {'ok': status == 0 and not stopped, 'name': name,
                  'diagnostics': diagnostics(output), 'output': output, 'stopped': stopped}
        if answer['ok']:
            with open(js, 'rb') as f:
                glue = f.read()
            with open(os.path.join(work, name + '.wasm'), 'rb') as f:
                wasm = f.read()
            answer['module'] = base64.b64encode(
                module_file(name, kit.version, glue, wasm)).decode()
        return answer
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = 'vgakit'

    def own_hosts(self):
        port = self.server.server_address[1]
        return {f'127.0.0.1:{port}', f'localhost:{port}'}

    def refuse(self, status, why):
        body = json.dumps({'ok': False, 'refused': why}).encode()
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

    def answer_json(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

    def host_ok(self):
        """The Host is this server's: a page of another name (DNS rebinding) gets nothing."""
        if self.headers.get('Host') in self.own_hosts():
            return True
        self.refuse(403, 'this server answers only to its own address')
        return False

    def same_origin(self):
        origin = self.headers.get('Origin')
        site = self.headers.get('Sec-Fetch-Site')
        host = self.headers.get('Host')
        return (origin is None or origin == f'http://{host}') and site in (None, 'same-origin')

    def do_GET(self):
        if not self.host_ok():
            return
        path = urllib.parse.urlsplit(self.path).path
        if path == '/compile/token':
            if self.server.kit.error:
                self.refuse(404, 'no compiler here: ' + self.server.kit.error)
            elif not self.same_origin():
                self.refuse(403, 'a token only for a page of this site')
            else:
                self.answer_json({'token': self.server.builds.mint(),
                                  'version': self.server.kit.version})
            return
        super().do_GET()

    def do_HEAD(self):
        if self.host_ok():
            super().do_HEAD()

    def do_POST(self):
        if not self.host_ok():
            return
        url = urllib.parse.urlsplit(self.path)
        if url.path != '/compile':
            self.refuse(404, 'nothing to post to here')
            return
        if self.headers.get('Origin') != f'http://{self.headers.get("Host")}' or \
                self.headers.get('Sec-Fetch-Site') not in (None, 'same-origin'):
            self.refuse(403, 'compiling only for a page of this site')
            return
        token = self.headers.get('X-Vgakit-Token', '')
        if not token or not self.server.builds.known(token):
            self.refuse(403, 'no token of this server: reload the page')
            return
        if self.server.kit.error:
            self.refuse(503, self.server.kit.error)
            return
        names = urllib.parse.parse_qs(url.query, keep_blank_values=True).get('name', ['program'])
        name = names[0]
        if not NAME.match(name):
            self.refuse(400, 'a name of letters, digits, - and _, at most 32')
            return
        try:
            length = int(self.headers.get('Content-Length', ''))
        except ValueError:
            self.refuse(411, 'the length of the source is needed')
            return
        if length > SOURCE_LIMIT or length < 0:
            # The body is not read: the connection closes.
            self.close_connection = True
            self.refuse(413, f'a source of at most {SOURCE_LIMIT // 1024} KB')
            return
        source = self.rfile.read(length)
        refused = self.server.builds.begin(token)
        if refused:
            self.refuse(*refused)
            return
        try:
            answer = build(self.server.kit, name, source, self.server.seconds,
                           self.server.memory, self.server.scratch)
        finally:
            self.server.builds.end(token)
        self.answer_json(answer)

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description='The site, and its editor\'s compiler, on 127.0.0.1.')
    parser.add_argument('--site', required=True, help='the built site (build/web/site)')
    parser.add_argument('--build', help='the web build the site is from (default: the site\'s parent)')
    parser.add_argument('--port', type=int, default=8000, help='0: any free port (printed)')
    parser.add_argument('--seconds', type=float, default=20, help='the time limit of a build')
    parser.add_argument('--memory-mb', type=int, default=3072,
                        help='the memory limit of each process of a build (address space)')
    parser.add_argument('--builds', type=int, default=2, help='builds at once, of all pages')
    parser.add_argument('--scratch', help='where builds make their directories (default: TMPDIR)')
    parser.add_argument('--quiet', action='store_true', help='no line for each request')
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    kit = Kit(args.build or os.path.dirname(site))

    class SiteHandler(Handler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=site, **k)

    server = Server(('127.0.0.1', args.port), SiteHandler)
    server.kit = kit
    server.builds = Builds(args.builds)
    server.seconds = args.seconds
    server.memory = args.memory_mb << 20
    server.scratch = args.scratch
    server.quiet = args.quiet
    port = server.server_address[1]
    note = 'the editor compiles' if not kit.error else f'the editor is read-only: {kit.error}'
    print(f'Serving {site} on http://127.0.0.1:{port}/ ({note}; Ctrl+C ends)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    sys.exit(main())
