import { lazy, Suspense, useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../api/session";
import { useTerminalHeartbeat } from "../api/heartbeat";
import { useRealtimeEvents } from "../api/realtime";
import { Button } from "../components/fields";
import { Modal } from "../components/Modal";
import { establishmentQuery } from "../settings/queries";
import { SalesStandIn } from "../stand-ins/sales/SalesStandIn";
import { signOut } from "../stand-ins/sign-in/session";
import { useViewer } from "../team/viewer";
import { settingsInstalling, useTillBusy, useUpdateInstalling } from "./flags";
import { cancelLeave, confirmLeave, guardedLeave, leaveIsGuarded, useLeaveQuestion } from "./leaveGuard";
import { goTo, routeHash, useRoute, type Route } from "./routes";
import { refetchWhileFailing, ShopProfileGate } from "./ShopProfileGate";
import { TopBarUpdate } from "./updateWiring";
import { usePaymentInFlightKeeper, useTillActivity } from "./useTillActivity";

const SettingsScreen = lazy(() => import("../settings/SettingsScreen"));

// The next operator starts on the sales screen.
function leaveSession(): void {
  goTo({ screen: "sales" }, { replace: true });
  signOut();
}

const sameRoute = (a: Route, b: Route) => routeHash(a) === routeHash(b);

// The route shown, which trails the address while the leave guard waits:
// leaving the settings with unsaved work puts the address back and asks.
function useGuardedRoute(): Route {
  const wanted = useRoute();
  const [shown, setShown] = useState<Route>(wanted);
  useEffect(() => {
    if (sameRoute(wanted, shown)) return;
    const leavingSettings = shown.screen === "settings" && wanted.screen !== "settings";
    if (leavingSettings && leaveIsGuarded()) {
      goTo(shown, { replace: true });
      guardedLeave(() => {
        setShown(wanted);
        goTo(wanted);
      });
      return;
    }
    setShown(wanted);
  }, [wanted, shown]);
  return shown;
}

// The signed-in frame: the top bar (with the update slot), and the sales
// screen or the settings below it.
export default function TillShell({ update }: { update?: ReactNode }) {
  const { t } = useTranslation();
  const token = useAuthToken();
  const viewer = useViewer();
  const route = useGuardedRoute();
  const activity = useTillActivity();
  const busy = useTillBusy();
  const installing = useUpdateInstalling();
  const asking = useLeaveQuestion();
  const shop = useQuery({ ...establishmentQuery(token), enabled: token !== null, refetchInterval: refetchWhileFailing });
  usePaymentInFlightKeeper(activity);
  useRealtimeEvents(token);
  useTerminalHeartbeat(token);
  useEffect(() => () => settingsInstalling.set(false), []);

  const shopName = shop.data?.commercial_name || shop.data?.name || null;

  return (
    <div className="pz-frame" data-testid="till-frame">
      <header className="pz-topbar" data-testid="top-bar">
        <span className="pz-topbar-title" data-testid="till-title">
          {t("common.app_name")} · {shopName ?? t("common.till_title")}
        </span>
        <nav className="pz-topbar-nav">
          <a href="#/" className="pz-topbar-link" aria-current={route.screen === "sales" ? "page" : undefined} data-testid="nav-sales">
            {t("shell.nav_sales")}
          </a>
          <a
            href="#/settings"
            className="pz-topbar-link"
            aria-current={route.screen === "settings" ? "page" : undefined}
            data-testid="nav-settings"
          >
            {t("shell.nav_settings")}
          </a>
        </nav>
        <div className="pz-topbar-update" data-testid="top-bar-update">
          {update ?? <TopBarUpdate signedIn={token !== null} activity={activity} />}
        </div>
        {viewer?.firstName && (
          <span className="pz-topbar-operator" data-testid="top-bar-operator">
            {viewer.firstName}
          </span>
        )}
        <Button onClick={() => guardedLeave(leaveSession)} data-testid="sign-out">
          {t("shell.sign_out")}
        </Button>
      </header>
      <main className="pz-main">
        <ShopProfileGate>
          {route.screen === "settings" ? (
            <Suspense fallback={<p className="pz-hint">{t("common.loading")}</p>}>
              <SettingsScreen
                segment={route.segment}
                updateInstallBlocked={!activity.ticketCalm || busy}
                onUpdateInstallingChange={(v) => settingsInstalling.set(v)}
              />
            </Suspense>
          ) : (
            <SalesStandIn installing={installing} activity={activity} />
          )}
        </ShopProfileGate>
      </main>
      {asking && <LeaveQuestion />}
    </div>
  );
}

function LeaveQuestion() {
  const { t } = useTranslation();
  return (
    <Modal title={t("shell.leave_title")} onClose={cancelLeave} data-testid="leave-guard">
      <p>{t("shell.leave_message")}</p>
      <div className="pz-dialog-actions">
        <Button onClick={cancelLeave} data-testid="leave-guard-stay">
          {t("shell.leave_stay")}
        </Button>
        <Button variant="danger" onClick={confirmLeave} data-testid="leave-guard-leave">
          {t("shell.leave_confirm")}
        </Button>
      </div>
    </Modal>
  );
}

