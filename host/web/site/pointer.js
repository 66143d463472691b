// The mouse on the screen: a mouse, a pen or a finger on the canvas, as the screen pixel under
// it and the buttons held (a mouse driver's mask: 1 left or a touch, 2 right, 4 middle, the
// bits PointerEvent.buttons has too). The canvas is the mode's own size stretched to its box,
// so a point of the box is scaled to the canvas's pixels; while a button is held the pointer
// is captured, so a drag that leaves the screen is followed to its release, at the edge.
'use strict';

// The canvas pixel under the point (clientX, clientY) of the page, kept within the canvas.
function screenPixel(canvas, clientX, clientY) {
  const box = canvas.getBoundingClientRect();
  const scale = (at, start, size, pixels) =>
      Math.min(pixels - 1, Math.max(0, Math.floor((at - start) / size * pixels)));
  return {x: scale(clientX, box.left, box.width || 1, canvas.width),
          y: scale(clientY, box.top, box.height || 1, canvas.height)};
}

// Calls send({x, y, buttons, width, height}) for every move and every press and release of
// a button on the canvas (width and height: the canvas's, the screen's size in pixels).
function followPointer(canvas, send) {
  const report = (event, buttons) => {
    const {x, y} = screenPixel(canvas, event.clientX, event.clientY);
    send({x, y, buttons, width: canvas.width, height: canvas.height});
  };
  canvas.addEventListener('pointerdown', (event) => {
    canvas.setPointerCapture(event.pointerId);
    report(event, event.buttons & 7);
  });
  canvas.addEventListener('pointermove', (event) => report(event, event.buttons & 7));
  canvas.addEventListener('pointerup', (event) => report(event, event.buttons & 7));
  // A touch the browser took over (a scroll, a zoom) lets go of every button.
  canvas.addEventListener('pointercancel', (event) => report(event, 0));
  // The right button is the program's, not the page's menu.
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
}

if (typeof module === 'object') module.exports = {screenPixel};
