// Initialisation: the pattern, the command channel and the invoke helper,
// then the page-load notice. The webview runs this in frames too, but only
// the window's top-level document may hold the key or call the host: a
// frame's messages then carry no key, and the host drops them.
(function () {
  "use strict";

  // A frame's window differs from its top; a frame whose parent is of
  // another origin cannot even read the parent's location.
  function is_top_level_document() {
    if (window !== window.top) return false;
    try {
      return window.location.href === window.parent.location.href;
    } catch (_) {
      return false;
    }
  }
  const top_level = is_top_level_document();

  // Pattern.
  Object.defineProperty(window, "__HOST_PATTERN__", {
    value: Object.freeze({ pattern: "brownfield" }),
    writable: false,
  });

  // Channel. The key lives only in this block's constant: the function
  // below names it, so its source text never shows the key itself. It never
  // goes into an object either: the message is written as JSON first, with
  // built-ins taken before any page script runs, and the key is added to
  // that text, so no getter, toJSON or replaced built-in of the page ever
  // sees it. Maps are written as objects, as by __HOST_POST_MESSAGE__.
  if (top_level) {
    const key = __VELMORA_INVOKE_KEY__;
    const key_member = `"__HOST_INVOKE_KEY__":${JSON.stringify(key)}`;
    const stringify = JSON.stringify;
    const replace_maps = __VELMORA_MAP_FORM__;
    const apply = Reflect.apply;
    const slice = String.prototype.slice;
    Object.defineProperty(window, "__HOST_IPC__", {
      value: Object.freeze(function (message) {
        // A key member that the message brings is replaced by the real one.
        const text = stringify(message, function (name, value) {
          if (this === message && name === "__HOST_INVOKE_KEY__") return undefined;
          return replace_maps(name, value);
        });
        // Only an object can carry the key; anything else goes as it is.
        if (typeof text !== "string" || text[0] !== "{") {
          window.ipc.postMessage(text);
          return;
        }
        const members = apply(slice, text, [0, -1]);
        window.ipc.postMessage(`${members}${members === "{" ? "" : ","}${key_member}}`);
      }),
      writable: false,
    });
  }

  // Invoke: a promise-returning call of a host command, answered through
  // two one-shot page functions "_<n>" like the page's own bridge.
  if (top_level) {
    const register_answer = (handler) => {
      const n = crypto.getRandomValues(new Uint32Array(1))[0];
      const name = `_${n}`;
      Object.defineProperty(window, name, {
        value: (value) => {
          Reflect.deleteProperty(window, name);
          handler(value);
        },
        writable: false,
        configurable: true,
      });
      return n;
    };

    // Calls made before __HOST_IPC__ exists wait here, in order, and are
    // tried again every 50 ms.
    const waiting = [];
    const host_ipc_ready = () => typeof window.__HOST_IPC__ === "function";
    const retry = () => {
      if (!host_ipc_ready()) {
        setTimeout(retry, 50);
        return;
      }
      while (waiting.length > 0) window.__HOST_IPC__(waiting.shift());
    };
    const send = (message) => {
      if (waiting.length === 0 && host_ipc_ready()) {
        window.__HOST_IPC__(message);
        return;
      }
      waiting.push(message);
      if (waiting.length === 1) setTimeout(retry, 50);
    };

    Object.defineProperty(window, "__HOST_INVOKE__", {
      value: function (cmd, args = {}) {
        return new Promise((resolve, reject) => {
          let message;
          if (typeof cmd === "string") {
            message = args;
            message.cmd = cmd;
          } else if (typeof cmd === "object" && cmd !== null) {
            message = cmd;
          } else {
            reject(new Error(`unexpected type of \`cmd\`: ${typeof cmd}`));
            return;
          }
          const callback = register_answer((value) => {
            Reflect.deleteProperty(window, `_${error}`);
            resolve(value);
          });
          const error = register_answer((value) => {
            Reflect.deleteProperty(window, `_${callback}`);
            reject(value);
          });
          send({ ...message, callback, error });
        });
      },
      writable: true,
      configurable: true,
    });
  }

  // Page-load notice; the host never answers it.
  if (typeof window.__HOST_INVOKE__ === "function") {
    window.__HOST_INVOKE__("__initialized", { url: window.location.href });
  }
})();
