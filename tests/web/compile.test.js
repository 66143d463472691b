// Tests of ./run web's server (host/web/server.py) and its compile endpoint, on the site the
// browser tests use and the web build it is from: what it refuses (another address or
// origin, no token, a source over 64 KB, a second build of a page while one runs, more
// builds than it takes at once), a build stopped at its time limit and at its memory limit,
// a source that compiles into a module file and one whose errors come back at their line
// and column; and that every build leaves nothing on disk and no process behind.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {startCompileServer, top} = require('./serve_site');

// Instantiates A*B*C templates, each with three of its own, with no end in reach: no
// compiler finishes it within a time limit of seconds.
const endless = `template <int A, int B, int C, bool End = (A == 0 || B == 0 || C == 0)> struct W;
template <int A, int B, int C> struct W<A, B, C, true> { static constexpr unsigned long v = 1; };
template <int A, int B, int C> struct W<A, B, C, false> {
  static constexpr unsigned long v = W<A - 1, B, C>::v + W<A, B - 1, C>::v + W<A, B, C - 1>::v;
};
unsigned long total = W<300, 300, 300>::v;
int dos_main() { return int(total); }
`;
const tiny = '#include <vgakit/dos.h>\nint dos_main() { return 3; }\n';

const servers = [];

async function startServer(...options) {
  const server = await startCompileServer(...options);
  servers.push(server);
  return server;
}

// One request with the headers as given (Host and Origin included); {status, body}.
function request(server, {method = 'GET', path: where = '/', headers = {}, body}) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port: server.port, method, path: where,
                              headers: {Host: server.host, ...headers}}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers,
                                   body: Buffer.concat(chunks).toString()}));
    });
    req.on('error', reject);
    if (body !== undefined) req.end(body);
    else req.end();
  });
}

async function token(server) {
  const answer = await request(server, {path: '/compile/token'});
  assert.equal(answer.status, 200, answer.body);
  return JSON.parse(answer.body).token;
}

function compile(server, source, {name = 'program', token: t, headers = {}} = {}) {
  return request(server, {method: 'POST', path: `/compile?name=${name}`, body: source,
                          headers: {Origin: `http://${server.host}`, 'X-Vgakit-Token': t,
                                    ...headers}});
}

// The processes working in a directory under DIR or naming one (a build's compiler left
// running).
function processesIn(dir) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(dir + '/') ||
          fs.readlinkSync(`/proc/${pid}/cwd`).startsWith(dir + '/')) found.push(pid);
    } catch {
      // gone meanwhile, or another user's
    }
  }
  return found;
}

function assertNothingLeft(server) {
  assert.deepEqual(fs.readdirSync(server.scratch), [], 'a build left its directory');
  assert.deepEqual(processesIn(server.scratch), [], 'a build left a process');
}

let server;
before(async () => {
  server = await startServer();
});

after(() => {
  for (const s of servers) s.stop();
});

test('the server says it compiles when the site comes from a web build', () => {
  assert.match(server.line, /the editor compiles/);
});

test('requests from another address or origin, or without the token, are refused', async () => {
  const good = await token(server);
  const other = {Host: 'vgakit.example:' + server.port};
  const cases = [
    ['a page under another name (DNS rebinding)', {path: '/index.html', headers: other}],
    ['a token for another name', {path: '/compile/token', headers: other}],
    ['a token for another site\'s page', {path: '/compile/token',
                                         headers: {Origin: 'http://vgakit.example'}}],
    ['a token for a cross-site fetch', {path: '/compile/token',
                                       headers: {'Sec-Fetch-Site': 'cross-site'}}],
    ['a compile for another name', {method: 'POST', path: '/compile', body: tiny,
                                    headers: {...other, Origin: `http://vgakit.example:${server.port}`,
                                              'X-Vgakit-Token': good}}],
    ['a compile from another origin', {method: 'POST', path: '/compile', body: tiny,
                                       headers: {Origin: 'http://vgakit.example', 'X-Vgakit-Token': good}}],
    ['a compile from another port', {method: 'POST', path: '/compile', body: tiny,
                                     headers: {Origin: `http://127.0.0.1:${server.port + 1}`,
                                               'X-Vgakit-Token': good}}],
    ['a compile without an origin', {method: 'POST', path: '/compile', body: tiny,
                                     headers: {'X-Vgakit-Token': good}}],
    ['a compile without the token', {method: 'POST', path: '/compile', body: tiny,
                                     headers: {Origin: `http://${server.host}`}}],
    ['a compile with a token of no page', {method: 'POST', path: '/compile', body: tiny,
                                           headers: {Origin: `http://${server.host}`,
                                                     'X-Vgakit-Token': good.slice(1) + 'x'}}],
  ];
  for (const [what, options] of cases) {
    const answer = await request(server, options);
    assert.equal(answer.status, 403, what);
  }
  // Its own address, by either name, is answered.
  for (const host of [server.host, `localhost:${server.port}`]) {
    assert.equal((await request(server, {path: '/index.html', headers: {Host: host}})).status, 200);
  }
  assertNothingLeft(server);
});

