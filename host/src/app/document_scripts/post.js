// Post: turns a message object into JSON text and hands it to the
// transport. A Map has no JSON form of its own, so it is written as a plain
// object with the same entries.
(function () {
  "use strict";

  function replace_maps(_key, value) {
    return value instanceof Map ? Object.fromEntries(value) : value;
  }

  Object.defineProperty(window, "__HOST_POST_MESSAGE__", {
    value: function (message) {
      window.ipc.postMessage(JSON.stringify(message, replace_maps));
    },
    writable: false,
  });
})();
