import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { HostSession, waitFor } from "./support/host.mjs";

const bridgeReady = "return !!window.__QUORVEL_BRIDGE__ && document.documentElement.dataset.ready === 'true';";
const refusedCall = /refused a host call from outside the application's top-level document/g;

describe("only the application's top-level document reaches the host", () => {
  let session;

  before(async () => {
    session = await HostSession.start();
    await waitFor("the page's bridge", () => session.execute(bridgeReady));
  });

  after(async () => {
    await session?.stop();
  });

  test("calls posted to the message handler from a frame or around the bridge are refused and logged once", async () => {
    const results = await session.execute(`
      const frame = document.createElement('iframe');
      document.body.append(frame);
      const call = { command: 'plugin:window|is_visible', args: '{}', binary: {} };
      const post = (target, message) => target.webkit.messageHandlers.quorvel.postMessage(message)
        .then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }));
      return Promise.all([
        post(frame.contentWindow, call),
        post(frame.contentWindow, { ...call, key: 'guessed' }),
        post(window, call),
      ]).finally(() => frame.remove());`);
    for (const result of results) {
      assert.deepEqual(result, { ok: false, e: "Error: calls are accepted only from the application page" });
    }
    assert.equal(session.hostLog().match(refusedCall)?.length, 1, session.hostLog());
    // The bridge itself still answers.
    assert.equal(await session.execute("return window.__QUORVEL_BRIDGE__.invoke('plugin:window|is_visible', {});"), true);
  });

  test("nothing loads in a frame, so no frame can script the page's bridge", async () => {
    const sources = [
      { name: "a page of the application's own origin", attribute: "src", value: "/?framed", logged: "quorvel-app://localhost/?framed" },
      { name: "inline frame content", attribute: "srcdoc", value: "<p id=inside>inside</p>", logged: "about:srcdoc" },
      { name: "a blob of the application's origin", attribute: "blob", value: "<p id=inside>inside</p>", logged: "blob:quorvel-app://localhost/" },
      { name: "a data address", attribute: "src", value: "data:text/html,<p id=inside>inside</p>", logged: "data:text/html," },
    ];
    for (const source of sources) {
      const id = await session.execute(`
        const [attribute, value] = arguments;
        const frame = document.createElement('iframe');
        frame.id = 'framed-' + Math.random().toString(36).slice(2);
        if (attribute === 'blob') frame.src = URL.createObjectURL(new Blob([value], { type: 'text/html' }));
        else frame.setAttribute(attribute, value);
        document.body.append(frame);
        return frame.id;`, [source.attribute, source.value]);
      await waitFor(`the refusal of ${source.name}`, () => session.hostLog().includes(`refused to load ${source.logged}`));
      const framed = await session.execute(`
        const frame = document.getElementById(arguments[0]);
        const seen = { href: frame.contentWindow.location.href, body: frame.contentDocument.body?.innerHTML ?? '' };
        frame.remove();
        return seen;`, [id]);
      // Still the empty document every frame starts with: none of the source's own content runs.
      assert.deepEqual(framed, { href: "about:blank", body: "" }, source.name);
    }
    assert.equal(await session.execute("return window.__QUORVEL_BRIDGE__.invoke('plugin:window|is_visible', {});"), true);
  });

  test("the page can still reload itself, and its bridge answers afterwards", async () => {
    await session.execute("window.__beforeReload = true; location.reload(); return null;");
    await waitFor("the reloaded page", () => session.execute(`return !window.__beforeReload && ${bridgeReady.slice(7)}`));
    assert.equal(await session.execute("return window.__QUORVEL_BRIDGE__.invoke('plugin:window|is_visible', {});"), true);
  });
});
