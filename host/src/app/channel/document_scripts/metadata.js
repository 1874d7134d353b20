// Metadata: the labels of the windows that existed when this window was
// made, and this window's own. The host puts the label in as a JSON string.
(function () {
  "use strict";

  const label = __VELMORA_WINDOW_LABEL__;
  Object.defineProperty(window, "__HOST_METADATA__", {
    value: {
      __windows: [{ label }],
      __currentWindow: { label },
    },
    writable: false,
  });
})();
