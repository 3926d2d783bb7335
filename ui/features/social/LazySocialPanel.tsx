import { lazyView } from "../../lib/ui/lazyView";

/** The social panel, fetched the first time the friends workspace is shown. */
export const LazySocialPanel = lazyView(() => import("./SocialPanel").then((m) => m.SocialPanel));
