export { SignInScreen } from "./SignInScreen";
export { SessionEndedDialog } from "./SessionEndedDialog";
export { restoreSession, signIn, signOut, sessionState, useSessionState, type SessionState, type SignInSession } from "./session";
