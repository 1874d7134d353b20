import { readFileSync } from "node:fs";
import { join } from "node:path";
import { JSDOM, type DOMWindow } from "jsdom";
import { afterEach, describe, expect, it, vi } from "vitest";

// The host's document scripts, loaded and filled in as the host does: the
// map form goes in, and each other placeholder identifier becomes a string
// literal.
// They run in the order that the host's list gives, one file name a line.
const scriptDirectory = join(import.meta.dirname, "../../host/src/app/channel/document_scripts");
const scriptFiles = readFileSync(join(scriptDirectory, "running_order.txt"), "utf8")
  .split("\n")
  .filter((line) => line.trim() !== "");
const sources = scriptFiles.map((file) => readFileSync(join(scriptDirectory, file), "utf8"));
const mapForm = readFileSync(join(scriptDirectory, "map_form.js"), "utf8");

// A Z85 text holds characters that need care in a script string.
const KEY = "x.-:+=^!/*?&<>()[]{}";
const ORIGIN_URL = "https://velmora.localhost/";

function filledScripts(key = KEY, label = "main"): string[] {
  return sources.map((source) =>
    source
      .replaceAll("__VELMORA_MAP_FORM__", mapForm)
      .replaceAll("__VELMORA_INVOKE_KEY__", JSON.stringify(key))
      .replaceAll("__VELMORA_WINDOW_LABEL__", JSON.stringify(label)),
  );
}

// A window's page globals as the scripts and the tests see them.
type PageWindow = DOMWindow & Record<string, any>;

interface Page {
  window: PageWindow;
  posted: unknown[];
}

// Gives `window` a stand-in for WebKit's "ipc" script message handler.
function withHandler(window: PageWindow): Page {
  const posted: unknown[] = [];
  window.webkit = { messageHandlers: { ipc: { postMessage: (text: unknown) => posted.push(text) } } };
  return { window, posted };
}

function runScripts(window: PageWindow): void {
  for (const script of filledScripts()) window.eval(script);
}

function newWindow(): PageWindow {
  const dom = new JSDOM("<!doctype html><html><body></body></html>", {
    url: ORIGIN_URL,
    runScripts: "outside-only",
  });
  return dom.window as PageWindow;
}

function topLevelPage(): Page {
  const page = withHandler(newWindow());
  runScripts(page.window);
  return page;
}

function framePage(): { top: Page; frame: Page } {
  const top = withHandler(newWindow());
  const iframe = top.window.document.createElement("iframe");
  top.window.document.body.appendChild(iframe);
  const frame = withHandler(iframe.contentWindow as unknown as PageWindow);
  runScripts(frame.window);
  return { top, frame };
}

function parsed(page: Page): Record<string, unknown>[] {
  return page.posted.map((text) => JSON.parse(text as string));
}

function answerNames(window: PageWindow): string[] {
  return Object.getOwnPropertyNames(window).filter((name) => /^_\d+$/.test(name));
}

// Every text reachable from the values that `names` hold on `window`: string
// values, property names and the source text of every function, walking
// objects, their prototypes and accessors.
function reachableTexts(window: PageWindow, names: string[]): string[] {
  const texts: string[] = [];
  const seen = new Set<unknown>();
  const functionSource = window.Function.prototype.toString;
  const visit = (value: unknown, depth: number): void => {
    if (typeof value === "string") texts.push(value);
    if ((typeof value !== "object" && typeof value !== "function") || value === null) return;
    if (seen.has(value) || depth > 6) return;
    seen.add(value);
    if (typeof value === "function") texts.push(functionSource.call(value));
    for (const key of Reflect.ownKeys(value)) {
      texts.push(String(key));
      const descriptor = Reflect.getOwnPropertyDescriptor(value, key)!;
      visit(descriptor.value, depth + 1);
      visit(descriptor.get, depth + 1);
      visit(descriptor.set, depth + 1);
    }
    visit(Reflect.getPrototypeOf(value), depth + 1);
  };
  for (const name of names) visit(Reflect.getOwnPropertyDescriptor(window, name)?.value, 0);
  return texts;
}

