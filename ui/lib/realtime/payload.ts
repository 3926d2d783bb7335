import { isPresenceStatus, type PresenceStatus } from "../records";

/** Readers for event payloads: the service's word is outside input, checked before use. */
export type Payload = Record<string, unknown>;

export const isPayload = (value: unknown): value is Payload => typeof value === "object" && value !== null && !Array.isArray(value);

export const text = (p: Payload, name: string): string | null => {
  const value = p[name];
  return typeof value === "string" && value !== "" ? value : null;
};

export const optionalText = (p: Payload, name: string): string | undefined => {
  const value = p[name];
  return typeof value === "string" ? value : undefined;
};

export const textOrNull = (p: Payload, name: string): string | null => {
  const value = p[name];
  return typeof value === "string" ? value : null;
};

export const flag = (p: Payload, name: string): boolean | null => {
  const value = p[name];
  return typeof value === "boolean" ? value : null;
};

/** Another user's status: one of the four values, anything else shows as offline. */
export const status = (p: Payload, name: string): PresenceStatus => {
  const value = p[name];
  return isPresenceStatus(value) ? value : "offline";
};
