import type { AuthResult, LegalCatalog } from "../records";
import { api } from "./client";

export interface RegisterData {
  username: string;
  displayName?: string;
  email: string;
  password: string;
  acceptedLegalDocuments: { slug: string; version: string }[];
}

export interface LoginData {
  identifier: string;
  password: string;
}

export const authApi = {
  register: async (data: RegisterData): Promise<AuthResult> => {
    const body: RegisterData = { ...data };
    const displayName = data.displayName?.trim();
    if (displayName) body.displayName = displayName;
    else delete body.displayName;
    return (await api.post<AuthResult>("/auth/register", body)).data;
  },
  login: async (data: LoginData): Promise<AuthResult> =>
    (await api.post<AuthResult>("/auth/login", { identifier: data.identifier, password: data.password })).data,
  exchangeHandoff: async (code: string): Promise<AuthResult> =>
    (await api.post<AuthResult>("/auth/handoff/exchange", { code })).data,
  refresh: async (token: string): Promise<AuthResult> => (await api.post<AuthResult>("/auth/refresh", { token })).data,
};

export const legalApi = {
  getCatalog: async (): Promise<LegalCatalog> => (await api.get<LegalCatalog>("/legal/catalog")).data,
};
