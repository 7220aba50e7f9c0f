import { createContext, useContext } from "react";
import type { DisplayMessage, DisplaySnapshot } from "@pelzo/caisse-core";
import type { DisplayLanguage, Translate } from "./i18n";
import type { ZoomControlState } from "./zoom";

export interface DisplayContextValue {
  post(message: DisplayMessage): void;
  language: DisplayLanguage;
  setLanguage(language: DisplayLanguage): void;
  t: Translate;
  unit: number;
  zoom: ZoomControlState | null;
  snapshot: DisplaySnapshot;
  highlight: string | null;
}

export const DisplayContext = createContext<DisplayContextValue | null>(null);

export function useDisplay(): DisplayContextValue {
  const value = useContext(DisplayContext);
  if (!value) throw new Error("customer display: screen outside the app");
  return value;
}
