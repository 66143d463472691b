// The page's side of the browser front end. Every function reaches the page through the
// module instance's own object (Module.host, set by the page), so each run talks to its own.
mergeInto(LibraryManager.library, {
  web_host_present: function(ptr, width, height) {
    Module.host.present(HEAPU8.subarray(ptr, ptr + width * height * 4), width, height);
  },
  web_host_screenshot__deps: ['$FS'],
  web_host_screenshot: function(fd, ptr, width, height) {
    Module.host.screenshot(FS.getStream(fd).path, HEAPU8.subarray(ptr, ptr + width * height * 4),
                           width, height);
  },
  web_host_yield: function(polls) {
    return Asyncify.handleSleep(function(wakeUp) { Module.host.yield(polls, wakeUp); });
  },
  web_host_wait: function(ms, polls) {
    return Asyncify.handleSleep(function(wakeUp) { Module.host.wait(ms, polls, wakeUp); });
  },
  web_host_key_waiting: function() { return Module.host.keys.length > 0; },
  web_host_mouse_waiting: function() { return Module.host.mice.length > 0; },
  web_host_next_key: function(key, keySize, code, codeSize) {
    var k = Module.host.keys.shift();
    if (!k) return -1;
    stringToUTF8(k.key, key, keySize);
    stringToUTF8(k.code, code, codeSize);
    return (k.shift ? 1 : 0) | (k.ctrl ? 2 : 0) | (k.alt ? 4 : 0) | (k.up ? 8 : 0);
  },
  web_host_next_mouse: function(xy, size) {
    var m = Module.host.mice.shift();
    if (!m) return -1;
    HEAP32[xy >> 2] = m.x;
    HEAP32[(xy >> 2) + 1] = m.y;
    HEAP32[size >> 2] = m.width;
    HEAP32[(size >> 2) + 1] = m.height;
    return m.buttons;
  },
  web_host_speaker_wanted: function() { return Module.host.speakerPort !== null; },
  web_host_speaker: function(ptr, count) {
    Module.host.speaker(HEAP16.subarray(ptr >> 1, (ptr >> 1) + count));
  },
  web_host_now: function() { return performance.now(); },
  web_host_date_now: function() { return Date.now(); },
  web_host_title: function(ptr) { Module.host.title(UTF8ToString(ptr)); },
  web_host_keys: function(ptr, from, count, ticks, scriptKeys) {
    Module.host.keysTaken(UTF8ToString(ptr), from, count, ticks, scriptKeys);
  },
  web_host_hold_at: function() { return Module.host.holdAt; },
  web_host_fast: function() { return Module.host.fast; },
  web_host_fast_began: function() { postMessage({type: 'fast', on: true}); },
  web_host_fast_ended: function() { Module.host.fastEnded(); },
  web_host_held: function(polls) { Module.host.held(polls); },
  web_host_holding: function() { return Module.host.holding; },
  // The bytes as they are: the page reads them as UTF-8, across writes.
  web_host_text: function(stream, ptr, size) {
    Module.host.text(stream, HEAPU8.slice(ptr, ptr + size));
  },
});
