export * from "./settings";
export * from "./seq";
export * from "./snapshot";
export * from "./read-snapshot";
export * from "./messages";
export * from "./signature-codec";
export * from "./contact";
export * from "./self-entry";