test('a source is at most 64 KB, the name plain, and no flag comes from the request', async () => {
  const t = await token(server);
  const padded = (size) => tiny + '/'.repeat(size - tiny.length - 1) + '\n';
  const over = await compile(server, padded(64 * 1024 + 1), {token: t});
  assert.equal(over.status, 413);
  for (const name of ['a/b', '-O0', 'x'.repeat(33), '']) {
    const answer = await compile(server, tiny, {token: t, name: encodeURIComponent(name)});
    assert.equal(answer.status, 400, name);
  }
  // Exactly 64 KB compiles; a flag in the address is a name like any other word.
  const full = await compile(server, padded(64 * 1024), {token: t});
  assert.equal(full.status, 200);
  assert.equal(JSON.parse(full.body).ok, true, JSON.parse(full.body).output);
  const flagged = await request(server, {method: 'POST', path: '/compile?name=prog&flags=-DX=1&-O0',
                                         body: '#ifdef X\n#error flags came through\n#endif\n' + tiny,
                                         headers: {Origin: `http://${server.host}`, 'X-Vgakit-Token': t}});
  assert.equal(JSON.parse(flagged.body).ok, true, JSON.parse(flagged.body).output);
  assertNothingLeft(server);
});

test('a program compiles into one module file with its name and the kit\'s version', async () => {
  const source = fs.readFileSync(path.join(top, 'examples/plasma.cpp'));
  const answer = JSON.parse((await compile(server, source, {name: 'plasma',
                                                            token: await token(server)})).body);
  assert.equal(answer.ok, true, answer.output);
  assert.deepEqual(answer.diagnostics, []);
  const file = Buffer.from(answer.module, 'base64');
  const firstLine = file.indexOf(10), secondLine = file.indexOf(10, firstLine + 1);
  assert.equal(file.subarray(0, firstLine).toString(), 'vgakit module');
  const header = JSON.parse(file.subarray(firstLine + 1, secondLine).toString());
  const version = /project\(vgakit VERSION ([0-9.]+)/.exec(
      fs.readFileSync(path.join(top, 'CMakeLists.txt'), 'utf8'))[1];
  assert.equal(header.name, 'plasma');
  assert.equal(header.version, version);
  assert.equal(secondLine + 1 + header.glue + header.wasm, file.length);
  const glue = file.subarray(secondLine + 1, secondLine + 1 + header.glue).toString();
  assert.match(glue, /createVgakit/);
  const wasm = file.subarray(secondLine + 1 + header.glue);
  assert.deepEqual([...wasm.subarray(0, 4)], [0, 0x61, 0x73, 0x6d]);  // "\0asm"
  assertNothingLeft(server);
});

test('errors and warnings come back at their line and column, from the compiler', async () => {
  const source = '#include <vgakit/dos.h>\n' +
                 'int dos_main() {\n' +
                 '  int x = 0; if (x = 2) return 1;\n' +
                 '  return missing_value + 1;\n' +
                 '}\n';
  const answer = JSON.parse((await compile(server, source, {name: 'broken',
                                                            token: await token(server)})).body);
  assert.equal(answer.ok, false);
  assert.equal(answer.module, undefined);
  const told = answer.diagnostics.filter((d) => d.kind !== 'note');
  const shown = told.map((d) => [d.file, d.line, d.column, d.kind]);
  assert.deepEqual(shown, [['broken.cpp', 3, 20, 'warning'], ['broken.cpp', 4, 10, 'error']]);
  assert.match(told[1].message, /undeclared identifier 'missing_value'/);
  assert.match(answer.output, /^broken\.cpp:4:10: error/m);
  assert.doesNotMatch(answer.output, /vgakit-build-|Asyncify/, 'the kit\'s own paths and link');
  assertNothingLeft(server);
});

test('an endless compile is stopped at the time limit, a greedy one at the memory limit', async () => {
  const timed = await startServer('--seconds', '3');
  const started = Date.now();
  const answer = JSON.parse((await compile(timed, endless, {token: await token(timed)})).body);
  const took = (Date.now() - started) / 1000;
  assert.equal(answer.ok, false);
  assert.equal(answer.stopped, 'time');
  assert.match(answer.output, /stopped at its time limit \(3 s\)/);
  assert.ok(took >= 3, `stopped after ${took} s`);
  assertNothingLeft(timed);

  const small = await startServer('--memory-mb', '300', '--seconds', '60');
  const greedy = JSON.parse((await compile(small, endless, {token: await token(small)})).body);
  assert.equal(greedy.ok, false);
  assert.equal(greedy.stopped, 'memory');
  assert.match(greedy.output, /memory limit \(300 MB/);
  assertNothingLeft(small);
});

test('a page has one build at a time, and the server a few at once', async () => {
  const busy = await startServer('--seconds', '4', '--builds', '2');
  const [first, second, third] = [await token(busy), await token(busy), await token(busy)];
  const running = compile(busy, endless, {token: first});
  // The first build is under way once its directory is there.
  while (fs.readdirSync(busy.scratch).length === 0) await new Promise((r) => setTimeout(r, 20));
  const flood = await Promise.all(Array.from({length: 6}, () => compile(busy, tiny, {token: first})));
  assert.deepEqual(flood.map((a) => a.status), Array(6).fill(429));
  // Another page builds beside it; a third waits for one of them.
  const beside = compile(busy, endless, {token: second});
  while (fs.readdirSync(busy.scratch).length < 2) await new Promise((r) => setTimeout(r, 20));
  assert.equal((await compile(busy, tiny, {token: third})).status, 503);
  for (const answer of await Promise.all([running, beside])) {
    assert.equal(JSON.parse(answer.body).stopped, 'time');
  }
  // Once they end, the first page builds again (however long it takes on a loaded machine).
  const again = await compile(busy, tiny, {token: first});
  assert.equal(again.status, 200);
  assert.equal(JSON.parse(again.body).name, 'program');
  assertNothingLeft(busy);
});
