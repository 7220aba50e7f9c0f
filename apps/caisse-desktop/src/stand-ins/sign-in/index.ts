export { SignInScreen } from "./SignInScreen";
export { restoreSession, signIn, signOut, sessionState, useSessionState, type SessionState, type SignInSession } from "./session";
