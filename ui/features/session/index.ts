export { SignInView } from "./SignInView";
export { restoreSession } from "./restoreSession";
export { exchangeHandoffCode, handledHandoffCodes } from "./handoff";
