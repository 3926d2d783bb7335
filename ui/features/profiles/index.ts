export { ProfileViews } from "./ProfileViews";
export type { SetBlocked } from "./BlockButton";
