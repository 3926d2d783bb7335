import axios from "axios";
import { isTextKey, translate, type TextKey, type TextParams } from "../i18n";

export interface ServiceErrorBody {
  code?: string;
  message?: string;
  metadata?: Record<string, unknown>;
}

/** The service's error body of a failed request, or null when the failure carries none. */
export function apiErrorPayload(error: unknown): ServiceErrorBody | null {
  if (!axios.isAxiosError(error)) return null;
  const body: unknown = error.response?.data;
  if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
  const raw = body as Record<string, unknown>;
  const payload: ServiceErrorBody = {};
  if (typeof raw.code === "string") payload.code = raw.code;
  if (typeof raw.message === "string") payload.message = raw.message;
  if (typeof raw.metadata === "object" && raw.metadata !== null && !Array.isArray(raw.metadata)) {
    payload.metadata = raw.metadata as Record<string, unknown>;
  }
  return payload;
}

/** A request that never got an answer: no connection, refused, name lookup, dropped. */
export function isTransportFailure(error: unknown): boolean {
  if (axios.isCancel(error)) return false;
  if (axios.isAxiosError(error)) return !error.response && error.code !== "ERR_CANCELED";
  // fetch rejects with a TypeError when the network fails.
  return error instanceof TypeError;
}

function textParams(metadata: Record<string, unknown> | undefined): Record<string, string | number> {
  const params: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(metadata ?? {})) {
    if (typeof value === "number") params[name] = value;
    else if (typeof value === "string") params[name] = value;
    else if (value !== null && value !== undefined) params[name] = typeof value === "object" ? JSON.stringify(value) : String(value);
  }
  return params;
}

/** Service codes and callers' fallbacks pick keys at run time, so their parameters are checked there. */
const translateAny = translate as (key: TextKey, params?: TextParams) => string;

/**
 * The text to show for any failure: the service code's own text when the tables know it,
 * the network text when no answer came, else the caller's fallback.
 */
export function describeApiError(
  error: unknown,
  fallbackKey: TextKey = "errors.common.unexpected",
  params?: Record<string, string | number>,
): string {
  const payload = apiErrorPayload(error);
  if (payload?.code) {
    const key = `errors.api.${payload.code}`;
    if (isTextKey(key)) return translateAny(key, textParams(payload.metadata));
  }
  if (isTransportFailure(error)) return translate("errors.common.network");
  return translateAny(fallbackKey, params);
}
