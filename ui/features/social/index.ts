export { LazySocialPanel as SocialPanel } from "./LazySocialPanel";
export { refreshFriendsOverview, setUserBlocked, type BlockTarget, type BlockWording } from "./overview";
export { cancelSearch } from "./search";
