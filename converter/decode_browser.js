// The page's side of converter/decode_browser.cpp: the picture the page decoded with the
// browser's decoders (host/web/site/picture.js) is on the module instance's own object,
// Module.browserPicture = {bytes, width, height, rgba}, for the file of exactly those bytes.
mergeInto(LibraryManager.library, {
  web_browser_decoded: function(data, size, width, height) {
    var picture = Module.browserPicture;
    if (!picture || !picture.rgba || picture.bytes.length !== size) return 0;
    var bytes = picture.bytes;
    for (var i = 0; i < size; ++i)
      if (HEAPU8[data + i] !== bytes[i]) return 0;
    HEAP32[width >> 2] = picture.width;
    HEAP32[height >> 2] = picture.height;
    return 1;
  },
  web_browser_rows: function(x, y, width, rows, to) {
    var picture = Module.browserPicture;
    for (var row = 0; row < rows; ++row) {
      var from = ((y + row) * picture.width + x) * 4;
      HEAPU8.set(picture.rgba.subarray(from, from + width * 4), to + row * width * 4);
    }
  },
});
