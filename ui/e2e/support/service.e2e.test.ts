// The helper every end-to-end test starts the service with: a free port, a throw-away data
// folder, the built interface at `/`, and a stop that leaves no process behind.
import { existsSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { startService, type RunningService } from "./service";

let running: RunningService | undefined;
afterEach(async () => {
  await running?.stop();
  running = undefined;
});

async function json(origin: string, path: string, init?: RequestInit) {
  const response = await fetch(origin + path, { ...init, headers: { "Content-Type": "application/json", ...init?.headers } });
  return { status: response.status, body: await response.json() };
}

describe("startService", () => {
  it("serves the API and the built interface from one loopback origin, then removes its data", async () => {
    running = await startService({ webRoot: true });
    expect(running.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);

    const catalog = await json(running.origin, "/api/legal/catalog");
    expect(catalog.status).toBe(200);
    expect(catalog.body.documents.length).toBeGreaterThanOrEqual(3);

    const page = await fetch(running.origin + "/some/client/route");
    expect(page.status).toBe(200);
    expect(page.headers.get("content-type")).toContain("text/html");

    const dataDir = running.dataDir;
    await running.stop();
    expect(existsSync(dataDir)).toBe(false);
    expect(running.log()).toContain("GET /api/legal/catalog 200");
  });

  it("restricts and lifts an account through the admin subcommand", async () => {
    running = await startService({ accessTokenTtlSeconds: 60 });
    const catalog = await json(running.origin, "/api/legal/catalog");
    const accepted = catalog.body.documents
      .filter((d: { requiredForRegistration: boolean }) => d.requiredForRegistration)
      .map((d: { slug: string; version: string }) => ({ slug: d.slug, version: d.version }));
    const registered = await json(running.origin, "/api/auth/register", {
      method: "POST",
      body: JSON.stringify({ username: "ada", email: "ada@example.com", password: "correct horse", acceptedLegalDocuments: accepted }),
    });
    expect(registered.status).toBe(200);
    const auth = { Authorization: `Bearer ${registered.body.accessToken}` };

    await running.restrictAccount("ada");
    const restricted = await json(running.origin, "/api/users/me", { headers: auth });
    expect(restricted.status).toBe(403);
    expect(restricted.body.message).toContain("platform-wide");

    await running.liftRestriction("ada");
    expect((await json(running.origin, "/api/users/me", { headers: auth })).status).toBe(200);
    await expect(running.restrictAccount("nobody")).rejects.toThrow(/no account matches/);
  });
});
