import { useEffect } from "react";
import { hostInvoke, hostListen, isDesktopHost, type TrayActionPayload } from "../lib/bridge";
import { translate } from "../lib/i18n";
import { isPresenceStatus } from "../lib/records";
import { setPresence } from "../features/presence";
import { exchangeHandoffCode } from "../features/session";
import { useAuthStore } from "../lib/stores/useAuthStore";
import { usePresenceStore } from "../lib/stores/usePresenceStore";
import { toast } from "../lib/stores/useToastStore";
import { firstDeepLinkTarget, type DeepLinkTarget } from "./deepLinks";
import { openInviteCode, receiveInviteCode, useInviteIntakeStore } from "./inviteIntake";

/** Runs what a desktop link asks for: a sign-in handoff (then its invite) or an invite. */
export async function followDeepLink(target: DeepLinkTarget): Promise<void> {
  if (target.handoffCode) await signInByHandoff(target.handoffCode, target.inviteCode);
  else if (target.inviteCode) await receiveInviteCode(target.inviteCode);
}

/** A handoff link may carry an invite: it opens once the exchange has signed the user in. */
async function signInByHandoff(code: string, inviteCode: string | null): Promise<void> {
  if (!(await exchangeHandoffCode(code)) || !inviteCode) return;
  try {
    await openInviteCode(inviteCode);
  } catch (error) {
    console.warn("[app] opening the invite that came with the handoff failed", error);
  }
}

const trimmedParam = (params: URLSearchParams, name: string): string | null => {
  const value = params.get(name)?.trim() ?? "";
  return value === "" ? null : value;
};

/**
 * The service's web site sends people here with `?code=` (a sign-in handoff) and/or
 * `?invite=`. Both leave the address at once, so a reload or a shared address never repeats them.
 */
export function takePageAddressParams(): { code: string | null; invite: string | null } {
  const url = new URL(window.location.href);
  const code = trimmedParam(url.searchParams, "code");
  const invite = trimmedParam(url.searchParams, "invite");
  if (url.searchParams.has("code") || url.searchParams.has("invite")) {
    url.searchParams.delete("code");
    url.searchParams.delete("invite");
    window.history.replaceState(window.history.state, "", url.pathname + url.search + url.hash);
  }
  return { code, invite };
}

export function usePageAddressIntake(): void {
  useEffect(() => {
    const { code, invite } = takePageAddressParams();
    if (code) void signInByHandoff(code, invite);
    else if (invite) useInviteIntakeStore.getState().hold(invite);
  }, []);
}

export function usePendingInviteOnSignIn(): void {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const pending = useInviteIntakeStore((s) => s.pendingInviteCode);
  useEffect(() => {
    if (!isAuthenticated || pending === null) return;
    const code = useInviteIntakeStore.getState().take();
    if (code) void openInviteCode(code);
  }, [isAuthenticated, pending]);
}

/** The tray menu shows whether someone is signed in and which presence they chose. */
export function useTrayMirror(): void {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const presencePreference = usePresenceStore((s) => s.preference);
  useEffect(() => {
    if (!isDesktopHost()) return;
    hostInvoke("sync_tray_menu_state", { isAuthenticated, presencePreference }).catch((error: unknown) =>
      console.error("[app] tray menu sync failed", error),
    );
  }, [isAuthenticated, presencePreference]);
}

export function handleTrayAction(payload: unknown): void {
  if (typeof payload !== "object" || payload === null) return;
  const { kind, presence } = payload as Partial<TrayActionPayload>;
  if (kind === "logout") {
    useAuthStore.getState().logout().catch((error: unknown) => console.error("[app] sign-out from the tray failed", error));
  } else if (kind === "setPresence" && isPresenceStatus(presence)) {
    setPresence(presence).catch((error: unknown) => console.error("[app] presence from the tray failed", error));
  }
}

export function useTrayActions(): void {
  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    let unlisten: (() => void) | null = null;
    void hostListen("quorvel://tray-action", handleTrayAction).then((stop) => {
      if (live) unlisten = stop;
      else stop();
    });
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
}

/** Links of the app's scheme that the desktop received: later deliveries, then the ones it started with. */
export function useHostDeepLinks(): void {
  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    let unlisten: (() => void) | null = null;
    const follow = (links: unknown) => {
      const target = firstDeepLinkTarget(links);
      if (target) void followDeepLink(target);
    };
    void (async () => {
      try {
        const stop = await hostListen<unknown>("deep-link://new-url", (links) => {
          if (live) follow(links);
        });
        if (!live) {
          stop();
          return;
        }
        unlisten = stop;
        const current = await hostInvoke<unknown>("plugin:deep-link|get_current");
        if (live) follow(current);
      } catch (error) {
        console.error("[app] deep link bootstrap failed", error);
        toast.error(translate("app.updater.deepLinkFailed"));
      }
    })();
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
}
