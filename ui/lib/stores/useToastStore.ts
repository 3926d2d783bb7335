import { create } from "zustand";

export type ToastType = "success" | "error" | "info";

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export interface ToastState {
  toasts: Toast[];
  add(message: string, type?: ToastType): string;
  remove(id: string): void;
}

export const TOAST_LIFETIME_MS = 4000;

const randomId = () => Math.random().toString(36).slice(2, 10) + Date.now().toString(36);

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  add: (message, type = "info") => {
    let id = randomId();
    while (get().toasts.some((t) => t.id === id)) id = randomId();
    set((s) => ({ toasts: [...s.toasts, { id, message, type }] }));
    setTimeout(() => get().remove(id), TOAST_LIFETIME_MS);
    return id;
  },
  remove: (id) =>
    set((s) => {
      const toasts = s.toasts.filter((t) => t.id !== id);
      return toasts.length === s.toasts.length ? s : { toasts };
    }),
}));

export const toast = {
  success: (message: string) => useToastStore.getState().add(message, "success"),
  error: (message: string) => useToastStore.getState().add(message, "error"),
  info: (message: string) => useToastStore.getState().add(message, "info"),
};
