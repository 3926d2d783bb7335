import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export interface BuildSettings {
  apiOrigin: string;
  webOrigin: string;
  serviceDomain: string;
  updateEndpoint: string;
  updatePublicKey: string;
}

// The host build reads the same file, so both sides agree on origins and the update endpoint.
export function readBuildSettings(profile: string): BuildSettings {
  const path = fileURLToPath(new URL("../config/build-settings.json", import.meta.url));
  const all = JSON.parse(readFileSync(path, "utf8")) as Record<string, BuildSettings>;
  const settings = all[profile];
  if (!settings) throw new Error(`unknown build profile "${profile}" in config/build-settings.json`);
  return settings;
}
