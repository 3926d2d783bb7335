import type { NotificationItem } from "../records";

/**
 * Features that build on the hub (servers, voice, notifications) hand it their operations
 * here, so the core never imports a feature folder. Until a feature installs its part, the
 * events that need it do only their store work.
 */
export interface VoiceLink {
  leaveVoiceChannel(): Promise<unknown> | unknown;
  joinVoiceChannel(channelId: string): Promise<unknown> | unknown;
  syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<unknown> | unknown;
  refreshConversationVoiceParticipants(conversationId: string): Promise<unknown> | unknown;
}

type StructureRefresh = (serverId: string) => Promise<unknown> | unknown;
type NotificationOffer = (item: NotificationItem) => Promise<unknown> | unknown;

let structureRefresh: StructureRefresh | null = null;
let voiceLink: Partial<VoiceLink> = {};
let notificationOffer: NotificationOffer | null = null;

/** The servers feature's snapshot reload, run for layout, role, member and server events. */
export function onServerStructureChange(handler: StructureRefresh | null): void {
  structureRefresh = handler;
}

/** The voice engine's operations used by voice and moderation events. */
export function installVoiceLink(link: Partial<VoiceLink> | null): void {
  voiceLink = link ?? {};
}

/** How a new notification is offered as a desktop notification. */
export function onNotificationArrival(handler: NotificationOffer | null): void {
  notificationOffer = handler;
}

export const integrations = {
  structureRefresh: () => structureRefresh,
  voice: () => voiceLink,
  notificationOffer: () => notificationOffer,
};
