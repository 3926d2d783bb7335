import { version } from "../package.json";

/** The interface's own version, shown on the sign-in card. */
export const appVersion: string = version;
