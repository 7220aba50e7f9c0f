import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { isMobileDevice } from "../platform/shell";
import { draftPage } from "./drafts";
import type { SettingsViewer } from "./viewer";

// The settings pages. Each page's component lives in a file of its own under
// sections/ and loads on demand; a later feature replaces that file.

export type SettingsGroup = "checkout" | "app";
export const SETTINGS_GROUPS: readonly SettingsGroup[] = ["checkout", "app"];

/** What the frame passes every page. */
export interface SettingsPageProps {
  /** Installing an update must wait: the ticket is not calm or the till is busy. */
  updateInstallBlocked: boolean;
  /** The page reports true while it installs an update, false when it stops or is left. */
  onUpdateInstallingChange: (installing: boolean) => void;
}

export interface VisibilityContext {
  viewer: SettingsViewer;
  mobile: boolean;
}

export interface SettingsEntry {
  key: "printer" | "ticket" | "customerDisplay" | "updates";
  group: SettingsGroup;
  /** Translation key of the page's name. */
  titleKey: string;
  segment: string;
  visible: (ctx: VisibilityContext) => boolean;
  keywordsKey?: string;
  descriptionKey?: string;
  /** The page draws its own frame (titles, cards). */
  ownFrame?: boolean;
  component: LazyExoticComponent<ComponentType<SettingsPageProps>>;
}

const everywhere = () => true;

export const SETTINGS_REGISTRY: readonly SettingsEntry[] = [
  {
    key: "printer",
    group: "checkout",
    titleKey: "printer.section_name",
    segment: "printer",
    visible: everywhere,
    component: lazy(() => import("./sections/printer")),
  },
  {
    key: "ticket",
    group: "checkout",
    titleKey: "settingsFrame.ticket_section_name",
    segment: "ticket",
    visible: everywhere,
    component: lazy(() => import("./sections/ticket/TicketSettingsPage")),
  },
  {
    key: "customerDisplay",
    group: "checkout",
    titleKey: "displaySettings.section_name",
    segment: "customer-display",
    visible: (ctx) => !ctx.mobile,
    ownFrame: true,
    component: lazy(() => import("./sections/customerDisplay")),
  },
  {
    key: "updates",
    group: "app",
    titleKey: "update.section_name",
    segment: "mises-a-jour",
    visible: everywhere,
    keywordsKey: "settings.keywords_updates",
    descriptionKey: "settings.page_desc_updates",
    component: lazy(() => import("./sections/updates")),
  },
];

export function visibleEntries(viewer: SettingsViewer, mobile = isMobileDevice()): SettingsEntry[] {
  return SETTINGS_REGISTRY.filter((e) => e.visible({ viewer, mobile }));
}

export function entryForSegment(entries: readonly SettingsEntry[], segment: string | null): SettingsEntry | null {
  if (segment === null) return entries[0] ?? null;
  return entries.find((e) => e.segment === segment) ?? null;
}

/** The pages other than the open one that hold any of the keyed drafts, in the list's order. */
export function entriesWithDrafts(entries: readonly SettingsEntry[], draftKeys: readonly string[], open: SettingsEntry | null): SettingsEntry[] {
  const pages = new Set(draftKeys.map(draftPage));
  return entries.filter((e) => e !== open && pages.has(e.key));
}
