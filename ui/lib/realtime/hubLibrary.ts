// The hub library in a chunk of its own, fetched when the live connection first starts.
export { HubConnectionBuilder, LogLevel } from "@microsoft/signalr";
