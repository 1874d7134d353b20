// Transport: the page's one way to hand a text to the host, through the
// script message handler that the host registers with WebKit as "ipc".
(function () {
  "use strict";

  // Taken while the document starts, before any page script runs: a page
  // that later replaces window.webkit cannot see what goes to the host.
  const handler = window.webkit.messageHandlers.ipc;
  const handler_post = handler.postMessage;
  const apply = Reflect.apply;

  Object.defineProperty(window, "ipc", {
    value: Object.freeze({
      postMessage(text) {
        apply(handler_post, handler, [text]);
      },
    }),
    writable: false,
  });

  // The window layer consumes these two texts; they let a window without
  // decorations be resized from its edges.
  window.addEventListener("mousedown", (event) => {
    if (event.buttons === 1) window.ipc.postMessage("__WEBVIEW_LEFT_MOUSE_DOWN__");
  });
  window.addEventListener("mousemove", () => {
    window.ipc.postMessage("__WEBVIEW_MOUSE_MOVE__");
  });
})();
