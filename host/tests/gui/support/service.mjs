// Starts the real local service on a free loopback port with a throw-away data folder, for
// window tests that need a signed-in interface.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { repoRoot, waitFor } from "./host.mjs";

// `port` fixes the port (voice tests name it in LiveKit's webhook address first); `args` adds
// flags (LiveKit, a web root for a browser peer).
export async function startService({ port = 0, args = [] } = {}) {
  const dataDir = mkdtempSync(path.join(tmpdir(), "quorvel-service-"));
  const binary = path.join(repoRoot, process.env.BUILD_DIR ?? "build", "service/quorvel-service");
  const child = spawn(binary, ["--listen", "127.0.0.1", "--port", String(port), "--data-dir", dataDir, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const origin = await waitFor("the service to listen", () => /listening on (http:\/\/\S+)/.exec(output)?.[1]);
  return {
    origin,
    async register(account) {
      const catalog = await (await fetch(`${origin}/api/legal/catalog`)).json();
      const response = await fetch(`${origin}/api/auth/register`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({
          ...account,
          acceptedLegalDocuments: catalog.documents
            .filter((doc) => doc.requiredForRegistration)
            .map((doc) => ({ slug: doc.slug, version: doc.version })),
        }),
      });
      if (!response.ok) throw new Error(`registration failed: ${response.status} ${await response.text()}`);
    },
    // The service's REST API as the interface calls it; answers parsed, failures thrown.
    async api(method, route, body, token) {
      const response = await fetch(`${origin}/api${route}`, {
        method,
        headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`);
      const text = await response.text();
      return text ? JSON.parse(text) : undefined;
    },
    // Registers the account and signs it in through the API: its access token and user id.
    async signedUp(account) {
      await this.register(account);
      const session = await this.api("POST", "/auth/login", { identifier: account.username, password: account.password });
      return { token: session.accessToken, id: session.user.id };
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
