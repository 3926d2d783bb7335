export { api, isPlatformRestriction } from "./client";
export {
  authorizedFetch,
  bareClient,
  forceSignOut,
  getValidAccessToken,
  refreshSession,
  storeSession,
  type AuthorizedFetchOptions,
  type ValidTokenOptions,
} from "./session";
export { clearStoredSession, readStoredUser, USER_STORAGE_KEY, VOICE_RESUME_STORAGE_KEY } from "./persistedSession";
export { readTokenExpiry, isTokenExpiring } from "./tokens";
export { installTokenStore, localTokenStore, readToken, type TokenName, type TokenStore } from "./tokenStore";
export { installRealtimeControl, type RealtimeControl } from "./realtimeControl";
export { apiOrigin, hubUrl, restBaseUrl, resolveApiOrigin } from "./origin";
export { apiErrorPayload, describeApiError, isTransportFailure, type ServiceErrorBody } from "./errors";
export { authApi, legalApi, type LoginData, type RegisterData } from "./authApi";
export { serverApi, DEFAULT_MEMBER_PAGE_SIZE } from "./serverApi";
export { inviteApi, userApi, type UserPatch } from "./userApi";
export { friendsApi } from "./friendsApi";
export { conversationApi, emojiReference, MESSAGE_PAGE_SIZE } from "./conversationApi";
export { channelVoiceApi, linkPreviewApi, messageApi } from "./messageApi";
export { uploadToPresignedForm, type UploadProgress } from "./presignedUpload";
export { notificationApi } from "./notificationApi";
export { voiceApi } from "./voiceApi";
