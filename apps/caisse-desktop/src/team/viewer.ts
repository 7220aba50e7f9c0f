import { createContext, useContext } from "react";

export const RIGHTS = ["can_email_documents", "can_sell", "can_view_customers", "can_edit_customers"] as const;
export type Right = (typeof RIGHTS)[number];

/** The signed-in user as the screens read it. */
export interface Viewer {
  id: string;
  firstName: string | null;
  lastName: string | null;
  email: string | null;
  isOwner: boolean;
  rights: readonly Right[];
}

export const ViewerContext = createContext<Viewer | null>(null);

export function useViewer(): Viewer | null {
  return useContext(ViewerContext);
}

/** The owner holds every right; anyone else only the rights granted. */
export function hasPermission(viewer: Viewer | null, right: Right): boolean {
  if (!viewer) return false;
  return viewer.isOwner || viewer.rights.includes(right);
}

export function useHasPermission(right: Right): boolean {
  return hasPermission(useViewer(), right);
}

const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

/** The backend's viewer record, or null when it is not one. */
export function viewerFromRecord(value: unknown): Viewer | null {
  if (typeof value !== "object" || value === null) return null;
  const r = value as Record<string, unknown>;
  const id = typeof r.id === "string" || typeof r.id === "number" ? String(r.id) : null;
  if (id === null) return null;
  const rights = Array.isArray(r.rights)
    ? RIGHTS.filter((right) => (r.rights as unknown[]).includes(right))
    : [];
  return {
    id,
    firstName: text(r.first_name),
    lastName: text(r.last_name),
    email: text(r.email),
    isOwner: r.is_owner === true,
    rights,
  };
}
