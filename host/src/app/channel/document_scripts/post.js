// Post: turns a message object into JSON text and hands it to the
// transport. A Map has no JSON form of its own, so it is written as a plain
// object with the same entries.
(function () {
  "use strict";

  const stringify = JSON.stringify;
  const from_entries = Object.fromEntries;
  const map_size = Object.getOwnPropertyDescriptor(Map.prototype, "size").get;
  const apply = Reflect.apply;

  // A brand check: only a real Map has the internal slot that "size" reads.
  function is_map(value) {
    if (value === null || typeof value !== "object") return false;
    try {
      apply(map_size, value, []);
      return true;
    } catch (_) {
      return false;
    }
  }

  function replace_maps(_key, value) {
    return is_map(value) ? from_entries(value) : value;
  }

  Object.defineProperty(window, "__HOST_POST_MESSAGE__", {
    value: function (message) {
      window.ipc.postMessage(stringify(message, replace_maps));
    },
    writable: false,
  });
})();
