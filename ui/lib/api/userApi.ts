import type {
  CurrentUser,
  InvitePreview,
  PresenceStatus,
  ProfileSummary,
  Server,
  ServerEmoji,
  UploadFileDescriptor,
  UploadSession,
  UserNote,
} from "../records";
import { api } from "./client";
import { path } from "./path";

const data = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);

export type UserPatch =
  | { status: PresenceStatus }
  | { displayName: string }
  | { allowDirectMessagesFromNonFriends: boolean };

export const userApi = {
  updateMe: (patch: UserPatch) => data(api.patch<CurrentUser>("/users/me", patch)),
  createAvatarUploadSession: (file: UploadFileDescriptor) =>
    data(
      api.post<UploadSession>("/users/me/avatar/upload-session", {
        fileName: file.fileName,
        contentType: file.contentType,
        size: file.size,
      }),
    ),
  finalizeAvatarUpload: (body: { objectKey: string }) =>
    data(api.post<CurrentUser>("/users/me/avatar/complete", { objectKey: body.objectKey })),
  deleteAvatar: () => data(api.delete<CurrentUser>("/users/me/avatar")),
  getEmojis: () => data(api.get<ServerEmoji[]>("/users/me/emojis")),
  getProfileSummary: (userId: string) => data(api.get<ProfileSummary>(path`/users/${userId}/profile`)),
  getNote: (userId: string) => data(api.get<UserNote>(path`/users/${userId}/note`)),
  saveNote: (userId: string, content: string) => data(api.put<UserNote>(path`/users/${userId}/note`, { content })),
};

export const inviteApi = {
  get: (code: string) => data(api.get<InvitePreview>(path`/invites/${code}`)),
  join: (code: string) => data(api.post<Server>(path`/invites/${code}/join`)),
};
