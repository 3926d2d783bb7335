import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeTransport, type Route } from "../../lib/api/testSupport";
import type { AuthResult, LegalDocument } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useSettingsStore } from "../../lib/stores/useSettingsStore";
import { SignInView } from "./SignInView";
import { USERNAME_PATTERN } from "./signInForm";

const doc = (slug: string, required: boolean, extra: Partial<LegalDocument> = {}): LegalDocument => ({
  slug,
  version: `${slug}-v2`,
  title: `${slug} title`,
  summary: `${slug} summary`,
  eyebrow: "Legal",
  updatedAt: "2026-01-15T00:00:00Z",
  requiredForRegistration: required,
  sections: [{ title: "Scope", paragraphs: ["First paragraph."], bullets: ["One point"] }],
  ...extra,
});
const catalog: Route = () => ({ status: 200, body: { documents: [doc("terms", true), doc("guidelines", false), doc("privacy", true)] } });
const result: AuthResult = {
  accessToken: "access",
  refreshToken: "refresh",
  user: {
    id: "u1",
    username: "ada",
    displayName: "Ada",
    email: "ada@example.test",
    avatarUrl: null,
    status: "online",
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
  },
};

beforeEach(() => {
  useSettingsStore.getState().setLocalePreference("en");
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

async function openRegistration() {
  const user = userEvent.setup();
  render(<SignInView />);
  await user.click(screen.getByRole("button", { name: "Register" }));
  return user;
}

async function fillRegistration(user: ReturnType<typeof userEvent.setup>, displayName = "  ") {
  await user.type(screen.getByRole("textbox", { name: /^Username/ }), "Ada.L");
  if (displayName) await user.type(screen.getByRole("textbox", { name: "Display name" }), displayName);
  await user.type(screen.getByRole("textbox", { name: "Email" }), "ada@example.test");
  await user.type(screen.getByLabelText("Password"), "correct horse");
}

describe("SignInView registration", () => {
  it("sends the required agreements in catalog order and signs in", async () => {
    const transport = installFakeTransport({ "GET /legal/catalog": catalog, "POST /auth/register": () => ({ status: 201, body: result }) });
    const user = await openRegistration();
    const boxes = await screen.findAllByRole("checkbox");
    expect(boxes).toHaveLength(2);
    expect(screen.queryByText("guidelines title")).toBeNull();
    await fillRegistration(user);
    for (const box of boxes) await user.click(box);
    await user.click(screen.getByRole("button", { name: "Create account" }));
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
    const sent = transport.seen.find((r) => r.path === "/auth/register")!;
    expect(sent.body).toEqual({
      username: "ada.l",
      email: "ada@example.test",
      password: "correct horse",
      acceptedLegalDocuments: [
        { slug: "terms", version: "terms-v2" },
        { slug: "privacy", version: "privacy-v2" },
      ],
    });
    expect(localStorage.getItem("refreshToken")).toBe("refresh");
  });

  it("with one agreement unticked sends nothing and asks for acceptance", async () => {
    const transport = installFakeTransport({ "GET /legal/catalog": catalog });
    const user = await openRegistration();
    const [first] = await screen.findAllByRole("checkbox");
    await fillRegistration(user, "Ada");
    await user.click(first!);
    await user.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByRole("alert")).toHaveProperty(
      "textContent",
      "You must accept every current agreement to complete registration.",
    );
    expect(transport.count("POST", "/auth/register")).toBe(0);
  });

  it("shows the catalog failure and keeps registration blocked", async () => {
    const transport = installFakeTransport({ "GET /legal/catalog": () => "network-failure" });
    const user = await openRegistration();
    expect(await screen.findByText("The server could not be reached. Check your connection and try again.")).toBeTruthy();
    await fillRegistration(user);
    await user.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("Please try again while the agreements are loading.")).toBeTruthy();
    expect(transport.count("POST", "/auth/register")).toBe(0);
  });

  it("opens an agreement's full text and closes it from the backdrop or the close button", async () => {
    installFakeTransport({ "GET /legal/catalog": catalog });
    const user = await openRegistration();
    const [openTerms] = await screen.findAllByRole("button", { name: /Open text/ });
    await user.click(openTerms!);
    const dialog = await screen.findByRole("dialog", { name: "terms title" });
    expect(within(dialog).getByText("First paragraph.")).toBeTruthy();
    expect(within(dialog).getByRole("listitem").textContent).toBe("One point");
    await user.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(openTerms!);
    await user.click(await screen.findByTestId("legal-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("carries the e-mail over to sign-in and shows a service failure inline", async () => {
    const transport = installFakeTransport({
      "GET /legal/catalog": catalog,
      "POST /auth/login": () => ({ status: 400, body: { code: "auth.invalid_credentials", message: "x" } }),
    });
    const user = await openRegistration();
    await user.type(screen.getByRole("textbox", { name: /^Username/ }), "ada");
    await user.type(screen.getByRole("textbox", { name: "Email" }), "ada@example.test");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(screen.getByRole("textbox", { name: "Username or email" })).toHaveProperty("value", "ada@example.test");
    await user.type(screen.getByLabelText("Password"), "wrong password");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect((await screen.findByRole("alert")).textContent).toBe("The username or password is incorrect.");
    expect(transport.seen.find((r) => r.path === "/auth/login")!.body).toEqual({
      identifier: "ada@example.test",
      password: "wrong password",
    });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});

describe("username rule", () => {
  const rule = new RegExp(`^(?:${USERNAME_PATTERN})$`, "v");
  it.each([
    ["ada", true],
    ["ada.lovelace", true],
    ["a-b_c.d9", true],
    ["a..b", false],
    [".ada", false],
    ["ada-", false],
    ["Ada", false],
    ["ada lovelace", false],
    ["çağrı", false],
  ])("%s matches: %s", (name, ok) => {
    expect(rule.test(name)).toBe(ok);
  });
});
