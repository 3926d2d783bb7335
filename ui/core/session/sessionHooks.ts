/**
 * Sign-out and the desktop handoff reach into features that load after the session
 * (the voice engine, the invite intake of the shell). Those features install their
 * operations here; until they do, the steps are skipped.
 */
type VoiceExit = () => Promise<void>;
type InviteIntake = (inviteCode: string) => Promise<void>;

let voiceExit: VoiceExit | null = null;
let inviteIntake: InviteIntake | null = null;

export function installVoiceExit(next: VoiceExit | null): void {
  voiceExit = next;
}

export function installInviteIntake(next: InviteIntake | null): void {
  inviteIntake = next;
}

/** Leaves the active voice session, if any; a failure never holds up the sign-out. */
export async function leaveVoiceForSignOut(): Promise<void> {
  try {
    await voiceExit?.();
  } catch (error) {
    console.warn("leaving voice during sign-out failed", error);
  }
}

export async function openInviteFromHandoff(inviteCode: string): Promise<void> {
  await inviteIntake?.(inviteCode);
}
