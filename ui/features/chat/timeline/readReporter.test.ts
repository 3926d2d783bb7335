import { describe, expect, it } from "vitest";
import { ReadReporter, type ReadView } from "./readReporter";

/** A reporter whose requests the test answers one by one. */
function harness(initial: ReadView) {
  const view: ReadView = { ...initial };
  const posted: string[] = [];
  const pending: { resolve(id: string | null): void; reject(error: unknown): void }[] = [];
  const reporter = new ReadReporter({
    view: () => view,
    post: (id) => {
      posted.push(id);
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    },
  });
  const settle = async (outcome: "ok" | "fail", answer?: string | null) => {
    const request = pending.shift()!;
    if (outcome === "ok") request.resolve(answer === undefined ? posted[posted.length - 1]! : answer);
    else request.reject(new Error("service down"));
    await Promise.resolve();
    await Promise.resolve();
  };
  return { view, posted, reporter, settle };
}

describe("read reporter", () => {
  it("folds two arrivals during a running request into one request for the newest id", async () => {
    const h = harness({ newestId: "m1", atBottom: true });
    h.reporter.poke();
    h.view.newestId = "m2";
    h.reporter.poke();
    h.view.newestId = "m3";
    h.reporter.poke();
    expect(h.posted).toEqual(["m1"]);
    await h.settle("ok", "m1");
    expect(h.posted).toEqual(["m1", "m3"]);
    await h.settle("ok", "m3");
    h.reporter.poke();
    expect(h.posted).toEqual(["m1", "m3"]);
    expect(h.reporter.lastReadId).toBe("m3");
  });

  it.each([
    ["no message", { newestId: null, atBottom: true }, null],
    ["reading higher up", { newestId: "m1", atBottom: false }, null],
    ["already read", { newestId: "m1", atBottom: true }, "m1"],
  ] as const)("sends nothing with %s", (_label, view, lastRead) => {
    const h = harness(view);
    h.reporter.setLastRead(lastRead);
    h.reporter.poke();
    expect(h.posted).toEqual([]);
  });

  it("does not follow up when the view left the bottom while the request ran", async () => {
    const h = harness({ newestId: "m1", atBottom: true });
    h.reporter.poke();
    h.view.newestId = "m2";
    h.view.atBottom = false;
    await h.settle("ok");
    expect(h.posted).toEqual(["m1"]);
  });

  it("does not retry a failed request on its own; the next arrival does", async () => {
    const h = harness({ newestId: "m1", atBottom: true });
    h.reporter.poke();
    await h.settle("fail");
    expect(h.posted).toEqual(["m1"]);
    expect(h.reporter.inFlightId).toBeNull();
    h.view.newestId = "m2";
    h.reporter.poke();
    expect(h.posted).toEqual(["m1", "m2"]);
  });

  it("an answer naming no message counts the reported one as read", async () => {
    const h = harness({ newestId: "m1", atBottom: true });
    h.reporter.poke();
    await h.settle("ok", null);
    h.reporter.poke();
    expect(h.posted).toEqual(["m1"]);
  });

  it("a stopped reporter sends no follow-up", async () => {
    const h = harness({ newestId: "m1", atBottom: true });
    h.reporter.poke();
    h.view.newestId = "m2";
    h.reporter.stop();
    await h.settle("ok");
    h.reporter.poke();
    expect(h.posted).toEqual(["m1"]);
  });
});
