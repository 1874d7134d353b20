// The page's bridge to the host's commands. The host answers a call by
// running a script that calls a page-global function named "_" followed by
// a number, so each call defines two such functions, one for success and
// one for failure, and the first answer removes both.

export type HostArgs = Record<string, unknown>;

declare global {
  interface Window {
    // Defined by the host's document scripts in every top-level document.
    __HOST_IPC__?: (message: HostArgs) => void;
  }
}

// Defines a page-global function "_<n>" that passes its argument to
// `handler` and returns n. A one-shot function removes itself before the
// handler runs, so a second answer for the same call finds nothing.
export function registerCallback(handler: (value: unknown) => void, once: boolean): number {
  const n = crypto.getRandomValues(new Uint32Array(1))[0]!;
  const name = `_${n}`;
  Object.defineProperty(window, name, {
    value: (value: unknown) => {
      if (once) Reflect.deleteProperty(window, name);
      handler(value);
    },
    writable: false,
    configurable: true,
  });
  return n;
}

// Calls the host command `cmd`. The promise settles with whatever the host
// answers; there is no time limit, so a call the host never answers stays
// pending for the life of the document.
export function invokeHost<T = unknown>(cmd: string, args: HostArgs = {}): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const callback = registerCallback((value) => {
      Reflect.deleteProperty(window, `_${error}`);
      resolve(value as T);
    }, true);
    const error = registerCallback((value) => {
      Reflect.deleteProperty(window, `_${callback}`);
      reject(value);
    }, true);
    // An argument named like one of the three call fields replaces it in
    // place: a spread keeps the position of a key that already exists.
    window.__HOST_IPC__!({ cmd, callback, error, ...args });
  });
}
