export { SocialPanel } from "./SocialPanel";
export { refreshFriendsOverview, setUserBlocked, type BlockTarget, type BlockWording } from "./overview";
export { cancelSearch } from "./search";
