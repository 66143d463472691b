// The built site on a local port, and headless Chromium with the flags the tests use; for
// the browser tests (siteInChromium sets both up around a test file) and the benchmark.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const servedSite = process.env.VGAKIT_WEB_SITE || path.join(top, 'build/web/site');
const playwright = require(process.env.VGAKIT_PLAYWRIGHT ||
                           path.join(top, 'build/web/node_modules/playwright-core'));

// Serves the site on 127.0.0.1; resolves to {server, base} (base ends with '/'). options:
// types, Content-Types by extension over the usual ones; missing, names answered with 404;
// requests, an array that gets every path asked for with its status; site, another directory;
// maxHeaderSize, a larger request line and headers let in (a key script in the query).
async function serveSite(options = {}) {
  const site = options.site || servedSite;
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm', '.json': 'application/json', ...options.types};
  const server = http.createServer({maxHeaderSize: options.maxHeaderSize}, (req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name === '/') name = '/index.html';
    const answer = res.writeHead.bind(res);
    res.writeHead = (status, ...rest) => {
      if (options.requests) options.requests.push({name, status});
      return answer(status, ...rest);
    };
    if ((options.missing || []).includes(name.slice(1))) {
      res.writeHead(404, 'Not Found').end();
      return;
    }
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {server, base: `http://127.0.0.1:${server.address().port}/`};
}

// Debian's Chromium, headless; the sandbox off only when running as root.
function launchChromium() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return playwright.chromium.launch({
    executablePath: process.env.VGAKIT_CHROMIUM || '/usr/bin/chromium', args});
}

// ./run web's server (host/web/server.py) on the site under test and a free port, its builds
// in a scratch directory of their own; options go to the server. {child, scratch, port, host,
// line (what it said first), base}.
async function startCompileServer(...options) {
  const {spawn} = require('node:child_process');
  const os = require('node:os');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vgakit-server-test-'));
  const child = spawn('python3', [path.join(top, 'host/web/server.py'), '--site', servedSite,
                                  '--port', '0', '--quiet', '--scratch', scratch, ...options],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  const line = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text);
    });
    child.on('exit', (status) => reject(new Error(`the server ended with ${status}`)));
  });
  const port = Number(/127\.0\.0\.1:(\d+)\//.exec(line)[1]);
  const stop = () => {
    child.kill();
    fs.rmSync(scratch, {recursive: true, force: true});
  };
  return {child, scratch, port, host: `127.0.0.1:${port}`, line, base: `http://127.0.0.1:${port}/`, stop};
}

// What every browser test file sets up: the site served (serveSite's options) and Chromium
// launched before its tests, both closed after them. Returns {base, browser, server}, filled
// in once the tests start.
function siteInChromium(options) {
  const {before, after} = require('node:test');
  const web = {base: null, browser: null, server: null};
  before(async () => {
    Object.assign(web, await serveSite(options));
    web.browser = await launchChromium();
  });
  after(async () => {
    if (web.browser) await web.browser.close();
    if (web.server) web.server.close();
  });
  return web;
}

module.exports = {serveSite, launchChromium, siteInChromium, startCompileServer, playwright, top,
                  site: servedSite};
