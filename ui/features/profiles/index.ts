export { ProfileViews } from "./ProfileViews";
export type { SetBlocked } from "./BlockButton";
export type { SendMessage } from "./ProfileDialog";
