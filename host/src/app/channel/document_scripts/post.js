// Post: turns a message object into JSON text and hands it to the
// transport. A Map has no JSON form of its own, so it is written as a plain
// object with the same entries.
(function () {
  "use strict";

  const stringify = JSON.stringify;
  const replace_maps = __VELMORA_MAP_FORM__;

  Object.defineProperty(window, "__HOST_POST_MESSAGE__", {
    value: function (message) {
      window.ipc.postMessage(stringify(message, replace_maps));
    },
    writable: false,
  });
})();
