// The page's side of converter::quantise in the browser build: the module instance's own
// object carries the quantiser (Module.quantise, set by the page: rgb bytes, width, height,
// diffusion -> {pixels, palette} or null).
mergeInto(LibraryManager.library, {
  web_quantise: function(rgb, width, height, diffusion, pixels, palette) {
    if (!Module.quantise) return 0;
    var count = width * height;
    var result = Module.quantise(HEAPU8.subarray(rgb, rgb + count * 3), width, height,
                                 diffusion !== 0);
    if (!result) return 0;
    HEAPU8.set(result.pixels.subarray(0, count), pixels);
    HEAPU8.set(result.palette.subarray(0, 768), palette);
    return 1;
  },
});
