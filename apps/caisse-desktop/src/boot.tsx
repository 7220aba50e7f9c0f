import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { I18nextProvider } from "react-i18next";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { initI18n } from "./i18n";
import { AppRoot, preloadShell } from "./App";
import { restoreSession } from "./stand-ins/sign-in";
import { announceFrontendReady } from "./platform/frontendReady";
import { installZoomShortcuts } from "./platform/zoom";

// Boot order: translation tables of the stored language, then the first
// render, then the ready announcement to the host.
export async function bootInterface(container: HTMLElement): Promise<void> {
  const i18n = await initI18n();
  restoreSession();
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: 1, refetchOnWindowFocus: false } } });
  const root = createRoot(container);
  flushSync(() => {
    root.render(
      <StrictMode>
        <I18nextProvider i18n={i18n}>
          <QueryClientProvider client={queryClient}>
            <AppRoot />
          </QueryClientProvider>
        </I18nextProvider>
      </StrictMode>,
    );
  });
  announceFrontendReady();
  installZoomShortcuts();
  preloadShell();
}
