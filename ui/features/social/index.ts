export { LazySocialPanel as SocialPanel } from "./LazySocialPanel";
export { refreshFriendsOverview, setUserBlocked, type BlockTarget, type BlockWording } from "./overview";
export { cancelSearch } from "./search";
export type { SocialPanelProps } from "./SocialPanel";
export type { OpenDirect } from "./UserSearch";