// The names that the scripts added to `window`, compared with a window
// that has not run them.
function addedNames(window: PageWindow): string[] {
  const plain = new Set(Object.getOwnPropertyNames(withHandler(newWindow()).window));
  return Object.getOwnPropertyNames(window).filter((name) => !plain.has(name));
}

afterEach(() => {
  vi.useRealTimers();
});

describe("document scripts in the top-level document", () => {
  it("posts the page-load notice with the document's address and the key", () => {
    const page = topLevelPage();
    const [notice, ...rest] = parsed(page);
    expect(rest).toEqual([]);
    expect(notice).toMatchObject({ cmd: "__initialized", url: ORIGIN_URL, __HOST_INVOKE_KEY__: KEY });
    expect(typeof notice!.callback).toBe("number");
    expect(typeof notice!.error).toBe("number");
    // The notice is never answered, so its answer functions stay.
    expect(answerNames(page.window).sort()).toEqual([`_${notice!.callback}`, `_${notice!.error}`].sort());
  });

  it("defines the host's globals not writable, frozen where they are functions or records", () => {
    const { window } = topLevelPage();
    const cases = [
      { name: "ipc", frozen: true },
      { name: "__HOST_POST_MESSAGE__", frozen: false },
      { name: "__HOST_METADATA__", frozen: false },
      { name: "__HOST_PATTERN__", frozen: true },
      { name: "__HOST_IPC__", frozen: true },
    ];
    for (const { name, frozen } of cases) {
      const descriptor = Object.getOwnPropertyDescriptor(window, name);
      expect(descriptor, name).toBeDefined();
      expect(descriptor!.writable, name).toBe(false);
      expect(Reflect.set(window, name, 1), name).toBe(false);
      if (frozen) expect(Object.isFrozen(descriptor!.value), name).toBe(true);
    }
    expect(() => window.eval('"use strict"; window.__HOST_IPC__ = () => {};')).toThrow(/read only/);
    expect(Object.getOwnPropertyDescriptor(window, "__HOST_INVOKE__")!.writable).toBe(true);
  });

  it("describes the window and the pattern", () => {
    const { window } = topLevelPage();
    expect(JSON.parse(JSON.stringify(window.__HOST_METADATA__))).toEqual({
      __windows: [{ label: "main" }],
      __currentWindow: { label: "main" },
    });
    expect(JSON.parse(JSON.stringify(window.__HOST_PATTERN__))).toEqual({ pattern: "brownfield" });
  });

  it("posts the message given to __HOST_IPC__ as JSON with the key", () => {
    const page = topLevelPage();
    page.posted.length = 0;
    const message = { cmd: "get_profiles", callback: 1, error: 2 };
    page.window.__HOST_IPC__!(message);
    expect(page.posted).toEqual([`{"cmd":"get_profiles","callback":1,"error":2,"__HOST_INVOKE_KEY__":${JSON.stringify(KEY)}}`]);
  });

  it("keeps the key from a page that hooks what the message goes through", () => {
    const page = topLevelPage();
    const { window } = page;
    page.posted.length = 0;
    // Everything a page script could replace or attach after the document
    // scripts ran, each recording what it is shown.
    const seen: unknown[] = [];
    window.eval(`
      const seen = [];
      window.__seen = seen;
      const original = JSON.stringify;
      JSON.stringify = (...args) => { seen.push(args[0]); return original(...args); };
      Object.prototype.toJSON = function () { seen.push(this); return this; };
      Object.defineProperty(Map, Symbol.hasInstance, { value: (v) => { seen.push(v); return false; } });
      Object.fromEntries = (v) => { seen.push(v); return {}; };
      window.webkit = { messageHandlers: { ipc: { postMessage: (t) => seen.push(t) } } };
    `);
    const message = window.eval(`({
      cmd: "get_profiles", callback: 1, error: 2, __HOST_INVOKE_KEY__: "forged",
      set extra(v) { window.__seen.push(v); }, get echo() { return "e"; },
    })`) as Record<string, unknown>;
    window.__HOST_IPC__!(message);
    window.eval("delete Object.prototype.toJSON");
    seen.push(...window.__seen, message, Object.keys(message));

    // The real handler got the message with the real key in place of the
    // forged one; nothing the page can reach ever held the key.
    expect(parsed(page)).toEqual([{ cmd: "get_profiles", callback: 1, error: 2, echo: "e", __HOST_INVOKE_KEY__: KEY }]);
    expect(JSON.stringify(seen, (_k, v) => (typeof v === "object" && v !== null ? { ...v } : v))).not.toContain(KEY);
    expect(message.__HOST_INVOKE_KEY__).toBe("forged");
  });

  it("writes every Map, nested ones too, as an object with the same entries", () => {
    const page = topLevelPage();
    page.posted.length = 0;
    const message = page.window.eval(`({
      cmd: "c", callback: 1, error: 2,
      options: new Map([["a", 1], ["b", new Map([["c", [new Map([["d", true]])]]])]]),
    })`);
    page.window.__HOST_POST_MESSAGE__(message);
    expect(parsed(page)).toEqual([
      { cmd: "c", callback: 1, error: 2, options: { a: 1, b: { c: [{ d: true }] } } },
    ]);
  });

  it("never shows the key in a page-global value, property name or function source", () => {
    const { window, posted } = topLevelPage();
    // The key did go into the scripts: the notice carried it.
    expect(posted.join("")).toContain(JSON.stringify(KEY).slice(1, -1));
    const names = addedNames(window);
    expect(names).toEqual(expect.arrayContaining(["ipc", "__HOST_IPC__", "__HOST_INVOKE__"]));
    const texts = reachableTexts(window, names);
    expect(texts.filter((text) => text.includes(KEY))).toEqual([]);
    expect(window.document.documentElement.outerHTML).not.toContain(KEY);
  });

  it("finds a planted key with the same scan", () => {
    const { window } = topLevelPage();
    window.eval(`window.__planted = { deep: [function () { return ${JSON.stringify(KEY)}; }] };`);
    const texts = reachableTexts(window, addedNames(window));
    expect(texts.some((text) => text.includes(KEY))).toBe(true);
  });

  it.each([
    { type: "mousedown", buttons: 1, posts: ["__WEBVIEW_LEFT_MOUSE_DOWN__"] },
    { type: "mousedown", buttons: 2, posts: [] },
    { type: "mousedown", buttons: 3, posts: [] },
    { type: "mousemove", buttons: 0, posts: ["__WEBVIEW_MOUSE_MOVE__"] },
  ])("posts $posts for a $type with buttons $buttons", ({ type, buttons, posts }) => {
    const page = topLevelPage();
    page.posted.length = 0;
    page.window.document.body.dispatchEvent(new page.window.MouseEvent(type, { buttons, bubbles: true }));
    expect(page.posted).toEqual(posts);
  });
});

