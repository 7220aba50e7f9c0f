import { lazy, Suspense, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { goTo } from "./shell/routes";
import { RootUpdateDialog } from "./shell/updateWiring";
import { SignInScreen, signOut, useSessionState } from "./stand-ins/sign-in";
import { ViewerContext } from "./team/viewer";

// The signed-in frame loads on demand: the sign-in screen is all a start needs.
const loadShell = () => import("./shell/TillShell");
const TillShell = lazy(loadShell);
// The display's controller and feeds follow the first screen, not hold it up.
const CustomerDisplayWiring = lazy(() => import("./customer-display/wiring"));
const SessionEndedDialog = lazy(() => import("./stand-ins/sign-in/SessionEndedDialog"));

/** Fetches the signed-in frame ahead of time, a moment after the first screen is up. */
export function preloadShell(): void {
  // Later than the first paint, so the start-up is not slowed by it.
  setTimeout(() => void loadShell().catch(() => undefined), 1500);
}

function leaveEndedSession(): void {
  goTo({ screen: "sales" }, { replace: true });
  signOut();
}

// The root of the till page: sign-in or the signed-in frame, and beside
// them the place of the mandatory-update dialog, which covers either.
export function AppRoot({ update }: { update?: ReactNode }) {
  const { t } = useTranslation();
  const { session, ended } = useSessionState();
  return (
    <>
      {session ? (
        <ViewerContext.Provider value={session.viewer}>
          <Suspense fallback={<p className="pz-hint pz-main">{t("common.loading")}</p>}>
            {/* Another operator gets a fresh frame; the same one finds it as it was. */}
            <TillShell key={session.viewer.id} update={update} />
          </Suspense>
          {ended && (
            <Suspense fallback={null}>
              <SessionEndedDialog viewer={session.viewer} onLeave={leaveEndedSession} />
            </Suspense>
          )}
        </ViewerContext.Provider>
      ) : (
        <SignInScreen />
      )}
      <RootUpdateDialog />
      <Suspense fallback={null}>
        <CustomerDisplayWiring signedIn={session !== null && !ended} />
      </Suspense>
    </>
  );
}
