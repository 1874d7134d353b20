import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invokeHost, registerCallback, type HostArgs } from "./bridge";

type AnswerFunction = (value: unknown) => void;

function answerFunction(n: number): AnswerFunction | undefined {
  return (window as unknown as Record<string, AnswerFunction | undefined>)[`_${n}`];
}

function answerNames(): string[] {
  return Object.getOwnPropertyNames(window).filter((name) => /^_\d+$/.test(name));
}

// Settles pending promise reactions; an answered call is settled after it.
async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

let hostIpc: ReturnType<typeof vi.fn<(message: HostArgs) => void>>;

beforeEach(() => {
  hostIpc = vi.fn<(message: HostArgs) => void>();
  window.__HOST_IPC__ = hostIpc;
});

afterEach(() => {
  delete window.__HOST_IPC__;
  for (const name of answerNames()) Reflect.deleteProperty(window, name);
  vi.restoreAllMocks();
});

function sentMessage(): HostArgs {
  expect(hostIpc).toHaveBeenCalledTimes(1);
  return hostIpc.mock.calls[0]![0];
}

describe("registerCallback", () => {
  it("names the function after a random u32 in decimal", () => {
    const fixed = (array: Uint32Array) => {
      array[0] = 4294967295;
      return array;
    };
    vi.spyOn(crypto, "getRandomValues").mockImplementation(fixed as typeof crypto.getRandomValues);
    expect(registerCallback(() => {}, true)).toBe(4294967295);
    expect(typeof answerFunction(4294967295)).toBe("function");
  });

  it("defines a property that cannot be assigned but can be deleted", () => {
    const n = registerCallback(() => {}, true);
    const descriptor = Object.getOwnPropertyDescriptor(window, `_${n}`)!;
    expect(descriptor.writable).toBe(false);
    expect(descriptor.configurable).toBe(true);
    expect(Reflect.set(window, `_${n}`, 1)).toBe(false);
    expect(delete (window as unknown as Record<string, unknown>)[`_${n}`]).toBe(true);
    expect(answerFunction(n)).toBeUndefined();
  });

  it("removes a one-shot function before its handler runs", () => {
    let presentDuringHandler: boolean | undefined;
    const handler = vi.fn(() => {
      presentDuringHandler = Object.hasOwn(window, `_${n}`);
    });
    const n = registerCallback(handler, true);
    answerFunction(n)!("answer");
    expect(handler).toHaveBeenCalledWith("answer");
    expect(presentDuringHandler).toBe(false);
    expect(answerFunction(n)).toBeUndefined();
  });

  it("keeps a function that is not one-shot", () => {
    const handler = vi.fn();
    const n = registerCallback(handler, false);
    answerFunction(n)!(1);
    answerFunction(n)!(2);
    expect(handler.mock.calls).toEqual([[1], [2]]);
  });
});

describe("invokeHost", () => {
  it("sends one message: cmd, callback, error, then the arguments in order", () => {
    void invokeHost("rename_profile", { id: "profile_1", name: "Ana" });
    const message = sentMessage();
    expect(Object.keys(message)).toEqual(["cmd", "callback", "error", "id", "name"]);
    expect(message.cmd).toBe("rename_profile");
    expect(message.callback).not.toBe(message.error);
    expect(typeof answerFunction(message.callback as number)).toBe("function");
    expect(typeof answerFunction(message.error as number)).toBe("function");
  });

  it("sends only the three call fields when there are no arguments", () => {
    void invokeHost("get_profiles");
    expect(Object.keys(sentMessage())).toEqual(["cmd", "callback", "error"]);
  });

  it.each([
    { args: { cmd: "other" }, keys: ["cmd", "callback", "error"], field: "cmd", value: "other" },
    { args: { name: "x", callback: 7 }, keys: ["cmd", "callback", "error", "name"], field: "callback", value: 7 },
    { args: { error: "e", id: "a" }, keys: ["cmd", "callback", "error", "id"], field: "error", value: "e" },
  ])("lets an argument named $field take that field's place", ({ args, keys, field, value }) => {
    void invokeHost("create_profile", args);
    const message = sentMessage();
    expect(Object.keys(message)).toEqual(keys);
    expect(message[field]).toBe(value);
  });

  it("resolves with the success value and removes both functions", async () => {
    const result = invokeHost("get_profiles");
    const { callback, error } = sentMessage();
    answerFunction(callback as number)!([{ id: "default" }]);
    await expect(result).resolves.toEqual([{ id: "default" }]);
    expect(answerFunction(callback as number)).toBeUndefined();
    expect(answerFunction(error as number)).toBeUndefined();
  });

  it("rejects with the failure value and removes both functions", async () => {
    const result = invokeHost("switch_profile", { id: "missing" });
    const { callback, error } = sentMessage();
    answerFunction(error as number)!("Profile not found");
    await expect(result).rejects.toBe("Profile not found");
    expect(answerFunction(callback as number)).toBeUndefined();
    expect(answerFunction(error as number)).toBeUndefined();
  });

  it("stays pending, with both functions in place, while the host does not answer", async () => {
    vi.useFakeTimers();
    try {
      const state = { settled: false };
      invokeHost("get_profiles").then(
        () => (state.settled = true),
        () => (state.settled = true),
      );
      vi.advanceTimersByTime(24 * 60 * 60 * 1000);
      await settle();
      expect(state.settled).toBe(false);
      const { callback, error } = sentMessage();
      expect(answerNames().sort()).toEqual([`_${callback}`, `_${error}`].sort());
    } finally {
      vi.useRealTimers();
    }
  });
});