describe("__HOST_INVOKE__", () => {
  function invokePage(): Page {
    const page = topLevelPage();
    page.posted.length = 0;
    return page;
  }

  it("sends the arguments with cmd, callback and error and settles through the answer functions", async () => {
    const page = invokePage();
    const success = page.window.__HOST_INVOKE__("switch_profile", { id: "p" });
    const failure = page.window.__HOST_INVOKE__("delete_profile", { id: "q" });
    const [first, second] = parsed(page);
    expect(first).toMatchObject({ id: "p", cmd: "switch_profile", __HOST_INVOKE_KEY__: KEY });
    expect(second).toMatchObject({ id: "q", cmd: "delete_profile" });

    page.window[`_${first!.callback}`]({ id: "p" });
    page.window[`_${second!.error}`]("Cannot delete");
    await expect(success).resolves.toEqual({ id: "p" });
    await expect(failure).rejects.toBe("Cannot delete");
    for (const n of [first!.callback, first!.error, second!.callback, second!.error]) {
      expect(Object.hasOwn(page.window, `_${n}`)).toBe(false);
    }
  });

  it("defines answer functions that cannot be assigned but can be deleted", () => {
    const page = invokePage();
    void page.window.__HOST_INVOKE__("get_profiles");
    const [message] = parsed(page);
    for (const n of [message!.callback, message!.error]) {
      const descriptor = Object.getOwnPropertyDescriptor(page.window, `_${n}`)!;
      expect(descriptor.writable).toBe(false);
      expect(descriptor.configurable).toBe(true);
    }
  });

  it("takes an object given as cmd as the whole message", () => {
    const page = invokePage();
    void page.window.__HOST_INVOKE__({ cmd: "get_active_profile", extra: 1 });
    expect(parsed(page)[0]).toMatchObject({ cmd: "get_active_profile", extra: 1 });
  });

  it.each([[42], [null], [undefined], [true]])("rejects a cmd of %s and sends nothing", async (cmd) => {
    const page = invokePage();
    const before = answerNames(page.window);
    await expect(page.window.__HOST_INVOKE__(cmd, {})).rejects.toThrow(/unexpected type/);
    expect(page.posted).toEqual([]);
    expect(answerNames(page.window)).toEqual(before);
  });

  it("keeps calls made before __HOST_IPC__ exists and retries them every 50 ms", () => {
    vi.useFakeTimers();
    const page = withHandler(newWindow());
    // Hold back the definition of __HOST_IPC__ until the test gives it.
    const realDefine = page.window.Object.defineProperty;
    let defineHostIpc: (() => void) | undefined;
    page.window.Object.defineProperty = ((target: object, name: PropertyKey, descriptor: PropertyDescriptor) => {
      if (name !== "__HOST_IPC__") return realDefine(target, name, descriptor);
      defineHostIpc = () => realDefine(target, name, descriptor);
      return target;
    }) as typeof realDefine;
    runScripts(page.window);
    page.window.Object.defineProperty = realDefine;
    expect(defineHostIpc).toBeDefined();

    void page.window.__HOST_INVOKE__("get_profiles");
    vi.advanceTimersByTime(200);
    expect(page.posted).toEqual([]);

    defineHostIpc!();
    vi.advanceTimersByTime(49);
    expect(page.posted).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(parsed(page).map((message) => message.cmd)).toEqual(["__initialized", "get_profiles"]);

    // Once the queue is empty, a call goes out at once.
    void page.window.__HOST_INVOKE__("get_active_profile");
    expect(parsed(page).map((message) => message.cmd)).toEqual(["__initialized", "get_profiles", "get_active_profile"]);
  });
});

describe("document scripts in a frame", () => {
  it("define neither the channel nor the invoke helper, hold no key and post nothing", () => {
    const { top, frame } = framePage();
    expect(frame.window.top).toBe(top.window);
    for (const name of ["__HOST_IPC__", "__HOST_INVOKE__"]) {
      expect(Object.hasOwn(frame.window, name), name).toBe(false);
    }
    expect(answerNames(frame.window)).toEqual([]);
    expect(frame.posted).toEqual([]);
    expect(top.posted).toEqual([]);
    const texts = reachableTexts(frame.window, Object.getOwnPropertyNames(frame.window));
    expect(texts.filter((text) => text.includes(KEY))).toEqual([]);
  });

  it("still define the transport, post, metadata and pattern globals", () => {
    const { frame } = framePage();
    for (const name of ["ipc", "__HOST_POST_MESSAGE__", "__HOST_METADATA__", "__HOST_PATTERN__"]) {
      expect(Object.hasOwn(frame.window, name), name).toBe(true);
    }
    frame.window.__HOST_POST_MESSAGE__({ cmd: "get_profiles", callback: 1, error: 2 });
    expect(parsed(frame)).toEqual([{ cmd: "get_profiles", callback: 1, error: 2 }]);
  });
});
