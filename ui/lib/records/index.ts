export * from "./common";
export * from "./account";
export * from "./servers";
export * from "./messages";
export * from "./conversations";
export * from "./notifications";
export * from "./voice";
export * from "./client";
