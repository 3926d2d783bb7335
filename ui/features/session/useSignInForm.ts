import { useCallback, useEffect, useRef, useState } from "react";
import { authApi, legalApi } from "../../lib/api/authApi";
import { describeApiError } from "../../lib/api/errors";
import { translate } from "../../lib/i18n";
import type { LegalDocument } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import {
  initialSignInState,
  readLegalDocuments,
  registrationBlock,
  registrationBody,
  setAgreement,
  switchMode,
  type SignInFormState,
} from "./signInForm";

export type TextField = "username" | "displayName" | "email" | "identifier" | "password";

export function useSignInForm() {
  const [state, setState] = useState<SignInFormState>(initialSignInState);
  const latest = useRef(state);
  const submitting = useRef(false);
  useEffect(() => {
    latest.current = state;
  }, [state]);

  const needsCatalog = state.isRegisterMode && state.legalDocuments.length === 0;
  useEffect(() => {
    if (!needsCatalog) return;
    // A load whose view left register mode (or went away) before it finished is ignored.
    let current = true;
    setState((s) => ({ ...s, legalLoading: true, legalError: "" }));
    legalApi
      .getCatalog()
      .then((catalog) => {
        if (current) setState((s) => ({ ...s, legalDocuments: readLegalDocuments(catalog), legalLoading: false }));
      })
      .catch((error: unknown) => {
        if (current)
          setState((s) => ({
            ...s,
            legalError: describeApiError(error, "login.error.legalUnavailable"),
            legalLoading: false,
          }));
      });
    return () => {
      current = false;
      setState((s) => (s.legalLoading ? { ...s, legalLoading: false } : s));
    };
  }, [needsCatalog]);

  const setField = useCallback((field: TextField, value: string) => {
    setState((s) => ({ ...s, [field]: field === "username" ? value.toLowerCase() : value }));
  }, []);

  const toggleMode = useCallback(() => setState(switchMode), []);
  const tickAgreement = useCallback(
    (doc: LegalDocument, ticked: boolean) => setState((s) => setAgreement(s, doc, ticked)),
    [],
  );
  const openDocument = useCallback((slug: string | null) => setState((s) => ({ ...s, openDocumentSlug: slug })), []);

  const submit = useCallback(async () => {
    // A second press before the view has re-rendered must not send a second request.
    if (submitting.current) return;
    submitting.current = true;
    const s = latest.current;
    setState((prev) => ({ ...prev, formError: "", submitting: true }));
    let formError = "";
    try {
      if (s.isRegisterMode) {
        const block = registrationBlock(s);
        if (block) {
          formError = translate(block);
          return;
        }
      }
      const result = s.isRegisterMode
        ? await authApi.register(registrationBody(s))
        : await authApi.login({ identifier: s.identifier, password: s.password });
      await useAuthStore.getState().setAuth(result.user, result.accessToken, result.refreshToken);
    } catch (error) {
      formError = describeApiError(error, "login.error.generic");
    } finally {
      submitting.current = false;
      setState((prev) => ({ ...prev, formError, submitting: false }));
    }
  }, []);

  return { state, setField, toggleMode, tickAgreement, openDocument, submit };
}
