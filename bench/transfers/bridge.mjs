// Page-to-host cost of a 25 MB `fileBytes` argument over the real bridge of the host window:
// the bytes staged as a request body of the application scheme (what the interface sends) against a JSON array of
// numbers. The upload goes to a closed loopback port, so the figure is transport, decoding and
// a refused connection. Prints `name: value unit` lines.
//
// scripts/with-desktop-session.sh node bench/transfers/bridge.mjs
import { HostSession, freePort, waitFor } from "../../host/tests/gui/support/host.mjs";

const size = 25 * 1024 * 1024;
const session = await HostSession.start();
try {
  await waitFor("the bridge", () => session.execute("return !!window.__QUORVEL_BRIDGE__;"));
  const url = `http://127.0.0.1:${await freePort()}/upload`;
  const measure = (asArray) =>
    session.execute(
      `const bytes = new Uint8Array(${size}).map((_, i) => i & 255);
       const value = arguments[1] ? Array.from(bytes) : bytes;
       const started = performance.now();
       return window.__QUORVEL_BRIDGE__
         .invoke('upload_presigned_post', { url: arguments[0], fields: {}, fileName: 'big.bin', fileBytes: value })
         .then(() => 'ok', (e) => String(e))
         .then((answer) => ({ ms: performance.now() - started, answer }));`,
      [url, asArray],
    );
  const binary = await measure(false);
  const array = await measure(true);
  console.log(`transfers.bridge_25mb.staged_body: ${binary.ms.toFixed(0)} ms`);
  console.log(`transfers.bridge_25mb.json_array: ${array.ms.toFixed(0)} ms`);
  console.log(`transfers.bridge_25mb.ratio: ${(binary.ms / array.ms).toFixed(3)} x`);
  console.log(`transfers.bridge_25mb.answer: ${binary.answer}`);
} finally {
  await session.stop();
}
